// The installation journal in one process: each kind of change undone to
// exactly what was there (also when the undoing runs twice, as after a kill
// during it), or kept whole when committed, with no old copy left.
#include "ce/install_journal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "ce/file.h"
#include "ce/registry.h"
#include "ce/registry_text.h"
#include "ce/terminal.h"
#include "ce/testing/temp_terminal.h"
#include "ce/testing/tree_contents.h"
#include "ce/text.h"

namespace {

using State = std::map<std::string, std::string>;

// Enters the key itself, its values and then its subkeys into the map, each under its full path.
// The key has an entry of its own, so an empty key that was left behind or lost also shows in a
// comparison.
void DumpKey(ce::HKEY key, const std::string& path, State* state) {
  (*state)["HKLM\\" + path] = "key";
  for (ce::DWORD i = 0;; ++i) {
    // Buffer and length are set anew on each turn, because the call replaces the length with that
    // of the name found.
    char16_t name[256] = {};
    ce::DWORD chars = 256, type = 0, size = 0;
    if (ce::RegEnumValue(key, i, name, &chars, &type, nullptr, &size) != ce::ERROR_SUCCESS) break;
    std::vector<ce::BYTE> data;
    ce::ReadRegistryValue(key, std::u16string(name, chars), &type, &data);
    (*state)["HKLM\\" + path + " = " + ce::Utf16ToUtf8(std::u16string(name, chars))] =
        ce::RegistryTypeName(type) + " " + ce::FormatRegistryData(type, data);
  }
  for (ce::DWORD i = 0;; ++i) {
    char16_t name[256] = {};
    ce::DWORD chars = 256;
    if (ce::RegEnumKeyEx(key, i, name, &chars) != ce::ERROR_SUCCESS) break;
    ce::HKEY child = nullptr;
    if (ce::RegOpenKeyEx(key, std::u16string(name, chars), 0, &child) != ce::ERROR_SUCCESS) continue;
    DumpKey(child, path + "\\" + ce::Utf16ToUtf8(std::u16string(name, chars)), state);
    ce::RegCloseKey(child);
  }
}

// Every file (with its bytes) and folder of the tree, and the keys and
// values of HKLM\SOFTWARE.
State StateOf(const ce::test::TempTerminal& term) {
  // The map sorts its entries, so two states compare equal whatever order the folders and keys
  // were listed in.
  State state;
  const auto fs = term.Root() / "fs";
  for (const auto& e : std::filesystem::recursive_directory_iterator(fs)) {
    const std::string name = std::filesystem::relative(e.path(), fs).string();
    if (e.path().filename().string().starts_with(":")) continue;  // the attribute tables
    if (e.is_directory()) {
      // The slash keeps a folder apart from a file of the same name.
      state[name + "/"] = "";
    } else {
      std::ifstream in(e.path(), std::ios::binary);
      state[name] = std::string(std::istreambuf_iterator<char>(in), {});
    }
  }
  ce::HKEY software = nullptr;
  // Without a SOFTWARE key the state simply holds files and folders.
  if (ce::RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"SOFTWARE", 0, &software) == ce::ERROR_SUCCESS) {
    DumpKey(software, "SOFTWARE", &state);
    ce::RegCloseKey(software);
  }
  return state;
}

// While a journal is open, replaced and deleted files still lie in the tree under names with
// ".~old". They are left out here to compare what an application would see.
State WithoutOldCopies(State state) {
  std::erase_if(state, [](const auto& entry) { return entry.first.find(".~old") != std::string::npos; });
  return state;
}

// A failed ASSERT leaves only this helper, not the test that called it.
void Text(std::u16string_view key, std::u16string_view name, std::u16string_view text) {
  ASSERT_TRUE(ce::test::SetRegistryText(key, name, text));
}

// One change, made while a journal is open. Both tests over the table run each case, once undone
// and once committed.
struct Case {
  const char* what;
  std::function<void()> change;
};

