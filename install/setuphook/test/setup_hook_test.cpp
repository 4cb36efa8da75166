// RK410Setup200 as the CAB installer uses it: loaded by name, its four
// exports called around an installation and a removal, its boxes answered.
#include <gtest/gtest.h>

#include <string>

#include "ce/cab_setup.h"
#include "ce/file.h"
#include "ce/handle.h"
#include "ce/io_object.h"
#include "ce/module.h"
#include "ce/registry.h"
#include "ce/testing/temp_terminal.h"
#include "ce/testing/tree_contents.h"
#include "ce/text.h"
#include "install/box_answerer.h"

namespace {

using ce::test::Exists;

// Drives the setup library through its exports and checks the files, registry values and message
// boxes it leaves. The fixture prepares a temporary terminal with files reading "old", and Stage
// adds files reading "new", so the content tells which copy lies where. A test calls Init, then
// Stage and Exit as the installer would, or the removal pair. PutBack reverses the moves of an
// accepted Init, so that several cases can run on one terminal.
void Write(std::u16string_view path, std::string_view bytes) {
  ASSERT_TRUE(ce::test::WriteTreeFile(path, bytes)) << ce::Utf16ToUtf8(path);
}

constexpr char16_t kStartup[] = u"\\Windows\\スタートアップ";
// Has to name the same files as kPackFiles. A row missing there would leave its file "old" after
// an installation, and the test would fail.
const char16_t* const kPackage[] = {u"Kestrup.htm", u"Contrast.exe", u"qvr.dll",        u"KIRP.exe",   u"KIRP_MRL.exe",
                                    u"Kestrup.exe", u"QmsSys.dll",   u"Mirrel.exe",     u"Sweeplet.exe", u"KXdecodece.dll",
                                    u"KXDemo.exe",  u"KXRead.exe",   u"KXSet.exe"};




// Follows the folder column of kPackFiles: one file belongs to the startup folder, the rest to
// \Windows.
std::u16string FolderOf(const char16_t* name) {
  return std::u16string_view(name) == u"Sweeplet.exe" ? kStartup : u"\\Windows";
}


// The stored Version: its bytes as read.
std::u16string StoredVersion() {
  ce::HKEY key = nullptr;
  // The bracketed answers let a test tell a missing key from a key without a Version.
  if (ce::RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"SOFTWARE\\ORVIK\\Service Pack", 0, &key) != ce::ERROR_SUCCESS)
    return u"(no key)";
  char16_t text[64] = {};
  ce::DWORD size = sizeof text, type = 0;
  const auto r = ce::RegQueryValueEx(key, u"Version", &type, text, &size);
  ce::RegCloseKey(key);
  if (r != ce::ERROR_SUCCESS) return u"(no value)";
  // Built from the byte count and not up to the first zero, so a stored terminator is part of the
  // result and can be checked.
  return std::u16string(text, size / 2);
}

class SetupHookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (auto f : {u"\\Windows", kStartup, u"\\Temp"}) ce::CreateDirectory(f);
    // Name and build agree with the row of kPlatformRequirements, and 4139 is the highest build it
    // lets through; tests that need a refusal change one of them.
    ce::test::SetRegistryText(u"Platform", u"Name", u"ORVIK JQ612 CE4.10");
    ce::test::SetRegistryDword(u"Platform", u"Build", 4139);
    for (auto name : kPackage) Write(FolderOf(name) + u"\\" + name, "old");
    hook_ = ce::LoadLibrary(u"RK410Setup200.dll");
    ASSERT_NE(hook_, nullptr);
    init_ = reinterpret_cast<ce::InstallInitFn>(ce::GetProcAddress(hook_, ce::kInstallInitExport));
    exit_ = reinterpret_cast<ce::InstallExitFn>(ce::GetProcAddress(hook_, ce::kInstallExitExport));
    uninit_ = reinterpret_cast<ce::UninstallInitFn>(ce::GetProcAddress(hook_, ce::kUninstallInitExport));
    unexit_ = reinterpret_cast<ce::UninstallExitFn>(ce::GetProcAddress(hook_, ce::kUninstallExitExport));
    ASSERT_TRUE(init_ && exit_ && uninit_ && unexit_);
  }
  void TearDown() override {
    // GoogleTest calls TearDown even when an assertion ended SetUp early, so the library may not
    // have been loaded.
    if (hook_) ce::FreeLibrary(hook_);
  }
  // What the CAB puts into the staging folder.
  void Stage(const char16_t* except = nullptr) {
    // A file named by `except` is left out, so its move in PlaceStagedFiles fails.
    ce::CreateDirectory(u"\\Temp\\ServicePack");
    for (auto name : kPackage)
      if (!except || std::u16string_view(name) != except) Write(std::u16string(u"\\Temp\\ServicePack\\") + name, "new");
  }
  // InstallInit uses only the owner window; the flags and the folder have no effect on the
  // outcome.
  int Init() { return init_(nullptr, 1, 0, u"\\Temp\\ServicePack"); }
  // What an installation that went on moved aside goes back.
  void PutBack() {
    // The result is ignored: after a refused installation there is nothing to move, and the files
    // stay in place.
    for (auto name : kPackage)
      ce::MoveFile(std::u16string(u"\\Temp\\ServicePackOld\\") + name, FolderOf(name) + u"\\" + name);
  }
  // Only the file counter can be varied; InstallExit treats a nonzero value in the other four the
  // same way.
  int Exit(ce::WORD failed_files = 0) { return exit_(nullptr, u"\\Temp\\ServicePack", 0, failed_files, 0, 0, 0); }

  // As a member, the terminal is there before SetUp touches files and registry, and it outlasts
  // the FreeLibrary in TearDown.
  ce::test::TempTerminal term_;
  ce::HMODULE hook_ = nullptr;
  ce::InstallInitFn init_ = nullptr;
  ce::InstallExitFn exit_ = nullptr;
  ce::UninstallInitFn uninit_ = nullptr;
  ce::UninstallExitFn unexit_ = nullptr;
};

