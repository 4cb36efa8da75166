// The imaging engine driver `SCN1:` as a stream driver library (ScanEngine):
// the device manager loads it and calls SCN_Init, SCN_Open, SCN_IOControl, ...
// by name.
#include "ce/last_error.h"
#include "ce/module.h"
#include "ce/stream_driver.h"
#include "ce/terminal.h"
#include "scan_device.h"

using ce::BOOL;
using ce::DWORD;
using ce::LONG;
using ce::DriverContext;
using ce::scan::ScanDevice;
using ce::scan::ScanOpen;

namespace {

// Imager hardware layers are loaded through the platform's modules.
std::optional<ce::scan::LayerModule> OpenLayer(const std::string& library) {
  // Each char widens to one char16_t, which suits plain ASCII names: "snsmt9v022hw" becomes
  // u"snsmt9v022hw.dll".
  std::u16string name(library.begin(), library.end());
  name += u".dll";
  ce::HMODULE module = ce::LoadLibrary(name);
  if (!module) return std::nullopt;
  ce::scan::LayerModule m;
  m.name = library;
  // Both functions hold the module handle by value, so they still work after OpenLayer has
  // returned. Pointers obtained from resolve must not be used once release has run.
  m.resolve = [module](const std::string& fn) { return ce::GetProcAddress(module, fn); };
  m.release = [module] { ce::FreeLibrary(module); };
  return m;
}

// Valid only for a context that SCN_Open returned; the one from SCN_Init points to a ScanDevice
// instead.
ScanOpen* AsOpen(DriverContext c) { return reinterpret_cast<ScanOpen*>(c); }

}  // namespace

extern "C" {

// The new device's address is the context that SCN_Open, SCN_Deinit and the power calls expect; 0
// means that no terminal has been chosen. C linkage and default visibility let the entry points be
// looked up by their plain names.
__attribute__((visibility("default"))) DriverContext SCN_Init(const char16_t*, const void*) {
  if (!ce::Terminal::HasCurrent()) return 0;
  return reinterpret_cast<DriverContext>(new ScanDevice(ce::Terminal::Current().Root(), OpenLayer));
}

// The opens must be closed first: a ScanOpen keeps a plain pointer to the device, and SCN_Close
// follows it. A null context deletes nothing.
__attribute__((visibility("default"))) BOOL SCN_Deinit(DriverContext device) {
  delete reinterpret_cast<ScanDevice*>(device);
  return 1;
}

// Each call makes a ScanOpen of its own on the shared device, so what one open switched on is
// tracked apart from the others.
__attribute__((visibility("default"))) DriverContext SCN_Open(DriverContext device, DWORD, DWORD) {
  if (!device) return 0;
  return reinterpret_cast<DriverContext>(reinterpret_cast<ScanDevice*>(device)->Open());
}

// The context is dead after this call, as Close deletes the ScanOpen behind it.
__attribute__((visibility("default"))) BOOL SCN_Close(DriverContext open) {
  if (!open) return 0;
  AsOpen(open)->device->Close(AsOpen(open));
  return 1;
}

// Requests and their answers pass through control codes, so reading, like writing and seeking
// below, fails with 0xFFFFFFFF and the last error set.
__attribute__((visibility("default"))) DWORD SCN_Read(DriverContext, void*, DWORD) {
  ce::SetLastError(ce::ERROR_INVALID_FUNCTION);
  return 0xFFFFFFFF;
}

__attribute__((visibility("default"))) DWORD SCN_Write(DriverContext, const void*, DWORD) {
  ce::SetLastError(ce::ERROR_INVALID_FUNCTION);
  return 0xFFFFFFFF;
}

__attribute__((visibility("default"))) DWORD SCN_Seek(DriverContext, LONG, DWORD) {
  ce::SetLastError(ce::ERROR_INVALID_FUNCTION);
  return 0xFFFFFFFF;
}

__attribute__((visibility("default"))) BOOL SCN_IOControl(DriverContext open, DWORD code, ce::BYTE* in,
                                                           DWORD in_size, ce::BYTE* out, DWORD out_size,
                                                           DWORD* returned) {
  if (!open) {
    ce::SetLastError(ce::ERROR_INVALID_HANDLE);
    return 0;
  }
  return AsOpen(open)->device->IoControl(AsOpen(open), code, in, in_size, out, out_size, returned);
}

__attribute__((visibility("default"))) void SCN_PowerDown(DriverContext device) {
  if (device) reinterpret_cast<ScanDevice*>(device)->PowerDown();
}
__attribute__((visibility("default"))) void SCN_PowerUp(DriverContext device) {
  if (device) reinterpret_cast<ScanDevice*>(device)->PowerUp();
}

}  // extern "C"

CE_MODULE_EXPORTS({"SCN_Init", 1, reinterpret_cast<void*>(&SCN_Init)},
                  {"SCN_Deinit", 2, reinterpret_cast<void*>(&SCN_Deinit)},
                  {"SCN_Open", 3, reinterpret_cast<void*>(&SCN_Open)},
                  {"SCN_Close", 4, reinterpret_cast<void*>(&SCN_Close)},
                  {"SCN_Read", 5, reinterpret_cast<void*>(&SCN_Read)},
                  {"SCN_Write", 6, reinterpret_cast<void*>(&SCN_Write)},
                  {"SCN_Seek", 7, reinterpret_cast<void*>(&SCN_Seek)},
                  {"SCN_IOControl", 8, reinterpret_cast<void*>(&SCN_IOControl)},
                  {"SCN_PowerDown", 9, reinterpret_cast<void*>(&SCN_PowerDown)},
                  {"SCN_PowerUp", 10, reinterpret_cast<void*>(&SCN_PowerUp)})
