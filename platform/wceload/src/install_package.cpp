// An installation, one journaled step: the Cabinet file and its description
// are read and checked whole first (nothing is touched for one that is
// refused); then, under the installers' lock and in a new journal, the setup
// library the cabinet carries is taken out into the work folder and loaded
// from there, Install_Init, the files (each written beside its target and
// moved over it, the old copy kept), the registry values, the application's
// key SOFTWARE\Apps\<app> (Instl 1, CabFile, InstlDir, InstlDirCnt,
// SetupDll, Files) and Install_Exit with the counts of what failed. Only a
// whole installation is committed; anything that failed, a cancel or an
// Install_Exit that answers non-zero undoes everything it and its setup
// library did.
#include <vector>

#include "ce/cabinet.h"
#include "ce/file.h"
#include "ce/handle.h"
#include "ce/install_journal.h"
#include "ce/io_object.h"
#include "ce/package_description.h"
#include "ce/text.h"
#include "wceload_steps.h"

namespace wceload {

using namespace ce;

namespace {

// Reads in 64 KiB pieces; a successful read of 0 bytes is the end of the file. The limit is tested
// after each piece, so a file of exactly kMaxCabinetBytes passes, and a larger one is given up
// with at most one piece too many in memory.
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

// A short write counts as a failure, and the flush comes before success is reported, so PlaceFile
// does not move a file whose content is still only in a cache.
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
  // The search starts at 1 to pass the leading backslash: \Temp\ServicePack makes \Temp first,
  // then, with `at` at npos, the whole path. The results of the single calls are ignored because a
  // folder that already exists also makes them fail; the attributes at the end decide.
  for (std::size_t at = path.find(u'\\', 1);; at = path.find(u'\\', at + 1)) {
    JournaledCreateDirectory(path.substr(0, at));
    if (at == std::u16string::npos) break;
  }
  const DWORD a = GetFileAttributes(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Writes the new file beside its target and moves it over the target.
bool PlaceFile(const std::u16string& target, const std::string& bytes) {
  const std::u16string staged = target + u".~new";
  // One left by an installer that was killed before it kept a journal.
  if (GetFileAttributes(staged) != INVALID_FILE_ATTRIBUTES) JournaledDeleteFile(staged);
  // The record must come before the write: an installer killed in between then leaves a file that
  // undoing knows of and deletes.
  if (!JournalNewFile(staged) || !WriteWholeFile(staged, bytes)) return false;
  return JournaledMoveFile(staged, target);
}

// REG_SZ data is counted in bytes with its closing zero: "abc" is (3 + 1) * 2 = 8. The copy `t`
// supplies that zero, which a string view does not promise.
LONG SetValue(const std::u16string& key, std::u16string_view name, std::u16string_view text) {
  const std::u16string t(text);
  return JournaledRegSetValue(HKEY_LOCAL_MACHINE, key, name, REG_SZ, t.c_str(),
                              static_cast<DWORD>((t.size() + 1) * sizeof(char16_t)));
}
LONG SetValue(const std::u16string& key, std::u16string_view name, DWORD value) {
  return JournaledRegSetValue(HKEY_LOCAL_MACHINE, key, name, REG_DWORD, &value, sizeof value);
}

// Compares without regard to case; of several members with the same name the first is taken. The
// pointer leads into `members` and holds only while that vector is unchanged.
const CabinetMember* FindMember(const std::vector<CabinetMember>& members, std::u16string_view name) {
  for (const auto& m : members)
    if (EqualsNoCase(Utf8ToUtf16(m.name), name)) return &m;
  return nullptr;
}

bool PreviouslyInstalled(const std::u16string& app_key) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, app_key, 0, &key) != ERROR_SUCCESS) return false;
  DWORD instl = 0, size = sizeof instl, type = 0;
  const bool installed = RegQueryValueEx(key, u"Instl", &type, &instl, &size) == ERROR_SUCCESS && instl != 0;
  RegCloseKey(key);
  return installed;
}

