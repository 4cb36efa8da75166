// The kit's connection to the imaging engine driver `SCN1:`: control codes
// through the device, frames from the terminal's frame store.
#pragma once
#include <memory>
#include <optional>

#include "ce/gray_image.h"
#include "ce/io_object.h"
#include "ce/scan_engine.h"

namespace ce::decoderkit {

class EngineLink {
 public:
  // Opens `SCN1:` and checks the engine. `result`: 0, 4 when the driver
  // cannot be reached, 13 when the engine does not answer.
  static std::unique_ptr<EngineLink> Connect(int* result);

  // Captures one frame into `frame` (with the aimer showing when `aimer`);
  // false when the driver fails.
  // `following`: the next frame of the same read (else one that begins
  // after this request).
  bool Capture(bool illumination, bool aimer, bool following, GrayImage* frame);
  bool Lights(bool on);
  bool Aimer(bool on);
  bool Exposure(DWORD mode, const DWORD values[scan::kExposureValues]);
  bool PrintWeight(DWORD weight);
  bool Streaming(bool on);

 private:
  EngineLink(std::shared_ptr<IoObject> device, std::unique_ptr<scan::FrameStore> store)
      : device_(std::move(device)), store_(std::move(store)) {}
  bool Send(DWORD code, const void* in, DWORD in_size);

  std::shared_ptr<IoObject> device_;
  std::unique_ptr<scan::FrameStore> store_;
};

}  // namespace ce::decoderkit