TEST_F(SetupHookTest, PlatformChecksRefuseOtherTerminalsWithTheirMessage) {
  struct Case {
    const char* what;
    const char* platform_type;
    const char16_t* name;
    ce::DWORD build;
    const char* language;
    int answer;
    const char16_t* box;  // null: no box
  };
  // Each refusal differs from the accepted first case in one property. The bar at the end of the
  // expected texts is not in the library's messages; it belongs to the way the answerer records
  // them. "Deutsch" passes because PlatformCheck knows only the English and Japanese names.
  const Case cases[] = {
      {"this terminal", "KORMAST", u"ORVIK JQ612 CE4.10", 4139, nullptr, ce::kSetupContinue, nullptr},
      {"an older build", "KORMAST", u"ORVIK JQ612 CE4.10", 4100, nullptr, ce::kSetupContinue, nullptr},
      {"a newer build", "KORMAST", u"ORVIK JQ612 CE4.10", 4140, nullptr, ce::kSetupCancel, u"このデバイスにはインストールできません。|"},
      {"another platform type", "OTHER", u"ORVIK JQ612 CE4.10", 4139, nullptr, ce::kSetupCancel, u"このデバイスにはインストールできません。|"},
      {"another platform name", "KORMAST", u"ORVIK JQ645 CE4.10", 4139, nullptr, ce::kSetupCancel, u"このデバイスにはインストールできません。|"},
      {"an English terminal", "KORMAST", u"ORVIK JQ612 CE4.10", 4139, "English", ce::kSetupCancel, u"Platform type error|"},
      {"another language", "KORMAST", u"ORVIK JQ612 CE4.10", 4139, "Deutsch", ce::kSetupContinue, nullptr},
  };
  install::test::BoxAnswerer boxes;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The answerer serves all cases, so boxes of the case before must not be counted again.
    boxes.Clear();
    term_.SetConf("platform_type", c.platform_type);
    // Set in every case, also when it names no language, so that no setting carries over from the
    // case before.
    term_.SetConf("language", c.language ? c.language : "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E");
    ce::test::SetRegistryText(u"Platform", u"Name", c.name);
    ce::test::SetRegistryDword(u"Platform", u"Build", c.build);
    EXPECT_EQ(Init(), c.answer);
    const auto seen = boxes.Seen();
    if (c.box) {
      ASSERT_EQ(seen.size(), 1u);
      EXPECT_EQ(seen[0].caption, u"Setup");
      EXPECT_EQ(seen[0].text, c.box);
      // Holds because both checks come before BackupInto.
      EXPECT_TRUE(Exists(u"\\Windows\\KXRead.exe")) << "a refused installation moves nothing";
    } else {
      EXPECT_TRUE(seen.empty());
    }
    PutBack();
  }
}

