// Objects that CreateFile can open: files, devices (stream drivers and the
// stand-ins of outside drivers), serial ports. ReadFile, WriteFile,
// SetFilePointer and DeviceIoControl reach them through this interface.
//
// Device names ("QMS1:", "COM1:", "BUZ1:": three letters, a digit and a colon,
// with or without a leading backslash) are served by device providers, which
// services register: the serial port service serves COM, the device client
// serves the rest (in the device host, the in-process device manager does).
#pragma once
#include <functional>
#include <memory>
#include <string_view>

#include "ce/handle.h"
#include "ce/types.h"

namespace ce {

class IoObject : public HandleObject {
 public:
  // Each returns FALSE with the last error set when the object cannot do it
  // (ERROR_INVALID_FUNCTION when it has no such operation).
  virtual BOOL Read(void* buffer, DWORD size, DWORD* read);
  virtual BOOL Write(const void* buffer, DWORD size, DWORD* written);
  // method: 0 begin, 1 current, 2 end. Returns the new low 32 bits of the
  // position or 0xFFFFFFFF with the last error set.
  virtual DWORD Seek(LONG distance, LONG* distance_high, DWORD method);
  // Both buffers travel both ways: some codes read pre-filled words of the
  // output buffer and some write into the input buffer.
  virtual BOOL IoControl(DWORD code, void* in, DWORD in_size, void* out, DWORD out_size, DWORD* returned);
};

// Opens a device name for CreateFile; returns null with the last error set
// (ERROR_FILE_NOT_FOUND when no such device runs).
using DeviceOpener =
    std::function<std::shared_ptr<IoObject>(std::u16string_view name, DWORD access, DWORD share)>;

// Registers the provider of the devices whose names begin with `prefix` (three
// letters, e.g. u"COM"); an empty prefix registers the fallback for all others.
// A later registration for the same prefix replaces the earlier one.
void RegisterDeviceProvider(std::u16string_view prefix, DeviceOpener opener);

// True when `name` is a device name ("XYZn:" with an optional leading '\').
bool IsDeviceName(std::u16string_view name);

// Opens a device through its provider (CreateFile calls this for device names).
std::shared_ptr<IoObject> OpenDevice(std::u16string_view name, DWORD access, DWORD share);

BOOL ReadFile(HANDLE h, void* buffer, DWORD size, DWORD* read);
BOOL WriteFile(HANDLE h, const void* buffer, DWORD size, DWORD* written);
DWORD SetFilePointer(HANDLE h, LONG distance, LONG* distance_high, DWORD method);
BOOL DeviceIoControl(HANDLE h, DWORD code, void* in, DWORD in_size, void* out, DWORD out_size, DWORD* returned);

inline constexpr DWORD FILE_BEGIN = 0;
inline constexpr DWORD FILE_CURRENT = 1;
inline constexpr DWORD FILE_END = 2;
inline constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFF;

}  // namespace ce
