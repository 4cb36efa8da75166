// The imaging engine driver `SCN1:` and what it shares with the decoder kit.
//
// The driver runs in the terminal's device host. The kit opens `SCN1:` and
// talks to it with the private control codes below (records copied both ways
// like every DeviceIoControl); the frames themselves do not travel through
// the control codes: the driver puts each captured frame into the terminal's
// frame store (shared memory in run/), and the kit reads it from there by the
// sequence number that the capture code answered. The frame store also holds
// the engine's recorded state (lights, aimer, exposure, print weight), so
// that tools can show it without asking the device host.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "ce/gray_image.h"
#include "ce/types.h"

namespace ce {

class SharedRegion;

namespace scan {

inline constexpr const char16_t* kDeviceName = u"SCN1:";

// Control codes of `SCN1:`.
inline constexpr DWORD IOCTL_SCN_CONNECT = 0x5C4E0001;       // out ScanEngineInfo; FALSE (21) when the engine does not answer
inline constexpr DWORD IOCTL_SCN_CAPTURE = 0x5C4E0002;       // in ScanCaptureRequest, out ScanFrameTicket
inline constexpr DWORD IOCTL_SCN_LIGHTS = 0x5C4E0003;        // in DWORD: 1 on, 0 off
inline constexpr DWORD IOCTL_SCN_AIMER = 0x5C4E0004;         // in DWORD: 1 on, 0 off
inline constexpr DWORD IOCTL_SCN_EXPOSURE = 0x5C4E0005;      // in ScanExposure
inline constexpr DWORD IOCTL_SCN_PRINT_WEIGHT = 0x5C4E0006;  // in DWORD
inline constexpr DWORD IOCTL_SCN_STREAM = 0x5C4E0007;        // in DWORD: 1 streaming, 0 stopped
inline constexpr DWORD IOCTL_SCN_STATE = 0x5C4E0008;         // out ScanEngineState
// The stand-in devices' describe code (ce/standin_devices.h) answers a line
// of text on the imager for `termsim devices`.

inline constexpr int kExposureValues = 15;

struct ScanEngineInfo {
  DWORD width;           // 640
  DWORD height;          // 480
  DWORD bits_per_pixel;  // 8
  DWORD reserved;
  char source[32];       // "scene", or the name of the imager hardware layer
};

struct ScanCaptureRequest {
  DWORD illumination;  // 1: light the target for this frame
  DWORD aimer;         // 1: the aimer shows from this frame on (a read switches it off at its end)
  DWORD following;     // 1: the next frame of the same read (any frame not yet handed out that
                       // began after the last one); 0 (or a request without it): a frame that
                       // begins after this request
};

struct ScanFrameTicket {
  std::uint64_t sequence;  // read the frame store at or after this number
  DWORD width;
  DWORD height;
};

struct ScanExposure {
  DWORD mode;
  DWORD values[kExposureValues];
};

// What the engine has been told and has done, as recorded by the driver.
struct ScanEngineState {
  DWORD opened;        // open handles of SCN1:
  DWORD illumination;  // 1 while the illumination is on
  DWORD aimer;         // 1 while the aimer is on
  DWORD streaming;     // 1 while an image stream runs
  DWORD print_weight;
  ScanExposure exposure;
  std::uint64_t frames;  // frames captured since the driver started
  char source[32];
};

// The terminal's frame store (run/scn1-frames): the last captured frame and
// the engine's recorded state.
class FrameStore {
 public:
  static std::unique_ptr<FrameStore> Open(const std::filesystem::path& run_dir);
  ~FrameStore();

  // The driver's side: publishes a 640 x 480 frame and answers its sequence.
  std::uint64_t Publish(const GrayImage& frame);
  void WriteState(const ScanEngineState& state);

  // The kit's side: copies the stored frame into `frame` when its sequence
  // is at least `sequence` (a newer frame does as well); false when no such
  // frame is stored. `got` receives the sequence of the frame that was copied.
  bool Read(std::uint64_t sequence, GrayImage* frame, std::uint64_t* got = nullptr);
  ScanEngineState ReadState();

 private:
  explicit FrameStore(std::unique_ptr<SharedRegion> region);
  struct Layout;
  Layout* layout();
  std::unique_ptr<SharedRegion> region_;
};

// The recorded engine state of a terminal, for tools (nullopt when the
// driver has never run there).
std::optional<ScanEngineState> ReadScanEngineState(const std::filesystem::path& run_dir);

}  // namespace scan
}  // namespace ce
