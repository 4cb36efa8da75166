// The stream-driver framework's device: the registry path of its key, its
// list of open contexts, and the virtual operations that carry a driver's
// work, with their defaults.
#pragma once
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "ce/types.h"

namespace qvr {

class OpenContext;

class StreamDevice {
 public:
  virtual ~StreamDevice() = default;

  virtual ce::DWORD Init(const char16_t* registry_path, const void* bus_context) { return 1; }
  virtual ce::BOOL Deinit() { return 1; }
  virtual ce::BOOL IOControl(OpenContext* open, ce::DWORD code, ce::BYTE* in, ce::DWORD in_size, ce::BYTE* out,
                             ce::DWORD out_size, ce::DWORD* returned) {
    return 0;
  }
  virtual ce::DWORD PowerDown(ce::DWORD arg) { return arg; }
  virtual ce::DWORD PowerUp(ce::DWORD arg) { return arg; }
  virtual ce::BOOL MapRegisters() = 0;
  virtual void UnmapRegisters() = 0;

  // Refuses (FALSE) an absent path or one of 250 characters or more.
  ce::BOOL SetPath(const char16_t* path);
  const std::u16string& Path() const { return path_; }

  // A DWORD of the device's key under HKEY_LOCAL_MACHINE (any type, 4 bytes).
  // FALSE with an empty path (out untouched), or when the key does not open
  // or the value cannot be read (out 0).
  ce::BOOL ReadDword(std::u16string_view name, ce::DWORD* out) const;
  // Writes a REG_DWORD into the existing key (keys are never made).
  ce::BOOL WriteDword(std::u16string_view name, ce::DWORD value) const;
  // `Priority256` (145 when it cannot be read) and `Sysintr` (0).
  ce::DWORD InterruptPriority() const;
  ce::DWORD InterruptNumber() const;

  // The open contexts: new ones go at the end; removing one that is not in
  // the list does nothing.
  void AddOpen(const std::shared_ptr<OpenContext>& open);
  void RemoveOpen(const OpenContext* open);
  std::size_t OpenCount() const;

 private:
  std::u16string path_;
  mutable std::mutex opens_lock_;
  std::list<std::shared_ptr<OpenContext>> opens_;
};

}  // namespace qvr
