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
// folder and extension are dropped; the name is matched without regard to
// case), runs its entry with DLL_PROCESS_ATTACH on the first load in the
// process (first the entries of libraries it brings along) and fails with
// 1114, the library unloaded, when an entry answers FALSE. A path of the
// terminal's tree that names a shared library itself (a package's own setup
// library, taken out of its Cabinet file) loads that file; the set's library
// files in the tree stand for the build's libraries and load by name. The last
// FreeLibrary runs DLL_PROCESS_DETACH and unloads it.
//
// A library that a program is linked with is attached when the program starts
// (RunProgram; the program fails to start when an entry answers FALSE) and
// detached when it ends, as are libraries still loaded at the program's end.
// Thread attach and detach are not delivered.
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

HMODULE LoadLibrary(std::u16string_view name);  // null with 126 when missing, 1114 when attach failed
BOOL FreeLibrary(HMODULE module);                 // detach and unload on the last free; FALSE with 6
void* GetProcAddress(HMODULE module, std::string_view name);  // null with 127
void* GetProcAddressByOrdinal(HMODULE module, std::uint32_t ordinal);

// Used by CE_MODULE_ENTRY: records the entry of the library being loaded.
void RegisterModuleEntry(BOOL (*entry)(DWORD reason));

}  // namespace ce

#define CE_MODULE_EXPORTS(...)                                                   \
  extern "C" __attribute__((visibility("default"))) const ::ce::ModuleExport*   \
  ce_module_exports(std::size_t* count) {                                        \
    static const ::ce::ModuleExport table[] = {__VA_ARGS__};                     \
    *count = sizeof(table) / sizeof(table[0]);                                   \
    return table;                                                                \
  }

#define CE_MODULE_ENTRY(fn)                                                           \
  static ::ce::BOOL ce_module_entry_of_this_library_(::ce::DWORD reason) { return fn(reason); } \
  __attribute__((constructor)) static void ce_module_register_this_library_() {              \
    ::ce::RegisterModuleEntry(&ce_module_entry_of_this_library_);                             \
  }