TEST_F(SetupHookTest, AnEqualOrNewerServicePackIsRefused) {
  struct Case {
    std::u16string stored;  // as stored, terminator or not
    int answer;
  };
  // VersionNumber takes the digits at positions 1, 3 and 4: "1.99" gives 199, "2.02" gives 202,
  // "2.1" only 21 and "2" only 2, all below the package's 203, while "2.10" gives 210. The
  // explicit lengths are needed to keep the terminator in the string, as a string built from the
  // pointer alone would stop before it.
  const Case cases[] = {
      {u"", ce::kSetupContinue},  // no value
      {std::u16string(u"1.99\0", 5), ce::kSetupContinue},
      {std::u16string(u"2.02\0", 5), ce::kSetupContinue},
      {std::u16string(u"2.1\0", 4), ce::kSetupContinue},
      {u"2", ce::kSetupContinue},  // two bytes, nothing read past them
      {std::u16string(u"2.03\0", 5), ce::kSetupCancel},
      {u"2.03", ce::kSetupCancel},  // written without a terminator
      {std::u16string(u"2.10\0", 5), ce::kSetupCancel},
  };
  install::test::BoxAnswerer boxes;
  for (const auto& c : cases) {
    SCOPED_TRACE(ce::Utf16ToUtf8(c.stored));
    boxes.Clear();
    // Without this the empty case would still find the version stored by an earlier one.
    ce::RegDeleteKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\ORVIK\\Service Pack");
    // The byte count is that of the string as given, so a text without a terminator is stored
    // without one.
    if (!c.stored.empty())
      ce::test::SetRegistryValue(u"SOFTWARE\\ORVIK\\Service Pack", u"Version", ce::REG_SZ, c.stored.data(),
               static_cast<ce::DWORD>(c.stored.size() * 2));
    EXPECT_EQ(Init(), c.answer);
    if (c.answer == ce::kSetupCancel) {
      ASSERT_EQ(boxes.Seen().size(), 1u);
      EXPECT_EQ(boxes.Seen()[0].text, u"このバージョンのファイルはすでにインストールされています。|");
    }
    PutBack();
  }
}

TEST_F(SetupHookTest, AnInstallationRunByTheAutoInstallerPlacesTheFilesAndRecordsTheVersionWithoutReset) {
  // The state RunWceload sets up before it starts the installer; InstallExit then neither shows
  // the success box nor resets.
  ce::test::SetRegistryDword(u"SOFTWARE\\ORVIK\\Service Pack", u"Reset", 0);
  // The value only has to differ from 0, which SetDwordWhenKeyExists writes over it.
  ce::test::SetRegistryDword(u"SOFTWARE\\Apps\\ORVIK RK410 ServicePack 2.03", u"InstlDirCnt", 3);
  ce::test::SetRegistryDword(u"Drivers\\BuiltIn\\PWRBUTTON", u"Index", 1);
  Write(std::u16string(kStartup) + u"\\Tidyboot.exe", "old");
  install::test::BoxAnswerer boxes;
  ASSERT_EQ(Init(), ce::kSetupContinue);
  EXPECT_EQ(ce::test::ReadTreeFile(u"\\Temp\\ServicePackOld\\KXRead.exe"), "old");
  // The backup is a move, not a copy, so between Init and Exit the file is missing from its
  // folder.
  EXPECT_FALSE(Exists(u"\\Windows\\KXRead.exe"));
  Stage();
  EXPECT_EQ(Exit(), 0);
  for (auto name : kPackage) EXPECT_EQ(ce::test::ReadTreeFile(FolderOf(name) + u"\\" + name), "new") << ce::Utf16ToUtf8(name);
  EXPECT_EQ(StoredVersion(), std::u16string(u"2.03\0", 5)) << "written with its terminator";
  // Placing moved every staged file out, so this folder can go, whereas the backup folder still
  // has its files.
  EXPECT_FALSE(Exists(u"\\Temp\\ServicePack"));
  EXPECT_TRUE(Exists(u"\\Temp\\ServicePackOld\\KXRead.exe")) << "the backups stay for the cleanup program";
  EXPECT_TRUE(Exists(u"\\Temp"));
  EXPECT_FALSE(Exists(std::u16string(kStartup) + u"\\Tidyboot.exe"));
  ce::HKEY key = nullptr;
  EXPECT_NE(ce::RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Drivers\\BuiltIn\\PWRBUTTON", 0, &key), ce::ERROR_SUCCESS);
  ASSERT_EQ(ce::RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Apps\\ORVIK RK410 ServicePack 2.03", 0, &key),
            ce::ERROR_SUCCESS);
  // Starts at 9, so a read that fails cannot pass for the expected 0.
  ce::DWORD count = 9, size = 4, type = 0;
  ce::RegQueryValueEx(key, u"InstlDirCnt", &type, &count, &size);
  ce::RegCloseKey(key);
  EXPECT_EQ(count, 0u);
  EXPECT_TRUE(boxes.Seen().empty());
}

TEST_F(SetupHookTest, AFailedInstallationPutsTheOldFilesBackAndRecordsNothing) {
  struct Case {
    const char* what;
    const char16_t* not_staged;
    ce::WORD failed_files;
  };
  // KXSet.exe is the last row of kPackFiles, so in the first case twelve new files are already in
  // place and the restore has to replace them. In the second case the installer's counter stops
  // InstallExit before it places any.
  const Case cases[] = {
      {"a staged file missing", u"KXSet.exe", 0},
      {"the installer failed a file", nullptr, 1},
  };
  install::test::BoxAnswerer boxes;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    boxes.Clear();
    // Writing Reset also creates the key, which is why the check below expects "(no value)" and
    // not "(no key)".
    ce::test::SetRegistryDword(u"SOFTWARE\\ORVIK\\Service Pack", u"Reset", 1);
    ASSERT_EQ(Init(), ce::kSetupContinue);
    Stage(c.not_staged);
    EXPECT_NE(Exit(c.failed_files), 0);
    for (auto name : kPackage) EXPECT_EQ(ce::test::ReadTreeFile(FolderOf(name) + u"\\" + name), "old") << ce::Utf16ToUtf8(name);
    EXPECT_EQ(StoredVersion(), u"(no value)");
    ASSERT_EQ(boxes.Seen().size(), 1u);
    EXPECT_EQ(boxes.Seen()[0].text, u"インストールでエラーが発生しました。\nリセット後、もう一度行って下さい。|");
    // Removing the backup folder must stop below \Temp.
    EXPECT_TRUE(Exists(u"\\Temp"));
  }
}

