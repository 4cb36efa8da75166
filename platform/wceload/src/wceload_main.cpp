// wceload: the platform's CAB installer.
//
//   wceload <CAB path>        installs the package the Cabinet file carries
//   wceload /remove <app>     removes an installed application again
//
// An installation reads the whole Cabinet file and its installation
// description first and refuses (nothing placed, nothing registered, the
// setup library not called) a file that is no Cabinet file, a description
// that is missing or malformed, a member it names that the cabinet lacks or
// a setup library that cannot be loaded. Then: the setup library's
// Install_Init (which may cancel), the files placed (each written beside its
// target and moved over it in one step), the registry values, the
// application's key SOFTWARE\Apps\<app> (Instl 1, CabFile, InstlDir,
// InstlDirCnt, the setup library and the placed files), and Install_Exit with
// the counts of what failed (a setup library whose Install_Exit answers
// non-zero could not finish the installation). The exit code says how it went (kExit* below;
// 0 success). Reasons go to standard error.
#include <cstdio>
#include <string>
#include <vector>

#include "ce/cab_setup.h"
#include "ce/cabinet.h"
#include "ce/file.h"
#include "ce/handle.h"
#include "ce/io_object.h"
#include "ce/module.h"
#include "ce/package_description.h"
#include "ce/process.h"
#include "ce/registry.h"
#include "ce/text.h"

namespace {

using namespace ce;

constexpr DWORD kExitInstalled = 0;
constexpr DWORD kExitUnreadable = 1;    // no Cabinet file, or it cannot be read
constexpr DWORD kExitMalformed = 2;     // the description is missing or malformed
constexpr DWORD kExitNoSetup = 3;       // the setup library cannot be loaded
constexpr DWORD kExitCancelled = 4;     // the setup library's Install_Init cancelled
constexpr DWORD kExitIncomplete = 5;    // something could not be placed or registered
constexpr DWORD kExitNotInstalled = 6;  // removal of an application that is not installed
constexpr DWORD kExitUsage = 87;

constexpr char16_t kAppsKey[] = u"SOFTWARE\\Apps";

void Say(const std::string& what) { std::fprintf(stderr, "wceload: %s\n", what.c_str()); }

std::optional<std::string> ReadWholeFile(const std::u16string& path) {
  UniqueHandle h(CreateFile(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0));
  if (!IsValidHandle(h.get())) return std::nullopt;
  std::string bytes;
  char buffer[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(h.get(), buffer, sizeof buffer, &got)) return std::nullopt;
    if (got == 0) return bytes;
    bytes.append(buffer, got);
    if (bytes.size() > kMaxCabinetBytes) return std::nullopt;
  }
}

bool WriteWholeFile(const std::u16string& path, const std::string& bytes) {
  UniqueHandle h(CreateFile(path, GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL));
  if (!IsValidHandle(h.get())) return false;
  DWORD written = 0;
  return WriteFile(h.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written) && written == bytes.size() &&
         FlushFileBuffers(h.get());
}