class InstallJournalTest : public ::testing::Test {
 protected:
  // The tree and registry that every case starts from.
  static void Prepare() {
    // Parents come before their subfolders, as each call makes one folder.
    for (auto f : {u"\\Windows", u"\\Temp", u"\\Temp\\Empty", u"\\Temp\\Staged"}) ce::CreateDirectory(f);
    ce::test::WriteTreeFile(u"\\Windows\\App.exe", "old app");
    ce::test::WriteTreeFile(u"\\Windows\\Gone.txt", "to be deleted");
    ce::test::WriteTreeFile(u"\\Temp\\Staged\\App.exe", "new app");
    ce::test::WriteTreeFile(u"\\Temp\\Staged\\Tool.exe", "new tool");
    Text(u"SOFTWARE\\Kept", u"Name", u"old name");
    Text(u"SOFTWARE\\Doomed", u"Top", u"top");
    // A subkey with a value of another type, so that deleting Doomed needs a snapshot of more than
    // one level.
    ce::test::SetRegistryDword(u"SOFTWARE\\Doomed\\Below", u"Level", 3);
  }
};

const Case kCases[] = {
    {"a file moved over another",
     [] { EXPECT_TRUE(ce::JournaledMoveFile(u"\\Temp\\Staged\\App.exe", u"\\Windows\\App.exe")); }},
    {"a file moved into a new folder",
     [] {
       // The new folder holds the moved file, so the undoing has to take the file back to
       // \Temp\Staged before the folder can go.
       EXPECT_TRUE(ce::JournaledCreateDirectory(u"\\Windows\\Tools"));
       EXPECT_TRUE(ce::JournaledMoveFile(u"\\Temp\\Staged\\Tool.exe", u"\\Windows\\Tools\\Tool.exe"));
     }},
    {"a file moved twice, then over",
     [] {
       // The old app goes to \Temp, the new one takes its place, and the old one then moves back
       // over it. \Windows\App.exe ends with its first bytes, and the new app is left only as an
       // old copy. The records depend on each other, so they have to be undone last one first.
       EXPECT_TRUE(ce::JournaledMoveFile(u"\\Windows\\App.exe", u"\\Temp\\App.exe"));
       EXPECT_TRUE(ce::JournaledMoveFile(u"\\Temp\\Staged\\App.exe", u"\\Windows\\App.exe"));
       EXPECT_TRUE(ce::JournaledMoveFile(u"\\Temp\\App.exe", u"\\Windows\\App.exe"));
     }},
    {"a file deleted", [] { EXPECT_TRUE(ce::JournaledDeleteFile(u"\\Windows\\Gone.txt")); }},
    {"a folder removed", [] { EXPECT_TRUE(ce::JournaledRemoveDirectory(u"\\Temp\\Empty")); }},
    {"a new file written",
     [] {
       // The record has to come before the file is there, as it only announces a file that the
       // caller writes.
       EXPECT_TRUE(ce::JournalNewFile(u"\\Windows\\New.txt"));
       EXPECT_TRUE(ce::test::WriteTreeFile(u"\\Windows\\New.txt", "new"));
     }},
    {"values set, over an old one and in a new key",
     [] {
       const std::u16string text = u"new name";
       // The size is in bytes and includes the terminator: (8 + 1) * 2 = 18 for "new name".
       EXPECT_EQ(ce::JournaledRegSetValue(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Kept", u"Name", ce::REG_SZ, text.c_str(),
                                          static_cast<ce::DWORD>((text.size() + 1) * 2)),
                 ce::ERROR_SUCCESS);
       const ce::DWORD one = 1;
       // Neither Fresh nor Key exists yet, so the undoing has to remove SOFTWARE\Fresh, not just
       // the key that holds the value.
       EXPECT_EQ(ce::JournaledRegSetValue(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Fresh\\Key", u"One", ce::REG_DWORD, &one,
                                          sizeof one),
                 ce::ERROR_SUCCESS);
     }},
    {"a key deleted with its subkeys and values",
     [] { EXPECT_EQ(ce::JournaledRegDeleteKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Doomed"), ce::ERROR_SUCCESS); }},
};

TEST_F(InstallJournalTest, AnInstallationNotCommittedIsUndoneToWhatWasThereEvenTwice) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // A new terminal for each case, so no case sees the files, keys or journal of the one before.
    ce::test::TempTerminal term;
    Prepare();
    const State before = StateOf(term);
    ASSERT_TRUE(ce::BeginJournal());
    c.change();
    EXPECT_NE(WithoutOldCopies(StateOf(term)), before) << "the change was made";
    // A kill during the undoing: it is done again from the start.
    const auto journal = *ce::HostPathOf(ce::kInstallJournalFile);
    // Copied before the first undoing, which takes the journal away with its folder.
    std::filesystem::copy_file(journal, term.Root() / "journal.copy");
    ce::FinishJournal();
    // The first undoing removed the work folder, and the journal's copy needs it back.
    ce::CreateDirectory(ce::kInstallWorkFolder);
    std::filesystem::copy_file(term.Root() / "journal.copy", journal);
    // This second run finds everything already put back and has to bear with moves whose files are
    // no longer where the record says.
    ce::FinishJournal();
    // Compared without any filter: an old copy or a work folder left behind would fail here too.
    EXPECT_EQ(StateOf(term), before);
  }
}

TEST_F(InstallJournalTest, ACommittedInstallationKeepsItsChangesAndLetsTheOldCopiesGo) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    ce::test::TempTerminal term;
    Prepare();
    ASSERT_TRUE(ce::BeginJournal());
    c.change();
    // Taken before the commit, while old copies still exist; they are filtered out because they
    // are not part of the wanted result.
    const State changed = WithoutOldCopies(StateOf(term));
    ASSERT_TRUE(ce::CommitJournal());
    ce::FinishJournal();
    State after = StateOf(term);
    after.erase("Temp/wceload/");
    std::erase_if(after, [](const auto& e) { return e.first.starts_with("Temp/wceload/"); });
    State expected = changed;
    // The journal was open when this state was taken, so its work folder is in there and has to
    // come out before comparing.
    std::erase_if(expected, [](const auto& e) { return e.first.starts_with("Temp/wceload"); });
    // The state after finishing is not filtered for old copies, so one that was not cleaned up
    // fails the case.
    EXPECT_EQ(after, expected);
    EXPECT_FALSE(ce::test::Exists(ce::kInstallWorkFolder)) << "the work folder goes";
  }
}

