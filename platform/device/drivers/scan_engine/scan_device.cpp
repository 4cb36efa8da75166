/*
 * Requests from the opens are turned here into calls on one frame source, and what they asked for
 * is kept in state_ and written to the frame store. They run one at a time under lock_ and start
 * the source when one first needs it. Switch changes the source before it touches the records, so
 * a refused change leaves them as they were. The power calls take no lock and reach the source
 * through the atomic running_, which is set only after a successful start.
 */
#include "scan_device.h"

#include <cstdio>
#include <cstring>

#include "ce/imager_board.h"
#include "ce/last_error.h"
#include "ce/standin_devices.h"
#include "ce/scene.h"
#include "ce/terminal.h"
#include "scene_source.h"

namespace ce::scan {

namespace {

// Copies at most 31 bytes and zeroes the rest, so the name is terminated even when it is cut:
// "snsmt9v022hw" fills 12 bytes and leaves 20 zeros.
void CopyName(char (&dst)[32], const std::string& src) {
  std::memset(dst, 0, sizeof dst);
  std::memcpy(dst, src.data(), std::min(src.size(), sizeof dst - 1));
}

// A longer input is accepted and its tail ignored; memcpy lets the caller's buffer have any
// alignment.
template <class T>
bool In(const void* in, DWORD in_size, T* value) {
  if (!in || in_size < sizeof(T)) return false;
  std::memcpy(value, in, sizeof(T));
  return true;
}

template <class T>
BOOL Out(void* out, DWORD out_size, const T& value, DWORD* returned) {
  if (!out || out_size < sizeof(T)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(out, &value, sizeof(T));
  if (returned) *returned = sizeof(T);
  return 1;
}

BOOL Refuse(DWORD error) {
  SetLastError(error);
  return 0;
}

}  // namespace

std::string LayerLibraryForSensor(const std::string& sensor) {
  const auto kind = board::SensorKindNamed(sensor);
  if (!kind) return "?";
  switch (*kind) {
    case board::SensorKind::kMt9v022: return "snsmt9v022hw";
    case board::SensorKind::kIcMedia: return "SNSICMediaHW";
    default: return "";
  }
}

ScanDevice::ScanDevice(std::filesystem::path terminal_root, const LayerOpener& opener)
    : root_(std::move(terminal_root)) {
  Terminal terminal(root_);
  store_ = FrameStore::Open(terminal.Run());
  // The source is chosen, and a layer loaded, here and not under the
  // device's lock: loading takes the module table's lock, and a library's
  // attach or detach may call into this device while it holds that one (the
  // reader library's detach disconnects from the engine).
  const std::string library = LayerLibraryForSensor(terminal.Conf().Get("imager.sensor", ""));
  // With "?", without an opener or with one that fails, source_ stays null: the device can still
  // be opened, but requests that need the engine end in ERROR_NOT_READY.
  if (library.empty()) {
    source_ = MakeSceneSource(terminal.Hardware());
  } else if (library != "?" && opener) {
    if (auto module = opener(library)) source_ = MakeLayerSource(std::move(*module));
  }
}

ScanDevice::~ScanDevice() {
  // Cleared first, so that a power call made from here on finds no source while Stop runs.
  running_ = nullptr;
  if (source_) source_->Stop();
}

ScanOpen* ScanDevice::Open() {
  std::lock_guard g(lock_);
  ++state_.opened;
  Record();
  return new ScanOpen{this};
}

// Does nothing before the first successful start, when running_ is still null.
void ScanDevice::PowerDown() {
  // No lock: the terminal is going down, and a capture in progress fails.
  if (FrameSource* s = running_.load()) s->Suspend();
}

void ScanDevice::PowerUp() {
  if (FrameSource* s = running_.load()) s->Resume();
}

void ScanDevice::Close(ScanOpen* open) {
  {
    std::lock_guard g(lock_);
    if (open->lights) SetLights(open, false);
    if (open->aimer) SetAimer(open, false);
    if (open->streaming) state_.streaming = 0;
    // The check keeps the unsigned count from wrapping below zero.
    if (state_.opened) --state_.opened;
    Record();
  }
  delete open;
}

// The caller holds lock_. A failed start leaves started_ false, so the next request that needs the
// engine tries Start again.
bool ScanDevice::EnsureStarted() {
  if (started_) return true;
  // The store is required too, because a capture publishes through store_ without checking it
  // again.
  if (!store_ || !source_) return false;
  std::string why;
  started_ = source_->Start(&why);
  if (started_) {
    CopyName(state_.source, source_->Name());
    running_ = source_.get();
  } else {
    std::fprintf(stderr, "SCN1: %s\n", why.c_str());
  }
  return started_;
}

void ScanDevice::Record() {
  if (store_) store_->WriteState(state_);
}

// The caller holds lock_. The member pointers pick what is switched: SetLights(open, true) calls
// Lights(true), sets open->lights and makes state_.illumination 1. Only memory changes here;
// Record writes it out.
BOOL ScanDevice::Switch(ScanOpen* open, bool on, bool (FrameSource::*change)(bool), bool ScanOpen::*by_open,
                        DWORD ScanEngineState::*recorded) {
  if (!EnsureStarted()) return Refuse(ERROR_NOT_READY);
  if (!((*source_).*change)(on)) return Refuse(ERROR_GEN_FAILURE);
  open->*by_open = on;
  state_.*recorded = on;
  return 1;
}

BOOL ScanDevice::SetLights(ScanOpen* open, bool on) {
  return Switch(open, on, &FrameSource::Lights, &ScanOpen::lights, &ScanEngineState::illumination);
}

BOOL ScanDevice::SetAimer(ScanOpen* open, bool on) {
  return Switch(open, on, &FrameSource::Aimer, &ScanOpen::aimer, &ScanEngineState::aimer);
}

BOOL ScanDevice::IoControl(ScanOpen* open, DWORD code, const void* in, DWORD in_size, void* out, DWORD out_size,
                           DWORD* returned) {
  if (returned) *returned = 0;
  // Held to the end, so a capture that waits for its frame delays other requests and Close. The
  // helpers called below must not lock again, as std::mutex is not recursive.
  std::lock_guard g(lock_);
  BOOL ok = 1;
  switch (code) {
    case IOCTL_SCN_CONNECT: {
      if (!EnsureStarted()) return Refuse(ERROR_NOT_READY);
      ScanEngineInfo info{};
      info.width = kFrameWidth;
      info.height = kFrameHeight;
      info.bits_per_pixel = 8;
      CopyName(info.source, source_->Name());
      ok = Out(out, out_size, info, returned);
      break;
    }
    case IOCTL_SCN_CAPTURE: {
      // A request of the first two words asks for a fresh frame.
      ScanCaptureRequest request{};
      constexpr DWORD kShortRequest = 2 * sizeof(DWORD);
      if (!in || in_size < kShortRequest) return Refuse(ERROR_INVALID_PARAMETER);
      // An 8-byte request leaves following at its initial 0, so Capture's second argument is true;
      // a request longer than the structure is cut to its size.
      std::memcpy(&request, in, std::min<std::size_t>(in_size, sizeof request));
      if (!EnsureStarted()) return Refuse(ERROR_NOT_READY);
      // Switch has already set the last error. The aimer stays on after the capture, until it is
      // switched off by request or this open closes.
      if (request.aimer && !open->aimer && !SetAimer(open, true)) return 0;
      const GrayImage* frame = source_->Capture(request.illumination != 0, request.following == 0);
      if (!frame || frame->width != kFrameWidth || frame->height != kFrameHeight) return Refuse(ERROR_NOT_READY);
      ScanFrameTicket ticket{};
      ticket.sequence = store_->Publish(*frame);
      ticket.width = kFrameWidth;
      ticket.height = kFrameHeight;
      ok = Out(out, out_size, ticket, returned);
      break;
    }
    case IOCTL_SCN_LIGHTS:
    case IOCTL_SCN_AIMER: {
      DWORD on = 0;
      if (!In(in, in_size, &on) || on > 1) return Refuse(ERROR_INVALID_PARAMETER);
      ok = code == IOCTL_SCN_LIGHTS ? SetLights(open, on) : SetAimer(open, on);
      break;
    }
    case IOCTL_SCN_EXPOSURE: {
      ScanExposure exposure{};
      if (!In(in, in_size, &exposure)) return Refuse(ERROR_INVALID_PARAMETER);
      state_.exposure = exposure;
      break;
    }
    case IOCTL_SCN_PRINT_WEIGHT: {
      DWORD weight = 0;
      if (!In(in, in_size, &weight)) return Refuse(ERROR_INVALID_PARAMETER);
      state_.print_weight = weight;
      break;
    }
    case IOCTL_SCN_STREAM: {
      DWORD on = 0;
      if (!In(in, in_size, &on) || on > 1) return Refuse(ERROR_INVALID_PARAMETER);
      open->streaming = on;
      state_.streaming = on;
      break;
    }
    case STANDIN_CODE_DESCRIBE: {
      // Answers without starting the engine. The text is copied without a terminating zero, so the
      // caller needs the length in returned.
      const std::string text = (source_ ? source_->Describe() : std::string("imager: not started")) + "\n";
      if (!out || out_size < text.size()) return Refuse(ERROR_INSUFFICIENT_BUFFER);
      std::memcpy(out, text.data(), text.size());
      if (returned) *returned = static_cast<DWORD>(text.size());
      return 1;
    }
    case IOCTL_SCN_STATE:
      // Captures do not update state_.frames here, so the count is fetched from the store before
      // answering.
      if (store_) state_.frames = store_->ReadState().frames;
      return Out(out, out_size, state_, returned);
    default:
      return Refuse(ERROR_INVALID_FUNCTION);
  }
  Record();
  return ok;
}

}  // namespace ce::scan
