// What wceload's installation and removal share.
#pragma once
#include <cstdio>
#include <optional>
#include <string>

#include "ce/cab_setup.h"
#include "ce/module.h"
#include "ce/registry.h"

namespace wceload {

using ce::DWORD;

inline constexpr DWORD kExitInstalled = 0;
inline constexpr DWORD kExitUnreadable = 1;    // no Cabinet file, or it cannot be read
inline constexpr DWORD kExitMalformed = 2;     // the description is missing or malformed
inline constexpr DWORD kExitNoSetup = 3;       // the setup library cannot be loaded
inline constexpr DWORD kExitCancelled = 4;     // the setup library's Install_Init cancelled
inline constexpr DWORD kExitIncomplete = 5;    // something could not be placed or registered
inline constexpr DWORD kExitNotInstalled = 6;  // removal of an application that is not installed
inline constexpr DWORD kExitUsage = 87;

inline constexpr char16_t kAppsKey[] = u"SOFTWARE\\Apps";
// The setup libraries of the installed applications, kept for their removal
// (<application>.dll).
inline constexpr char16_t kKeptSetupFolder[] = u"\\Windows\\AppSetup";

inline void Say(const std::string& what) { std::fprintf(stderr, "wceload: %s\n", what.c_str()); }

// A loaded setup library, freed when it goes.
struct SetupLibrary {
  ce::HMODULE module = nullptr;
  ~SetupLibrary() { Free(); }
  void Free() {
    if (module) ce::FreeLibrary(module);
    module = nullptr;
  }
  template <typename Fn>
  Fn Get(const char* name) const {
    return module ? reinterpret_cast<Fn>(ce::GetProcAddress(module, name)) : nullptr;
  }
};

std::optional<std::u16string> QueryText(ce::HKEY key, std::u16string_view name);

DWORD Install(std::u16string cab_path);
DWORD Remove(const std::u16string& app_name);

}  // namespace wceload
