/*
 * Turns the kit's requests into control codes for the engine driver, one synchronous call each.
 * Connect opens the device and the frame store, then asks the engine for its info, and hands out a
 * link only when all three work. Switches and settings go through Send, which expects no reply
 * data; Capture gets back a ticket and reads the pixels from the store.
 */
#include "engine_link.h"

#include <cstring>

#include "ce/decoder_kit.h"
#include "ce/terminal.h"

namespace ce::decoderkit {

std::unique_ptr<EngineLink> EngineLink::Connect(int* result) {
  *result = kResultDriverFailed;
  // The preset kResultDriverFailed covers this and the next two early returns.
  if (!Terminal::HasCurrent()) return nullptr;
  auto device = OpenDevice(scan::kDeviceName, 0, 0);
  if (!device) return nullptr;
  auto store = scan::FrameStore::Open(Terminal::Current().Run());
  if (!store) return nullptr;
  scan::ScanEngineInfo info{};
  DWORD returned = 0;
  // A short answer counts as no answer, since info would be only partly filled.
  if (!device->IoControl(scan::IOCTL_SCN_CONNECT, nullptr, 0, &info, sizeof info, &returned) ||
      returned < sizeof info) {
    *result = kResultNoResponse;
    return nullptr;
  }
  *result = kResultSuccess;
  return std::unique_ptr<EngineLink>(new EngineLink(std::move(device), std::move(store)));
}

bool EngineLink::Send(DWORD code, const void* in, DWORD in_size) {
  DWORD returned = 0;
  return device_->IoControl(code, const_cast<void*>(in), in_size, nullptr, 0, &returned) != 0;
}

bool EngineLink::Capture(bool illumination, bool aimer, bool following, GrayImage* frame) {
  scan::ScanCaptureRequest request{illumination ? 1u : 0u, aimer ? 1u : 0u, following ? 1u : 0u};
  scan::ScanFrameTicket ticket{};
  DWORD returned = 0;
  if (!device_->IoControl(scan::IOCTL_SCN_CAPTURE, &request, sizeof request, &ticket, sizeof ticket, &returned) ||
      returned < sizeof ticket)
    return false;
  // The ticket's sequence number picks the frame this request produced.
  return store_->Read(ticket.sequence, frame);
}

bool EngineLink::Lights(bool on) {
  const DWORD v = on;
  return Send(scan::IOCTL_SCN_LIGHTS, &v, sizeof v);
}

bool EngineLink::Aimer(bool on) {
  const DWORD v = on;
  return Send(scan::IOCTL_SCN_AIMER, &v, sizeof v);
}

bool EngineLink::Exposure(DWORD mode, const DWORD values[scan::kExposureValues]) {
  scan::ScanExposure e{};
  e.mode = mode;
  // `values` is a pointer here despite its array form, so the size comes from e.values.
  std::memcpy(e.values, values, sizeof e.values);
  return Send(scan::IOCTL_SCN_EXPOSURE, &e, sizeof e);
}

bool EngineLink::PrintWeight(DWORD weight) { return Send(scan::IOCTL_SCN_PRINT_WEIGHT, &weight, sizeof weight); }

bool EngineLink::Streaming(bool on) {
  const DWORD v = on;
  return Send(scan::IOCTL_SCN_STREAM, &v, sizeof v);
}

}  // namespace ce::decoderkit