// What an installation did not get done.
struct Failures {
  WORD dirs = 0, files = 0, keys = 0, values = 0;
  bool Any() const { return dirs || files || keys || values; }
};

// Install builds it with the lock held, any old journal finished and every member the description
// names already found. Run is called once; its steps leave their results in `failed_`, `folders_`,
// `kept_setup_` and `placed_`, which Register and Install_Exit then take up.
class Installation {
 public:
  Installation(std::u16string cab_path, PackageDescription description, std::vector<CabinetMember> members)
      : cab_path_(std::move(cab_path)), d_(std::move(description)), members_(std::move(members)) {}

  DWORD Run();

 private:
  // The library must be let go first: its image lies in the work folder, which FinishJournal
  // empties and removes.
  DWORD Undone(DWORD code) {
    setup_.Free();
    FinishJournal();
    return code;
  }
  bool LoadSetupLibrary();
  void PlaceFiles();
  void SetValues();
  void Register();

  const std::u16string cab_path_;
  const PackageDescription d_;
  const std::vector<CabinetMember> members_;
  // This and the next two are built from `cab_path_` and `d_`, so they must stay declared after
  // them.
  const std::string shown_ = Utf16ToUtf8(cab_path_);
  const std::u16string app_key_ = std::u16string(kAppsKey) + u"\\" + d_.app;
  // The first file's folder stands for the whole application; a package without files gets a
  // folder named after the application under \Program Files.
  const std::u16string install_dir_ = d_.files.empty() ? u"\\Program Files\\" + d_.app : d_.files.front().folder;
  SetupLibrary setup_;
  std::u16string kept_setup_;
  Failures failed_;
  std::vector<std::u16string> folders_;
  std::u16string placed_;
};

bool Installation::LoadSetupLibrary() {
  if (d_.setup.empty()) return true;
  const CabinetMember* member = FindMember(members_, d_.setup);
  const std::u16string extracted = std::u16string(kInstallWorkFolder) + u"\\" + d_.setup;
  if (WriteWholeFile(extracted, member->bytes)) setup_.module = LoadLibrary(extracted);
  return setup_.Get<InstallInitFn>(kInstallInitExport) && setup_.Get<InstallExitFn>(kInstallExitExport);
}

void Installation::PlaceFiles() {
  for (std::size_t i = 0; i < d_.files.size(); ++i) {
    const auto& f = d_.files[i];
    bool known = false;
    // Folders are compared without case, so \Temp\A and \temp\a are created, and counted in
    // InstlDirCnt, once.
    for (const auto& folder : folders_) known = known || EqualsNoCase(folder, f.folder);
    if (!known) {
      folders_.push_back(f.folder);
      if (!CreateFolderChain(f.folder)) ++failed_.dirs;
    }
    const std::u16string target = f.folder + u"\\" + f.member;
    if (PlaceFile(target, FindMember(members_, f.member)->bytes)) {
      placed_ += target + u"|";
    } else {
      Say("cannot place " + Utf16ToUtf8(target));
      ++failed_.files;
    }
    if (i == 0) InstallPausePointForTest("file-placed");
  }
  // The setup library stays for the removal.
  if (!d_.setup.empty()) {
    // Named after the application, not the member, so the libraries of two applications that share
    // a member name do not replace each other.
    kept_setup_ = std::u16string(kKeptSetupFolder) + u"\\" + d_.app + u".dll";
    if (!CreateFolderChain(kKeptSetupFolder) || !PlaceFile(kept_setup_, FindMember(members_, d_.setup)->bytes))
      ++failed_.files;
  }
}

void Installation::SetValues() {
  for (const auto& v : d_.values) {
    const std::u16string t = v.text;
    const LONG r = v.is_dword
                       ? JournaledRegSetValue(v.current_user ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE, v.key, v.name,
                                              REG_DWORD, &v.dword, sizeof v.dword)
                       : JournaledRegSetValue(v.current_user ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE, v.key, v.name,
                                              REG_SZ, t.c_str(), static_cast<DWORD>((t.size() + 1) * sizeof(char16_t)));
    if (r != ERROR_SUCCESS) ++failed_.values;
  }
}

