// The kit's state in one process: its settings, its connection to the
// engine, its decoding worker and what reads and captures left behind.
// Settings calls may come from any thread; one read or capture runs at a time.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "ce/decoder_kit.h"
#include "ce/gray_image.h"
#include "decode_worker.h"
#include "engine_link.h"
#include "kit_settings.h"
#include "kit_symbologies.h"

namespace ce::decoderkit {

class Kit {
 public:
  static Kit& Get();

  // Settings.
  KitSettings Settings();
  // Runs `change` on the settings under their lock; a non-zero result leaves
  // them as they were. For a setting of the engine itself (`engine`), the
  // engine settings are sent on when connected: 4 when the driver fails.
  int ChangeSettings(const std::function<int(KitSettings&)>& change, bool engine = false);

  // Connection.
  int Connect();
  int Disconnect();
  bool Connected();

  // Engine operations (14 when not connected).
  int Lights(bool on);
  int Aimer(bool on);
  int Streaming(bool on);
  // Captures a frame into `frame` (the aimer showing from then on when
  // `aimer`); 14 not connected, 4 driver failure.
  int CaptureFrame(bool illumination, GrayImage* frame, bool aimer = false, bool following = false);

  // A read: frames are captured and decoded until `take` accepts one
  // (answering a result), the time limit passes (10) or `keep_going` says
  // stop (20). `take` answers -1 to go on with the next frame. `all_symbols`:
  // every symbol of a frame is wanted, not just one.
  int Read(u32 time_limit, KitKeepGoingFn keep_going, bool all_symbols,
           const std::function<int(const GrayImage& frame, std::vector<KitRead>& reads)>& take);

  // What the last successful read left: its frame and its read.
  struct LastDecode {
    GrayImage frame;
    KitRead read;
    u32 milliseconds = 0;
  };
  std::optional<LastDecode> LastRead();
  u32 LastReadMilliseconds();
  void RememberRead(const GrayImage& frame, const KitRead& read, u32 milliseconds);

  // The last image handed out (size queries) and the last intelligent image.
  struct LastImage {
    bool valid = false;
    u16 width = 0, height = 0;
  };
  std::mutex image_lock;
  LastImage last_image;
  GrayImage intell_image;
  bool intell_valid = false;

  // The image stream.
  struct Stream {
    bool initialised = false;
    bool running = false;
    u32 subsample = 1;
    KitImageRegion region{};
    std::uint64_t last_frame_ms = 0;
  };
  std::mutex stream_lock;
  Stream stream;

  // Frame pacing at the exposure's frame rate.
  u32 FramePeriodMs();
  // Decoding worker failures so far (for diagnostics and tests).
  int WorkerFailures();

 private:
  Kit();
  bool SendEngineSettings(const KitSettings& s);

  std::mutex settings_lock_;
  KitSettings settings_;

  std::mutex engine_lock_;  // the link and the capture
  std::unique_ptr<EngineLink> engine_;
  std::atomic<bool> aimer_held_{false};  // switched on by the caller (a read leaves it on)
  int SetAimer(bool on);
  // One engine switch (lights, aimer, stream): 14 when not connected, 4 when the driver fails.
  int Switch(bool (EngineLink::*change)(bool), bool on);

  std::mutex read_lock_;  // one read at a time; owns the worker and the frame buffer
  DecodeWorker worker_;
  GrayImage read_frame_;  // kept from read to read: large buffers are not made afresh per frame

  std::mutex last_lock_;
  std::optional<LastDecode> last_;
};

// The platform's clock (tests may run the kit on a manual clock).
std::uint64_t NowMs();
void SleepMs(std::uint64_t ms);

}  // namespace ce::decoderkit
