// One run of AutoSetup: language and model, the first-start windows, the
// touch calibration, the delete list, then the service pack CAB, the patch
// CABs and every other CAB of its own folder, each through the CAB installer,
// and the reset when anything was installed.
#include <algorithm>

#include "auto_setup.h"
#include "ce/file.h"
#include "ce/handle.h"
#include "ce/message_box.h"
#include "ce/process.h"
#include "ce/registry.h"
#include "ce/text.h"
#include "install/success_then_reset.h"

namespace autosetup {

// Searched by platform name and language (1 for Japanese) up to the entry with a null name, which
// must stay last. A platform without an entry is no error: it has no service pack stage, and its
// CABs are still installed.
const CabModel kCabModels[] = {
    {u"ORVIK JQ645 CE4.10", 0, u"ServicePackMV700.CAB"},
    {u"ORVIK JQ645 CE4.10", 1, u"ServicePackRK3300.CAB"},
    {u"ORVIK JQ612 CE4.10", 0, u"ServicePackRKV20.CAB"},
    {u"ORVIK JQ612 CE4.10", 1, u"ServicePackRK410.CAB"},
    {nullptr, 0, nullptr},
};

namespace {

// Serves a single Go: the counters and lists build up from stage to stage and are not reset. A
// stage that ends the run shows its message, stores the exit value in `*result` and returns false,
// and Go passes that value on.
class Run {
 public:
  DWORD Go();

 private:
  void Say(const MessagePair& text, ce::UINT type) {
    ce::MessageBox(nullptr, text.In(japanese_), install::kSetupCaption, type);
  }
  DWORD Error() {
    Say(kInstallError, ce::MB_TOPMOST | ce::MB_ICONSTOP);
    return 0;
  }
  DWORD Limit() {
    Say(installed_ > 0 ? kLimitAfterInstalling : kLimitNothingInstalled, ce::MB_TOPMOST | ce::MB_ICONSTOP);
    return 0;
  }
  // Compares full paths without regard to case, so a CAB of the same name installed from another
  // folder does not count.
  bool Registered(const std::u16string& path) const {
    return std::any_of(installed_cabs_.begin(), installed_cabs_.end(),
                       [&](const std::u16string& c) { return ce::EqualsNoCase(c, path); });
  }
  bool ReadPlatformName(std::u16string* name);
  // 1 go on, 0 the run ended (message shown).
  bool ServicePackStage(DWORD* result);
  bool CabStage(const char16_t* pattern, bool count_new_service_pack, DWORD* result);

