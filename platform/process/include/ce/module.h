// Shared libraries ("modules"): loaded by name, exports found by name or by
// ordinal through an export table that each library declares, entry point
// called on process attach and detach.
//
// A library of the set declares its exports once:
//
//   CE_MODULE_EXPORTS(
//     {"PlayBuzzer", 10, reinterpret_cast<void*>(&PlayBuzzer)},
//     {"StopBuzzer", 11, reinterpret_cast<void*>(&StopBuzzer)})
//   CE_MODULE_ENTRY(LibraryEntry)   // BOOL LibraryEntry(DWORD reason), optional
//
// LoadLibrary(u"jq6xxapi.dll") finds build/lib/libjq6xxapi.so (the name's
// folder and extension are dropped, case is kept from the built file), runs
// its entry with DLL_PROCESS_ATTACH on the first load in the process and fails
// with the library unloaded when the entry answers FALSE.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ce/types.h"

namespace ce {

struct ModuleTag;
using HMODULE = ModuleTag*;

inline constexpr DWORD DLL_PROCESS_DETACH = 0;
inline constexpr DWORD DLL_PROCESS_ATTACH = 1;
inline constexpr DWORD DLL_THREAD_ATTACH = 2;
inline constexpr DWORD DLL_THREAD_DETACH = 3;

struct ModuleExport {
  const char* name;  // may be null for an export known only by ordinal
  std::uint32_t ordinal;
  void* address;
};

HMODULE LoadLibrary(std::u16string_view name);  // null with 126 when missing or attach failed
BOOL FreeLibrary(HMODULE module);                 // detach and unload on the last free
void* GetProcAddress(HMODULE module, std::string_view name);  // null with 127
void* GetProcAddressByOrdinal(HMODULE module, std::uint32_t ordinal);

}  // namespace ce

#define CE_MODULE_EXPORTS(...)                                                   \
  extern "C" __attribute__((visibility("default"))) const ::ce::ModuleExport*   \
  ce_module_exports(std::size_t* count) {                                        \
    static const ::ce::ModuleExport table[] = {__VA_ARGS__};                     \
    *count = sizeof(table) / sizeof(table[0]);                                   \
    return table;                                                                \
  }

#define CE_MODULE_ENTRY(fn)                                                      \
  extern "C" __attribute__((visibility("default"))) ::ce::BOOL ce_module_entry(  \
      ::ce::DWORD reason) {                                                      \
    return fn(reason);                                                           \
  }
