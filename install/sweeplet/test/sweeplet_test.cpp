// Sweeplet as the start-up folder runs it: a program file in the start-up
// folder, started in the terminal, and what it leaves behind.
#include <gtest/gtest.h>

#include <string>

#include "ce/file.h"
#include "ce/handle.h"
#include "ce/io_object.h"
#include "ce/process.h"
#include "ce/registry.h"
#include "ce/testing/run_tool.h"
#include "ce/testing/temp_terminal.h"
#include "ce/testing/tree_contents.h"
#include "ce/text.h"

namespace {

using ce::test::Exists;

// A failed ASSERT returns only from this helper; the calling test records the failure and runs on.
void Write(std::u16string_view path, std::string_view bytes) {
  ASSERT_TRUE(ce::test::WriteTreeFile(path, bytes)) << ce::Utf16ToUtf8(path);
}

constexpr char16_t kStartup[] = u"\\Windows\\スタートアップ";



// List a parent before its children, since a call makes one level. Results are ignored, so a
// folder that already exists does no harm.
void Folders(std::initializer_list<std::u16string_view> paths) {
  for (auto p : paths) ce::CreateDirectory(p);
}

void SetCabFile(std::u16string_view key_path, std::u16string_view cab) {
  ASSERT_TRUE(ce::test::SetRegistryText(key_path, u"CabFile", cab));
}

// Gives each test a temporary terminal of its own, with the start-up, temporary and flash folders
// in place before the test body runs.
class SweepletTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Folders({u"\\Windows", kStartup, u"\\Temp", u"\\FlashDisk", u"\\FlashDisk\\CE", u"\\FlashDisk\\CE\\ARM"});
  }
  // Puts `program` into the start-up folder as `file` and runs it from there.
  void RunFromStartup(const std::string& program, const std::u16string& file) {
    const std::u16string path = std::u16string(kStartup) + u"\\" + file;
    Write(path, ce::ProgramImageContent(program));
    // The program runs through the termsim tool on this terminal's root, so the test sees its
    // effects only in the folder tree and the registry.
    auto r = ce::test::RunTool({"termsim", "run", term_.Root().string(), ce::Utf16ToUtf8(path)});
    ASSERT_EQ(r.status, 0) << r;
    // The file can leave the start-up folder only by the program moving itself, so this checks the
    // parking from the source side.
    EXPECT_FALSE(Exists(path)) << "the program file stays in the start-up folder";
  }
  ce::test::TempTerminal term_;
};

TEST_F(SweepletTest, EmptiesTheBackupParksItselfRemovesTheStagingFolderAndDeletesTheCab) {
  Folders({u"\\Temp\\ServicePackOld", u"\\Temp\\ServicePack"});
  Write(u"\\Temp\\ServicePackOld\\KXRead.exe", "old");
  Write(u"\\Temp\\ServicePackOld\\QmsSys.dll", "old");
  Write(u"\\FlashDisk\\CE\\ARM\\Patch.cab", "cab");
  // The first key of the list that opens names the CAB (leading backslash or not).
  SetCabFile(u"SOFTWARE\\Apps\\ORVIK RK3300 Patch 007", u"\\FlashDisk\\CE\\ARM\\Patch.cab");
  RunFromStartup("Sweeplet", u"Sweeplet.exe");
  EXPECT_FALSE(Exists(u"\\Temp\\ServicePackOld\\KXRead.exe"));
  EXPECT_FALSE(Exists(u"\\Temp\\ServicePackOld\\QmsSys.dll"));
  // This holds only because the backup folder is emptied before the program moves in; in the
  // opposite order the sweep would delete its own parked file.
  EXPECT_TRUE(Exists(u"\\Temp\\ServicePackOld\\Sweeplet.exe"));
  // The staging folder was made empty, which its removal needs: a folder with contents would stay.
  EXPECT_FALSE(Exists(u"\\Temp\\ServicePack"));
  EXPECT_TRUE(Exists(u"\\Temp")) << "the folder chain stops below \\Temp";
  EXPECT_FALSE(Exists(u"\\FlashDisk\\CE\\ARM\\Patch.cab"));
}

// Runs the package variants through one terminal, changing the key, the CAB's read-only state and
// the program, and checks whether the CAB goes and where the program ends up.
TEST_F(SweepletTest, WhatItFindsDecidesWhatGoes) {
  struct Case {
    const char* what;
    std::string program;
    std::u16string file;
    std::u16string key;  // empty: none
    bool read_only;
    bool cab_deleted;
    std::u16string parked;
  };
  // The first two cases also cover key paths with and without a leading backslash. The third
  // stores the CAB under a CMOS key, which the patch program does not try, so the CAB must stay.
  const Case cases[] = {
      {"patch package, writable CAB", "Sweeplet", u"Sweeplet.exe", u"\\SOFTWARE\\Apps\\ORVIK RK410 Patch 007", false,
       true, u"\\Temp\\ServicePackOld\\Sweeplet.exe"},
      {"patch package, read-only CAB", "Sweeplet", u"Sweeplet.exe", u"SOFTWARE\\Apps\\ORVIK RK410 Patch 007", true,
       false, u"\\Temp\\ServicePackOld\\Sweeplet.exe"},
      {"no key of the list", "Sweeplet", u"Sweeplet.exe", u"SOFTWARE\\Apps\\ORVIK RK410 CMOS R100", false, false,
       u"\\Temp\\ServicePackOld\\Sweeplet.exe"},
      {"CMOS package", "SweepletCMOS", u"Sweeplet.exe", u"SOFTWARE\\Apps\\ORVIK RKV20 CMOS R100", false, true,
       u"\\Temp\\ServicePackOld\\Sweeplet.exe"},
      {"wireless LAN package", "GWCFSweeplet", u"GWCFSweeplet.exe", u"SOFTWARE\\Apps\\ORVIK RK3300SA GWCF 1.00", false,
       true, u"\\Temp\\GWCFOld\\GWCFSweeplet.exe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Drops the keys of the case before. Otherwise the third case would still find the RK410 patch
    // key of the first two and delete the CAB.
    ce::RegDeleteKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Apps");
    const std::u16string cab = u"\\FlashDisk\\CE\\ARM\\Package.cab";
    // The read-only case leaves its CAB behind, and the attribute must be cleared before the file
    // is written again. In the first case there is no file yet and the failure is ignored.
    ce::SetFileAttributes(cab, ce::FILE_ATTRIBUTE_NORMAL);
    Write(cab, "cab");
    // Set after the write, since a read-only file could not be written.
    if (c.read_only) ce::SetFileAttributes(cab, ce::FILE_ATTRIBUTE_READONLY);
    SetCabFile(c.key, cab);
    RunFromStartup(c.program, c.file);
    EXPECT_EQ(!Exists(cab), c.cab_deleted);
    EXPECT_TRUE(Exists(c.parked)) << "no backup folder: it is made and the program parked in it";
  }
}

}  // namespace