// Creates each folder along `path`, outermost first; false when one is missing
// afterwards.
bool CreateFolderChain(const std::u16string& path) {
  for (std::size_t at = path.find(u'\\', 1);; at = path.find(u'\\', at + 1)) {
    const std::u16string part = path.substr(0, at);
    CreateDirectory(part);
    if (at == std::u16string::npos) break;
  }
  const DWORD a = GetFileAttributes(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Writes the new file beside its target and moves it over the target.
bool PlaceFile(const std::u16string& folder, const std::u16string& name, const std::string& bytes) {
  const std::u16string target = folder + u"\\" + name;
  const std::u16string staged = target + u".~new";
  DeleteFile(staged);
  if (!WriteWholeFile(staged, bytes)) {
    DeleteFile(staged);
    return false;
  }
  if (!MoveFileOver(staged, target)) {
    DeleteFile(staged);
    return false;
  }
  return true;
}

bool SetValue(HKEY key, std::u16string_view name, std::u16string_view text) {
  const std::u16string t(text);
  return RegSetValueEx(key, name, REG_SZ, t.c_str(), static_cast<DWORD>((t.size() + 1) * sizeof(char16_t))) ==
         ERROR_SUCCESS;
}
bool SetValue(HKEY key, std::u16string_view name, DWORD value) {
  return RegSetValueEx(key, name, REG_DWORD, &value, sizeof value) == ERROR_SUCCESS;
}

std::optional<std::u16string> QueryText(HKEY key, std::u16string_view name) {
  DWORD type = 0, size = 0;
  if (RegQueryValueEx(key, name, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
  std::u16string text(size / sizeof(char16_t) + 1, u'\0');
  size = static_cast<DWORD>(text.size() * sizeof(char16_t));
  if (RegQueryValueEx(key, name, &type, text.data(), &size) != ERROR_SUCCESS) return std::nullopt;
  text.resize(size / sizeof(char16_t));
  while (!text.empty() && text.back() == u'\0') text.pop_back();
  return text;
}

struct SetupLibrary {
  HMODULE module = nullptr;
  ~SetupLibrary() {
    if (module) FreeLibrary(module);
  }
  template <typename Fn>
  Fn Get(const char* name) const {
    return module ? reinterpret_cast<Fn>(GetProcAddress(module, name)) : nullptr;
  }
};

const CabinetMember* FindMember(const std::vector<CabinetMember>& members, std::u16string_view name) {
  for (const auto& m : members)
    if (EqualsNoCase(Utf8ToUtf16(m.name), name)) return &m;
  return nullptr;
}

DWORD Install(std::u16string cab_path) {
  if (cab_path.size() >= 2 && cab_path.front() == u'"' && cab_path.back() == u'"')
    cab_path = cab_path.substr(1, cab_path.size() - 2);
  const std::string shown = Utf16ToUtf8(cab_path);
  auto file = ReadWholeFile(cab_path);
  if (!file) {
    Say(shown + ": cannot be read");
    return kExitUnreadable;
  }
  std::string error;
  auto members = ReadCabinet(*file, &error);
  if (!members) {
    Say(shown + ": " + error);
    return kExitUnreadable;
  }
  const CabinetMember* text = FindMember(*members, Utf8ToUtf16(kPackageDescriptionMember));
  if (!text) {
    Say(shown + ": no installation description (" + kPackageDescriptionMember + ")");
    return kExitMalformed;
  }
  auto description = ReadPackageDescription(text->bytes, &error);
  if (!description) {
    Say(shown + ": installation description, " + error);
    return kExitMalformed;
  }
  std::vector<const CabinetMember*> sources;
  for (const auto& f : description->files) {
    const CabinetMember* m = FindMember(*members, f.member);
    if (!m) {
      Say(shown + ": the cabinet lacks the member " + Utf16ToUtf8(f.member));
      return kExitMalformed;
    }
    sources.push_back(m);
  }
  SetupLibrary setup;
  if (!description->setup.empty()) {
    if (!FindMember(*members, description->setup)) {
      Say(shown + ": the cabinet lacks its setup library " + Utf16ToUtf8(description->setup));
      return kExitMalformed;
    }
    setup.module = LoadLibrary(description->setup);
    if (!setup.module || !setup.Get<InstallInitFn>(kInstallInitExport) ||
        !setup.Get<InstallExitFn>(kInstallExitExport)) {
      Say(shown + ": the setup library " + Utf16ToUtf8(description->setup) + " cannot be loaded");
      return kExitNoSetup;
    }
  }
  const std::u16string app_key = std::u16string(kAppsKey) + u"\\" + description->app;
  bool previously = false;
  {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, app_key, 0, &key) == ERROR_SUCCESS) {
      DWORD instl = 0, size = sizeof instl, type = 0;
      previously = RegQueryValueEx(key, u"Instl", &type, &instl, &size) == ERROR_SUCCESS && instl != 0;
      RegCloseKey(key);
    }
  }
  const std::u16string install_dir =
      description->files.empty() ? u"\\Program Files\\" + description->app : description->files.front().folder;
  if (auto init = setup.Get<InstallInitFn>(kInstallInitExport)) {
    if (init(nullptr, 1, previously ? 1 : 0, install_dir.c_str()) != kSetupContinue) {
      Say(shown + ": cancelled by the setup library");
      return kExitCancelled;
    }
  }

  WORD failed_dirs = 0, failed_files = 0, failed_keys = 0, failed_values = 0;
  std::vector<std::u16string> folders;
  std::u16string placed;
  for (std::size_t i = 0; i < description->files.size(); ++i) {
    const auto& f = description->files[i];
    bool known = false;
    for (const auto& d : folders) known = known || EqualsNoCase(d, f.folder);
    if (!known) {
      folders.push_back(f.folder);
      if (!CreateFolderChain(f.folder)) ++failed_dirs;
    }
    if (PlaceFile(f.folder, f.member, sources[i]->bytes)) {
      placed += f.folder + u"\\" + f.member + u"|";
    } else {
      Say("cannot place " + Utf16ToUtf8(f.folder + u"\\" + f.member));
      ++failed_files;
    }
  }
  for (const auto& v : description->values) {
    HKEY key = nullptr;
    if (RegCreateKeyEx(v.current_user ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE, v.key, 0, &key, nullptr) !=
        ERROR_SUCCESS) {
      ++failed_keys;
      continue;
    }
    if (!(v.is_dword ? SetValue(key, v.name, v.dword) : SetValue(key, v.name, v.text))) ++failed_values;
    RegCloseKey(key);
  }
  HKEY app = nullptr;
  if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, app_key, 0, &app, nullptr) == ERROR_SUCCESS) {
    bool ok = SetValue(app, u"Instl", 1) && SetValue(app, u"CabFile", cab_path) &&
              SetValue(app, u"InstlDir", install_dir) && SetValue(app, u"InstlDirCnt", static_cast<DWORD>(folders.size())) &&
              SetValue(app, u"SetupDll", description->setup) && SetValue(app, u"Files", placed);
    if (!ok) ++failed_values;
    RegCloseKey(app);
  } else {
    ++failed_keys;
  }
  int finished = 0;
  if (auto exit = setup.Get<InstallExitFn>(kInstallExitExport))
    finished = exit(nullptr, install_dir.c_str(), failed_dirs, failed_files, failed_keys, failed_values, 0);
  if (failed_dirs || failed_files || failed_keys || failed_values || finished != 0) {
    Say(shown + ": installed incompletely");
    return kExitIncomplete;
  }
  return kExitInstalled;
}