void Installation::Register() {
  // Runs after PlaceFiles, whose folder count, kept library and file list it stores. The chain
  // stops at the first failure, and that counts as one failed value however many are left unset.
  const bool ok = SetValue(app_key_, u"Instl", 1) == ERROR_SUCCESS &&
                  SetValue(app_key_, u"CabFile", cab_path_) == ERROR_SUCCESS &&
                  SetValue(app_key_, u"InstlDir", install_dir_) == ERROR_SUCCESS &&
                  SetValue(app_key_, u"InstlDirCnt", static_cast<DWORD>(folders_.size())) == ERROR_SUCCESS &&
                  SetValue(app_key_, u"SetupDll", kept_setup_) == ERROR_SUCCESS &&
                  SetValue(app_key_, u"Files", placed_) == ERROR_SUCCESS;
  if (!ok) ++failed_.values;
}

DWORD Installation::Run() {
  if (!BeginJournal()) {
    Say(shown_ + ": the installation journal cannot be written");
    return Undone(kExitIncomplete);
  }
  if (!LoadSetupLibrary()) {
    Say(shown_ + ": the setup library " + Utf16ToUtf8(d_.setup) + " cannot be loaded");
    return Undone(kExitNoSetup);
  }
  InstallPausePointForTest("extracted");
  // Asked before Register writes Instl, or every installation would look like a repeated one.
  const bool previously = PreviouslyInstalled(app_key_);
  if (auto init = setup_.Get<InstallInitFn>(kInstallInitExport)) {
    if (init(nullptr, 1, previously ? 1 : 0, install_dir_.c_str()) != kSetupContinue) {
      Say(shown_ + ": cancelled by the setup library");
      return Undone(kExitCancelled);
    }
  }
  PlaceFiles();
  SetValues();
  Register();
  InstallPausePointForTest("registered");
  int finished = 0;
  if (auto exit = setup_.Get<InstallExitFn>(kInstallExitExport))
    finished = exit(nullptr, install_dir_.c_str(), failed_.dirs, failed_.files, failed_.keys, failed_.values, 0);
  // The order matters: CommitJournal is reached here only when nothing failed and Install_Exit, if
  // there is one, answered 0. Until a commit is recorded, FinishJournal reverses the changes
  // instead of keeping them.
  if (failed_.Any() || finished != 0 || !CommitJournal()) {
    Say(shown_ + ": could not be installed whole; nothing of it is kept");
    return Undone(kExitIncomplete);
  }
  setup_.Free();
  FinishJournal();
  return kExitInstalled;
}

}  // namespace

DWORD Install(std::u16string cab_path) {
  // A path in quotes loses them; the size test keeps a lone quote from counting as both ends.
  if (cab_path.size() >= 2 && cab_path.front() == u'"' && cab_path.back() == u'"')
    cab_path = cab_path.substr(1, cab_path.size() - 2);
  // Declared first, so it is released last, after Run has finished its own journal. An old journal
  // is finished even when this cabinet is then refused.
  InstallLock lock;
  FinishJournal();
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
  // PlaceFiles and LoadSetupLibrary use FindMember's result without a test; this check and the
  // next one are what allow that.
  for (const auto& f : description->files) {
    if (!FindMember(*members, f.member)) {
      Say(shown + ": the cabinet lacks the member " + Utf16ToUtf8(f.member));
      return kExitMalformed;
    }
  }
  if (!description->setup.empty() && !FindMember(*members, description->setup)) {
    Say(shown + ": the cabinet lacks its setup library " + Utf16ToUtf8(description->setup));
    return kExitMalformed;
  }
  Installation installation(std::move(cab_path), std::move(*description), std::move(*members));
  return installation.Run();
}

}  // namespace wceload
