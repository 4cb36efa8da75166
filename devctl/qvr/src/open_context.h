// An open handle of a stream device: the framework's base context and the
// controller device's own, which hands control codes to its device.
#pragma once
#include "ce/types.h"

namespace qvr {

class StreamDevice;

class OpenContext {
 public:
  explicit OpenContext(StreamDevice* device) : device_(device) {}
  virtual ~OpenContext() = default;

  virtual ce::BOOL Open(ce::DWORD access, ce::DWORD share) { return 1; }
  virtual ce::BOOL Close() { return 1; }
  virtual ce::DWORD Read(void* buffer, ce::DWORD size) { return 0xFFFFFFFF; }
  virtual ce::DWORD Write(const void* buffer, ce::DWORD size) { return 0xFFFFFFFF; }
  virtual ce::DWORD Seek(ce::LONG distance, ce::DWORD method) { return 0xFFFFFFFF; }
  virtual ce::BOOL IOControl(ce::DWORD code, ce::BYTE* in, ce::DWORD in_size, ce::BYTE* out, ce::DWORD out_size,
                             ce::DWORD* returned) {
    return -1;
  }
  virtual ce::DWORD PowerDown(ce::DWORD arg) { return arg; }
  virtual ce::DWORD PowerUp(ce::DWORD arg) { return arg; }

  StreamDevice* Device() const { return device_; }

 private:
  StreamDevice* device_;
};

class QvrOpen : public OpenContext {
 public:
  using OpenContext::OpenContext;
  // Forwards to the device with itself as the open context; FALSE without a device.
  ce::BOOL IOControl(ce::DWORD code, ce::BYTE* in, ce::DWORD in_size, ce::BYTE* out, ce::DWORD out_size,
                     ce::DWORD* returned) override;
};

}  // namespace qvr