DWORD Remove(const std::u16string& app_name) {
  if (!IsPlainFileName(app_name)) return kExitUsage;
  const std::u16string app_key = std::u16string(kAppsKey) + u"\\" + app_name;
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, app_key, 0, &key) != ERROR_SUCCESS) {
    Say(Utf16ToUtf8(app_name) + ": not installed");
    return kExitNotInstalled;
  }
  const std::u16string dir = QueryText(key, u"InstlDir").value_or(u"");
  const std::u16string setup_name = QueryText(key, u"SetupDll").value_or(u"");
  const std::u16string files = QueryText(key, u"Files").value_or(u"");
  RegCloseKey(key);
  SetupLibrary setup;
  if (!setup_name.empty()) setup.module = LoadLibrary(setup_name);
  if (auto init = setup.Get<UninstallInitFn>(kUninstallInitExport)) init(nullptr, dir.c_str());
  for (std::size_t at = 0; at < files.size();) {
    std::size_t end = files.find(u'|', at);
    if (end == std::u16string::npos) end = files.size();
    if (end > at) DeleteFile(files.substr(at, end - at));
    at = end + 1;
  }
  RegDeleteKey(HKEY_LOCAL_MACHINE, app_key);
  if (auto exit = setup.Get<UninstallExitFn>(kUninstallExitExport)) exit(nullptr);
  return kExitInstalled;
}

DWORD Wceload(const std::u16string& line) {
  constexpr std::u16string_view kRemove = u"/remove ";
  if (line.starts_with(kRemove)) return Remove(line.substr(kRemove.size()));
  if (line.empty()) {
    Say("usage: wceload <CAB path> | wceload /remove <application>");
    return kExitUsage;
  }
  return Install(line);
}

}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv, u"wceload", Wceload); }
