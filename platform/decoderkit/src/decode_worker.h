// The kit's side of its decoding worker process (oemDecodeWorker): started
// on first use, fed through shared memory, restarted after it died or hung.
// A frame that takes the worker down counts as a frame without a code.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "ce/gray_image.h"
#include "decode_exchange.h"

namespace ce::decoderkit {

// One symbol as the decoder found it.
struct DecodedSymbol {
  std::uint32_t format = 0;  // a DecodedFormat bit
  std::string symbology;     // "]cm", or empty
  DecodedContent content = DecodedContent::kText;
  bool has_eci = false;
  int corners[8] = {};       // x, y of the four corners
  std::string text;          // UTF-8
  std::string bytes;         // the raw content bytes
};

class DecodeWorker {
 public:
  enum class Outcome { kDone, kCrashed, kTimedOut, kUnavailable };

  // `program`: the worker's executable.
  explicit DecodeWorker(std::filesystem::path program);
  ~DecodeWorker();
  DecodeWorker(const DecodeWorker&) = delete;
  DecodeWorker& operator=(const DecodeWorker&) = delete;

  // Decodes `frame` (at most 640 x 480) looking for `formats`; waits at most
  // `timeout_ms` for the worker. Anything but kDone leaves `symbols` empty.
  Outcome Decode(const GrayImage& frame, std::uint32_t formats, std::uint32_t options, int timeout_ms,
                 std::vector<DecodedSymbol>* symbols);

  // Ends the worker (the next Decode starts a new one).
  void Stop();
  // How many times a worker died or hung and was replaced.
  int Failures() const { return failures_; }
  pid_t Pid() const { return pid_; }

 private:
  bool Start();
  void Kill();

  std::filesystem::path program_;
  ExchangeArea* area_ = nullptr;
  int area_fd_ = -1;
  int socket_ = -1;
  pid_t pid_ = -1;
  std::uint32_t job_ = 0;
  int failures_ = 0;
};

}  // namespace ce::decoderkit
