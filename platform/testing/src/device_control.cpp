/*
 * Opens the device by name, sends one control code with the input words and returns the output as
 * a string; the handle closes on every way out.
 */
#include "ce/testing/device_control.h"

#include "ce/file.h"
#include "ce/handle.h"

namespace ce::test {

std::string DeviceControl(const char16_t* device, DWORD code, const std::vector<DWORD>& in) {
  UniqueHandle h(CreateFile(device, 0, 0, OPEN_EXISTING, 0));
  if (!h) return "cannot open";
  std::vector<DWORD> words(in);
  std::string out(65536, '\0');
  DWORD returned = 0;
  if (!DeviceIoControl(h.get(), code, words.empty() ? nullptr : words.data(),
                       static_cast<DWORD>(words.size() * sizeof(DWORD)), out.data(), static_cast<DWORD>(out.size()),
                       &returned))
    return "refused";
  // Cut to the returned count, since the buffer is 65536 bytes of zeros beforehand.
  return out.substr(0, returned);
}

}  // namespace ce::test