  bool japanese_ = false;
  const CabModel* model_ = nullptr;
  std::u16string own_folder_;
  std::vector<std::u16string> installed_cabs_;
  // Successful installer runs, a repeated service pack included. It picks the wording of the limit
  // message and decides whether the run ends in a reset.
  int installed_ = 0;
  // Set only when the service pack was not in `installed_cabs_` before. That list is not read
  // again until the patches are done, so the patch stage has to add the pack's place itself.
  bool new_service_pack_installed_ = false;
};

bool Run::ReadPlatformName(std::u16string* name) {
  ce::HKEY key = nullptr;
  if (ce::RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Platform", 0, &key) != ce::ERROR_SUCCESS) return false;
  char16_t text[128] = {};
  // One unit less than the buffer: at most 127 of the 128 are filled, and the last stays zero to
  // end the text.
  DWORD type = 0, size = sizeof text - sizeof(char16_t);
  const ce::LONG r = ce::RegQueryValueEx(key, u"Name", &type, text, &size);
  ce::RegCloseKey(key);
  if (r != ce::ERROR_SUCCESS || type != ce::REG_SZ) return false;
  *name = text;
  return true;
}

bool Run::ServicePackStage(DWORD* result) {
  if (!model_) return true;
  const std::u16string path = own_folder_ + u"\\" + model_->service_pack_cab;
  ce::WIN32_FIND_DATA found;
  ce::HANDLE search = ce::FindFirstFile(path, &found);
  if (!ce::IsValidHandle(search)) return true;
  ce::FindClose(search);
  const bool registered = Registered(path);
  const ce::FILETIME written = found.ftLastWriteTime;
  // An unregistered pack is always installed. A registered one is installed again only if its key
  // opens, the recorded file time is missing or different, and a Version text is there that does
  // not begin with 2: with a new file time, "1.05" is installed again and "2.00" is not.
  bool install = !registered;
  ce::HKEY key = nullptr;
  if (registered && ce::RegOpenKeyEx(HKEY_LOCAL_MACHINE, kServicePackKey, 0, &key) != ce::ERROR_SUCCESS) key = nullptr;
  if (key) {
    ce::FILETIME recorded{};
    DWORD type = 0, size = sizeof recorded;
    const bool same = ce::RegQueryValueEx(key, u"DateTime", &type, &recorded, &size) == ce::ERROR_SUCCESS &&
                      size == sizeof recorded && recorded.dwLowDateTime == written.dwLowDateTime &&
                      recorded.dwHighDateTime == written.dwHighDateTime;
    char16_t version[64] = {};
    size = sizeof version - sizeof(char16_t);
    const bool has_version = ce::RegQueryValueEx(key, u"Version", &type, version, &size) == ce::ERROR_SUCCESS &&
                             type == ce::REG_SZ && size >= sizeof(char16_t);
    install = !same && has_version && version[0] != u'2';
  }
  if (key) ce::RegCloseKey(key);
  key = nullptr;
  if (!install) return true;
  // A pack already registered takes no new place, so it can be installed again even when the list
  // is exactly at the limit.
  if (installed_cabs_.size() + (registered ? 0 : 1) > kCabLimit) {
    *result = Limit();
    return false;
  }
  if (!RunWceload(path)) {
    *result = Error();
    return false;
  }
  ++installed_;
  new_service_pack_installed_ = !registered;
  // Recorded only after the installer succeeded, so a failed run does not mark this file as done.
  // The next run compares the file's time with this value.
  if (ce::RegCreateKeyEx(HKEY_LOCAL_MACHINE, kServicePackKey, 0, &key, nullptr) == ce::ERROR_SUCCESS) {
    ce::RegSetValueEx(key, u"DateTime", ce::REG_BINARY, &written, sizeof written);
    ce::RegCloseKey(key);
  }
  return true;
}

// Gathers the CABs first and installs them once the search is closed. Reaching the limit does not
// drop the ones gathered so far: they are installed, and only then is the limit message shown and
// the run ended.
bool Run::CabStage(const char16_t* pattern, bool count_new_service_pack, DWORD* result) {
  std::vector<std::u16string> pending;
  bool limit = false;
  ce::WIN32_FIND_DATA found;
  ce::HANDLE search = ce::FindFirstFile(own_folder_ + pattern, &found);
  if (ce::IsValidHandle(search)) {
    do {
      if (found.dwFileAttributes & ce::FILE_ATTRIBUTE_DIRECTORY) continue;
      // The pattern "\*.cab" matches the service pack too, which has its own stage and its own
      // rules for installing again.
      if (model_ && ce::EqualsNoCase(found.cFileName, model_->service_pack_cab)) continue;
      const std::u16string path = own_folder_ + u"\\" + found.cFileName;
      if (Registered(path)) continue;
      // The places taken if this CAB is added. With 5 listed, 2 pending and a service pack new in
      // this run, the patch stage gets 5 + 2 + 1 + 1 = 9.
      const std::size_t wanted =
          installed_cabs_.size() + pending.size() + 1 + (count_new_service_pack && new_service_pack_installed_ ? 1 : 0);
      if (wanted > kCabLimit) {
        limit = true;
        break;
      }
      pending.push_back(path);
    } while (ce::FindNextFile(search, &found));
    ce::FindClose(search);
  }
  // Numbers in names are not compared as numbers: "Patch10.cab" is installed before "Patch2.cab",
  // because '1' sorts before '2'.
  std::sort(pending.begin(), pending.end());  // by UTF-16 code units, case counting
  for (const auto& cab : pending) {
    if (!RunWceload(cab)) {
      *result = Error();
      return false;
    }
    ++installed_;
  }
  if (limit) {
    *result = Limit();
    return false;
  }
  return true;
}

DWORD Run::Go() {
  japanese_ = install::SystemLanguageName() == install::kJapaneseLanguageName;
  std::u16string platform;
  if (!ReadPlatformName(&platform)) return Error();
  // Language and exact platform name must both fit: "ORVIK JQ612 CE4.10" on a Japanese system
  // gives ServicePackRK410.CAB. Without a match `model_` stays null.
  for (const CabModel* m = kCabModels; m->platform_name; ++m)
    if (m->japanese == (japanese_ ? 1u : 0u) && platform == m->platform_name) model_ = m;

  CloseFirstStartWindows(japanese_);
  KeepTouchCalibration();
  DeleteListedCabs();
  if (!ReadInstalledCabs(&installed_cabs_)) return Error();

  const std::u16string& module = ce::GetModulePath();
  // Kept without a closing backslash, because the patterns and file names are appended with one. A
  // module directly in the root gives an empty folder, so the search runs on "\*.cab".
  own_folder_ = module.substr(0, module.find_last_of(u'\\') == std::u16string::npos ? 0 : module.find_last_of(u'\\'));

  DWORD result = 0;
  if (!ServicePackStage(&result)) return result;
  if (!CabStage(u"\\Patch*.cab", true, &result)) return result;
  // Read again so that the general stage skips what is registered by now. The list then counts the
  // new service pack itself, hence `false` below; adding one more would count it twice.
  if (!ReadInstalledCabs(&installed_cabs_)) return Error();
  if (!CabStage(u"\\*.cab", false, &result)) return result;

  // With nothing installed the run ends silently, without a reset, and still answers 1.
  if (installed_ > 0) install::ShowSuccessThenReset(nullptr, kSuccess.In(japanese_), ce::MB_TOPMOST);
  return 1;
}

}  // namespace

DWORD RunAutoSetup() {
  Run run;
  return run.Go();
}

}  // namespace autosetup