TEST_F(SetupHookTest, ARefusedInstallationHasNothingToFinish) {
  // One above the highest build the row allows, which is enough for a refusal.
  ce::test::SetRegistryDword(u"Platform", u"Build", 4140);
  install::test::BoxAnswerer boxes;
  ASSERT_EQ(Init(), ce::kSetupCancel);
  Stage();
  // The refused Init left g_proceed at 0, so InstallExit answers 0 before it looks at the staged
  // files, and they stay where they are.
  EXPECT_EQ(Exit(), 0);
  EXPECT_EQ(ce::test::ReadTreeFile(u"\\Windows\\KXRead.exe"), "old");
  EXPECT_EQ(StoredVersion(), u"(no key)");
  EXPECT_TRUE(Exists(u"\\Temp\\ServicePack\\KXRead.exe"));
}

TEST_F(SetupHookTest, ABackupIsNeverLostToAFileThatIsMissingOrCannotBeMoved) {
  // A second backup finds the files already moved aside: the backups stay.
  ASSERT_EQ(Init(), ce::kSetupContinue);
  // The sources of the moves are gone by now; a backup that cleared the folder first would lose
  // the only copies.
  ASSERT_EQ(Init(), ce::kSetupContinue);
  EXPECT_EQ(ce::test::ReadTreeFile(u"\\Temp\\ServicePackOld\\KXRead.exe"), "old");
  PutBack();
  // A backup that cannot be replaced keeps the file in its folder.
  Write(u"\\Temp\\ServicePackOld\\KXRead.exe", "older");
  // A read-only target makes the move of this one file fail.
  ce::SetFileAttributes(u"\\Temp\\ServicePackOld\\KXRead.exe", ce::FILE_ATTRIBUTE_READONLY);
  ASSERT_EQ(Init(), ce::kSetupContinue);
  EXPECT_EQ(ce::test::ReadTreeFile(u"\\Windows\\KXRead.exe"), "old");
  // One failed move does not stop the loop: KXSet.exe comes after KXRead.exe in the table and is
  // still backed up.
  EXPECT_EQ(ce::test::ReadTreeFile(u"\\Temp\\ServicePackOld\\KXSet.exe"), "old");
}

TEST_F(SetupHookTest, RemovalBringsTheCleanupProgramBackAndForgetsTheServicePack) {
  ce::test::SetRegistryText(u"SOFTWARE\\ORVIK\\Service Pack", u"Version", u"2.03");
  install::test::BoxAnswerer boxes;
  EXPECT_EQ(uninit_(nullptr, u"\\Temp\\ServicePack"), 0);
  // The only file of the package that UninstallInit returns to its folder; the next check shows
  // another one staying in the backup.
  EXPECT_EQ(ce::test::ReadTreeFile(std::u16string(kStartup) + u"\\Sweeplet.exe"), "old");
  EXPECT_EQ(ce::test::ReadTreeFile(u"\\Temp\\ServicePackOld\\KXRead.exe"), "old");
  EXPECT_EQ(StoredVersion(), u"(no key)");
  EXPECT_EQ(unexit_(nullptr), 0);
  // Counted after both calls, so this also shows that UninstallInit opens no box of its own.
  ASSERT_EQ(boxes.Seen().size(), 1u);
  EXPECT_EQ(boxes.Seen()[0].text, u"アンインストールが成功しました。\nデバイスをリセットして下さい。|");
}

}  // namespace