TEST_F(InstallJournalTest, ARecordCutShortWasNeverActedOnAndOutsideAnInstallationNothingIsRecorded) {
  ce::test::TempTerminal term;
  Prepare();
  const State before = StateOf(term);
  // Outside an installation the calls are the plain ones.
  EXPECT_TRUE(ce::JournaledDeleteFile(u"\\Windows\\Gone.txt"));
  // The deletion above took the plain path, so no journal may have come into being.
  EXPECT_FALSE(ce::test::Exists(ce::kInstallJournalFile));
  // Puts the deleted file back, so that the tree matches `before` again for the comparison at the
  // end.
  ce::test::WriteTreeFile(u"\\Windows\\Gone.txt", "to be deleted");
  // A missing source is refused without touching the target, which exists here.
  EXPECT_FALSE(ce::JournaledMoveFile(u"\\Temp\\Missing.exe", u"\\Windows\\App.exe"));
  EXPECT_EQ(ce::GetLastError(), ce::ERROR_FILE_NOT_FOUND);

  ASSERT_TRUE(ce::BeginJournal());
  EXPECT_TRUE(ce::JournaledMoveFile(u"\\Temp\\Staged\\App.exe", u"\\Windows\\App.exe"));
  {
    // The kill came while the next record was written: half a line.
    std::ofstream journal(*ce::HostPathOf(ce::kInstallJournalFile), std::ios::app | std::ios::binary);
    // The line has no end, so the parser drops it. The whole record before it still has to be
    // undone, and Gone.txt, which this half record names, must stay where it is.
    journal << "move\t\\Windows\\Gone.txt\t\\Temp\\Gon";
  }
  ce::FinishJournal();
  EXPECT_EQ(StateOf(term), before);
  EXPECT_FALSE(ce::test::Exists(ce::kInstallWorkFolder));
}

}  // namespace
