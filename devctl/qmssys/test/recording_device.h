// A device that records every control code it is sent, with both buffers as
// they arrived, and answers with a scripted result and scripted bytes written
// into the output (and input) buffer. Registered for a device prefix in place
// of the real driver.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "ce/io_object.h"
#include "ce/last_error.h"

namespace qms_test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes WordBytes(const std::vector<std::uint32_t>& words) {
  Bytes b(words.size() * 4);
  if (!words.empty()) std::memcpy(b.data(), words.data(), b.size());
  return b;
}

struct Request {
  std::uint32_t code = 0;
  std::uint32_t in_size = 0;
  std::uint32_t out_size = 0;
  Bytes in;   // the input buffer as the device saw it
  Bytes out;  // the output buffer as the device saw it (pre-filled words)
};

struct Reply {
  ce::BOOL result = 1;
  Bytes out;  // written over the start of the output buffer
  Bytes in;   // written over the start of the input buffer
};

struct Recording {
  std::mutex lock;
  std::vector<Request> requests;
  Reply reply;
  int opens = 0;
  int closes = 0;
};

class RecordingDevice : public ce::IoObject {
 public:
  explicit RecordingDevice(std::shared_ptr<Recording> rec) : rec_(std::move(rec)) {}
  ~RecordingDevice() override {
    std::lock_guard g(rec_->lock);
    ++rec_->closes;
  }
  const char* Kind() const override { return "device"; }

  ce::BOOL IoControl(ce::DWORD code, void* in, ce::DWORD in_size, void* out, ce::DWORD out_size,
                     ce::DWORD* returned) override {
    std::lock_guard g(rec_->lock);
    Request r;
    r.code = code;
    r.in_size = in_size;
    r.out_size = out_size;
    if (in) r.in.assign(static_cast<std::uint8_t*>(in), static_cast<std::uint8_t*>(in) + in_size);
    if (out) r.out.assign(static_cast<std::uint8_t*>(out), static_cast<std::uint8_t*>(out) + out_size);
    rec_->requests.push_back(std::move(r));
    const Reply& reply = rec_->reply;
    if (out && !reply.out.empty()) std::memcpy(out, reply.out.data(), std::min<std::size_t>(reply.out.size(), out_size));
    if (in && !reply.in.empty()) std::memcpy(in, reply.in.data(), std::min<std::size_t>(reply.in.size(), in_size));
    if (returned) *returned = 0;
    return reply.result;
  }

 private:
  std::shared_ptr<Recording> rec_;
};

// Serves `prefix` with recording devices sharing `rec`; with null, the device
// is absent (opens fail with ERROR_FILE_NOT_FOUND).
inline void ServeRecording(std::u16string_view prefix, std::shared_ptr<Recording> rec) {
  ce::RegisterDeviceProvider(prefix, [rec](std::u16string_view, ce::DWORD, ce::DWORD) -> std::shared_ptr<ce::IoObject> {
    if (!rec) {
      ce::SetLastError(ce::ERROR_FILE_NOT_FOUND);
      return nullptr;
    }
    {
      std::lock_guard g(rec->lock);
      ++rec->opens;
    }
    return std::make_shared<RecordingDevice>(rec);
  });
}

}  // namespace qms_test
