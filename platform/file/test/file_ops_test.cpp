// Delete, move, copy, folders and attributes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "ce/file.h"
#include "ce/testing/temp_terminal.h"
#include "file_test_util.h"

namespace {

using filetest::Get;
using filetest::Put;

// Follows attributes through setting, moving, copying, deleting and overwriting. They live in a
// table inside each folder and not in the host file, so each of these operations has to keep the
// table in step with the files.
TEST(Attributes, KeptBesideTheFilesAndFollowingThem) {
  ce::test::TempTerminal term;
  ASSERT_TRUE(ce::CreateDirectory(u"\\A"));
  ASSERT_TRUE(ce::CreateDirectory(u"\\B"));
  ASSERT_TRUE(Put(u"\\A\\plain.txt", "p"));
  EXPECT_EQ(ce::GetFileAttributes(u"\\A\\plain.txt"), ce::FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(ce::GetFileAttributes(u"\\A"), ce::FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(ce::GetFileAttributes(u"\\"), ce::FILE_ATTRIBUTE_DIRECTORY);

  const ce::DWORD hs = ce::FILE_ATTRIBUTE_HIDDEN | ce::FILE_ATTRIBUTE_SYSTEM;
  ASSERT_TRUE(Put(u"\\A\\h.dat", "h", hs | ce::FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_EQ(ce::GetFileAttributes(u"\\A\\h.dat"), hs | ce::FILE_ATTRIBUTE_ARCHIVE);
  // Setting replaces the old value and does not add to it, so the archive bit from the line above
  // is gone as well.
  ASSERT_TRUE(ce::SetFileAttributes(u"\\A\\h.dat", hs | ce::FILE_ATTRIBUTE_DIRECTORY | ce::FILE_ATTRIBUTE_INROM));
  EXPECT_EQ(ce::GetFileAttributes(u"\\A\\h.dat"), hs);  // folder and ROM bits cannot be set
  // On a folder the hidden bit is kept and the temporary bit dropped, while the directory bit is
  // reported although it was not passed.
  ASSERT_TRUE(ce::SetFileAttributes(u"\\A", ce::FILE_ATTRIBUTE_HIDDEN | ce::FILE_ATTRIBUTE_TEMPORARY));
  EXPECT_EQ(ce::GetFileAttributes(u"\\A"), ce::FILE_ATTRIBUTE_DIRECTORY | ce::FILE_ATTRIBUTE_HIDDEN);

  // A move takes the attributes along; so does a moved folder for its files.
  ASSERT_TRUE(ce::MoveFile(u"\\A\\h.dat", u"\\B\\moved.dat"));
  EXPECT_EQ(ce::GetFileAttributes(u"\\B\\moved.dat"), hs);
  // A folder's table lies inside it and lists names without a path, so it stays right when the
  // whole folder moves.
  ASSERT_TRUE(ce::MoveFile(u"\\B", u"\\A\\Sub"));
  EXPECT_EQ(ce::GetFileAttributes(u"\\A\\Sub\\moved.dat"), hs);
  // A copy gets them too; a new file of a deleted one's name does not.
  ASSERT_TRUE(ce::CopyFile(u"\\A\\Sub\\moved.dat", u"\\copy.dat", 1));
  EXPECT_EQ(ce::GetFileAttributes(u"\\copy.dat"), hs);
  // Deleting has to drop the table entry too; left behind, it could make the next file of this
  // name hidden and system from the start.
  ASSERT_TRUE(ce::DeleteFile(u"\\copy.dat"));
  ASSERT_TRUE(Put(u"\\copy.dat", "new"));
  EXPECT_EQ(ce::GetFileAttributes(u"\\copy.dat"), ce::FILE_ATTRIBUTE_NORMAL);
  // CREATE_ALWAYS over a file gives it the new attributes.
  ASSERT_TRUE(Put(u"\\copy.dat", "again", ce::FILE_ATTRIBUTE_TEMPORARY));
  EXPECT_EQ(ce::GetFileAttributes(u"\\copy.dat"), ce::FILE_ATTRIBUTE_TEMPORARY);
  EXPECT_FAILS_WITH(ce::SetFileAttributes(u"\\none", 0), ce::ERROR_FILE_NOT_FOUND);
}

TEST(Attributes, EntriesOfFilesGoneFromTheHostGoAtTheNextChange) {
  ce::test::TempTerminal term;
  ASSERT_TRUE(ce::CreateDirectory(u"\\D"));
  for (const char16_t* name : {u"\\D\\a.txt", u"\\D\\b.txt", u"\\D\\c.txt"})
    ASSERT_TRUE(Put(name, "x", ce::FILE_ATTRIBUTE_HIDDEN));
  // Removed through the host, so the platform has no chance to drop the entry, and the table still
  // calls a.txt hidden.
  std::filesystem::remove(term.Files() / "D" / "a.txt");  // gone behind the platform's back
  // Changing c.txt is what clears the entry of a.txt. It must happen while a.txt is missing: once
  // the host has made a new file of that name, the old entry would look valid again.
  ASSERT_TRUE(ce::SetFileAttributes(u"\\D\\c.txt", ce::FILE_ATTRIBUTE_SYSTEM));
  std::ofstream(term.Files() / "D" / "a.txt") << "made on the host";
  EXPECT_EQ(ce::GetFileAttributes(u"\\D\\a.txt"), ce::FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(ce::GetFileAttributes(u"\\D\\b.txt"), ce::FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(ce::GetFileAttributes(u"\\D\\c.txt"), ce::FILE_ATTRIBUTE_SYSTEM);

  // A table written by hand: a name's last line holds, lines that say
  // nothing or cannot be read are passed over.
  std::ofstream(term.Files() / "D" / ":attributes") << "2 0 b.txt\nbroken\n4 0 b.txt\n0 0 c.txt\n";
  // b.txt has two lines, 2 (hidden) and then 4 (system), and the later one wins despite the broken
  // line between them. The 0 for c.txt stands for no attributes, which reads back as normal.
  EXPECT_EQ(ce::GetFileAttributes(u"\\D\\b.txt"), ce::FILE_ATTRIBUTE_SYSTEM);
  EXPECT_EQ(ce::GetFileAttributes(u"\\D\\c.txt"), ce::FILE_ATTRIBUTE_NORMAL);
}

// Four processes each add twenty hidden files to one folder, all changing the same attribute
// table. If two of them read the table and then wrote it back in turn, the second would wipe out
// the entry of the first, and that file would no longer show as hidden.
TEST(Attributes, ProcessesChangingOneFolderAtOnceLoseNothing) {
  ce::test::TempTerminal term;
  ASSERT_TRUE(ce::CreateDirectory(u"\\Shared"));
  // This process has seen the folder without a table before the others
  // write one: it must not go on trusting that.
  ASSERT_TRUE(Put(u"\\Shared\\seen.txt", "x"));
  ASSERT_EQ(ce::GetFileAttributes(u"\\Shared\\seen.txt"), ce::FILE_ATTRIBUTE_NORMAL);
  constexpr int kProcesses = 4, kEach = 20;
  std::vector<pid_t> pids;
  for (int p = 0; p < kProcesses; ++p) {
    pid_t pid = ::fork();
    // The child leaves through _exit, so it never runs the parent's destructors, such as that of
    // term, or the remaining tests. Its exit status carries the number of failures, at most 20,
    // which fits the eight bits a parent can read.
    if (pid == 0) {
      int failures = 0;
      for (int i = 0; i < kEach; ++i) {
        // Gives each process names of its own: p = 2 and i = 3 make \Shared\p2_d.dat, and the
        // letters run from a to t. The processes thus compete for the table only, never for a
        // file.
        std::u16string name = u"\\Shared\\p" + std::u16string(1, char16_t(u'0' + p)) + u"_" +
                              std::u16string(1, char16_t(u'a' + i)) + u".dat";
        if (!Put(name, "x", ce::FILE_ATTRIBUTE_HIDDEN)) ++failures;
      }
      ::_exit(failures);
    }
    pids.push_back(pid);
  }
  for (pid_t pid : pids) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  int hidden = 0;
  ce::WIN32_FIND_DATA fd;
  // The pattern leaves out seen.txt, which was made without the hidden bit.
  ce::HANDLE h = ce::FindFirstFile(u"\\Shared\\*.dat", &fd);
  ASSERT_TRUE(ce::IsValidHandle(h));
  do hidden += fd.dwFileAttributes == ce::FILE_ATTRIBUTE_HIDDEN;
  while (ce::FindNextFile(h, &fd));
  ce::FindClose(h);
  // 4 * 20 = 80; a lower count means that entries were lost.
  EXPECT_EQ(hidden, kProcesses * kEach);
}

TEST(Attributes, RomFilesStayAsTheImageMadeThem) {
  ce::test::TempTerminal term;
  // ROM bits come only from the side table written when the image is made.
  std::ofstream(term.Files() / "rom.dll") << "image";
  // The first field is hexadecimal: 2000 (ROM module) + 40 (in ROM) + 1 (read-only) = 2041.
  std::ofstream(term.Files() / ":attributes") << "2041 0 rom.dll\n";
  EXPECT_EQ(ce::GetFileAttributes(u"\\rom.dll"), ce::FILE_ATTRIBUTE_INROM | ce::FILE_ATTRIBUTE_ROMMODULE |
                                                     ce::FILE_ATTRIBUTE_READONLY);
  // Passing 0 clears the read-only bit but not the two ROM bits. The refusals below therefore come
  // from the ROM bits alone.
  ASSERT_TRUE(ce::SetFileAttributes(u"\\rom.dll", 0));
  EXPECT_EQ(ce::GetFileAttributes(u"\\rom.dll"), ce::FILE_ATTRIBUTE_INROM | ce::FILE_ATTRIBUTE_ROMMODULE);
  EXPECT_FAILS_WITH(ce::DeleteFile(u"\\rom.dll"), ce::ERROR_ACCESS_DENIED);
  EXPECT_FAILS_WITH(ce::MoveFile(u"\\rom.dll", u"\\x.dll"), ce::ERROR_ACCESS_DENIED);
  EXPECT_FALSE(Put(u"\\rom.dll", "x"));
  // The copy is an ordinary file: it gets the content but not the ROM bits, and can be changed
  // like any other.
  ASSERT_TRUE(ce::CopyFile(u"\\rom.dll", u"\\ram.dll", 1));
  EXPECT_EQ(ce::GetFileAttributes(u"\\ram.dll"), ce::FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(Get(u"\\ram.dll"), "image");
}

TEST(Delete, Refusals) {
  ce::test::TempTerminal term;
  ASSERT_TRUE(ce::CreateDirectory(u"\\D"));
  EXPECT_FAILS_WITH(ce::DeleteFile(u"\\missing.txt"), ce::ERROR_FILE_NOT_FOUND);
  // A missing folder on the way gives another error than a missing file in a folder that exists.
  EXPECT_FAILS_WITH(ce::DeleteFile(u"\\nofolder\\x.txt"), ce::ERROR_PATH_NOT_FOUND);
  EXPECT_FAILS_WITH(ce::DeleteFile(u"\\D"), ce::ERROR_ACCESS_DENIED);
  ASSERT_TRUE(Put(u"\\D\\f.txt", "x"));
  {
    // The handle shares both reading and writing, and the delete is still refused: any open at all
    // blocks it, which is the question OpenTable::AnyOpen answers. F.TXT and f.txt name the same
    // file here.
    ce::UniqueHandle h(ce::CreateFile(u"\\D\\f.txt", ce::GENERIC_READ, ce::FILE_SHARE_READ | ce::FILE_SHARE_WRITE,
                                      ce::OPEN_EXISTING, 0));
    EXPECT_FAILS_WITH(ce::DeleteFile(u"\\D\\F.TXT"), ce::ERROR_SHARING_VIOLATION);
  }
  EXPECT_TRUE(ce::DeleteFile(u"\\D\\F.TXT"));
  EXPECT_FALSE(std::filesystem::exists(term.Files() / "D" / "f.txt"));
}

TEST(Move, TargetsAndOpenFiles) {
  ce::test::TempTerminal term;
  ASSERT_TRUE(Put(u"\\a.txt", "A"));
  ASSERT_TRUE(Put(u"\\b.txt", "B"));
  // B.TXT is taken by b.txt, since names are compared without regard to case. Neither file may
  // change when the move is refused.
  EXPECT_FAILS_WITH(ce::MoveFile(u"\\a.txt", u"\\B.TXT"), ce::ERROR_ALREADY_EXISTS);
  EXPECT_EQ(Get(u"\\a.txt"), "A");
  EXPECT_EQ(Get(u"\\b.txt"), "B");
  EXPECT_FAILS_WITH(ce::MoveFile(u"\\none.txt", u"\\c.txt"), ce::ERROR_FILE_NOT_FOUND);
  EXPECT_FAILS_WITH(ce::MoveFile(u"\\a.txt", u"\\nofolder\\c.txt"), ce::ERROR_PATH_NOT_FOUND);

  // Only the case changes.
  ASSERT_TRUE(ce::MoveFile(u"\\a.txt", u"\\A.TXT"));
  EXPECT_TRUE(std::filesystem::exists(term.Files() / "A.TXT"));
  EXPECT_FALSE(std::filesystem::exists(term.Files() / "a.txt"));

  // A file in use moves (the move-aside of a running program's file), and its
  // open handle follows it; the old name is free for a new file.
  ce::UniqueHandle h(ce::CreateFile(u"\\A.TXT", ce::GENERIC_READ, ce::FILE_SHARE_READ, ce::OPEN_EXISTING, 0));
  ASSERT_TRUE(h);
  EXPECT_EQ(ce::CreateFile(u"\\A.TXT", ce::GENERIC_WRITE, 0, ce::CREATE_ALWAYS, 0), ce::InvalidHandle());
  EXPECT_EQ(ce::GetLastError(), ce::ERROR_SHARING_VIOLATION);
  ASSERT_TRUE(ce::MoveFile(u"\\A.TXT", u"\\A.#$%"));
  // The sharing check must not hold the old file's open against the new A.TXT. Open entries are
  // keyed by device and inode, not by name, so the entry stays with the moved file, whose deletion
  // is refused next.
  EXPECT_TRUE(Put(u"\\A.TXT", "new"));
  EXPECT_FAILS_WITH(ce::DeleteFile(u"\\A.#$%"), ce::ERROR_SHARING_VIOLATION);
  char c = 0;
  ce::DWORD n = 0;
  ASSERT_TRUE(ce::ReadFile(h.get(), &c, 1, &n));
  EXPECT_EQ(c, 'A');
  // The delete below succeeds only once the last handle to the moved file is closed.
  h.reset();
  EXPECT_TRUE(ce::DeleteFile(u"\\A.#$%"));

  // Folders move with their contents, but never into themselves.
  ASSERT_TRUE(ce::CreateDirectory(u"\\F"));
  ASSERT_TRUE(ce::CreateDirectory(u"\\F\\G"));
  ASSERT_TRUE(Put(u"\\F\\G\\x.txt", "x"));
  // The target lies two levels below the source, so a check of the direct parent alone would miss
  // it.
  EXPECT_FAILS_WITH(ce::MoveFile(u"\\F", u"\\F\\G\\F2"), ce::ERROR_ACCESS_DENIED);
  ASSERT_TRUE(ce::MoveFile(u"\\F", u"\\H"));
  EXPECT_EQ(Get(u"\\H\\G\\x.txt"), "x");
  EXPECT_FAILS_WITH(ce::MoveFile(u"\\H", u"\\"), ce::ERROR_ALREADY_EXISTS);
}

// Covers copying to a taken name with and without permission to replace it, and then the refusals:
// a read-only target, a target or source in use, a copy onto itself, folders and missing paths.
TEST(Copy, FailIfExistsAndReplacing) {
  ce::test::TempTerminal term;
  ASSERT_TRUE(Put(u"\\src.txt", "source data"));
  ASSERT_TRUE(Put(u"\\dst.txt", "old"));
  EXPECT_FAILS_WITH(ce::CopyFile(u"\\src.txt", u"\\DST.txt", 1), ce::ERROR_FILE_EXISTS);
  EXPECT_EQ(Get(u"\\dst.txt"), "old");
  ASSERT_TRUE(ce::CopyFile(u"\\src.txt", u"\\DST.txt", 0));
  EXPECT_EQ(Get(u"\\dst.txt"), "source data");
  EXPECT_TRUE(std::filesystem::exists(term.Files() / "dst.txt"));  // the existing name's case stays
  // Counts everything in the host folder, so a working file left by the copy would make it more
  // than src.txt and dst.txt.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(term.Files()), {}), 2);  // no leftovers

  // The copy keeps the source's last-write time.
  ce::WIN32_FIND_DATA a, b;
  ce::UniqueHandle fa(ce::FindFirstFile(u"\\src.txt", &a)), fb(ce::FindFirstFile(u"\\dst.txt", &b));
  EXPECT_EQ(ce::FileTimeValue(a.ftLastWriteTime), ce::FileTimeValue(b.ftLastWriteTime));

  ASSERT_TRUE(ce::SetFileAttributes(u"\\dst.txt", ce::FILE_ATTRIBUTE_READONLY));
  EXPECT_FAILS_WITH(ce::CopyFile(u"\\src.txt", u"\\dst.txt", 0), ce::ERROR_ACCESS_DENIED);
  ASSERT_TRUE(ce::SetFileAttributes(u"\\dst.txt", 0));
  {
    // Although this handle shares everything, the target is not replaced while it is open.
    ce::UniqueHandle open(ce::CreateFile(u"\\dst.txt", ce::GENERIC_READ, ce::FILE_SHARE_READ | ce::FILE_SHARE_WRITE,
                                         ce::OPEN_EXISTING, 0));
    EXPECT_FAILS_WITH(ce::CopyFile(u"\\src.txt", u"\\dst.txt", 0), ce::ERROR_SHARING_VIOLATION);
  }
  {
    // For the source it is the share mode that counts: this handle shares nothing, so the copy
    // cannot open the file for reading.
    ce::UniqueHandle locked(ce::CreateFile(u"\\src.txt", ce::GENERIC_WRITE, 0, ce::OPEN_EXISTING, 0));
    EXPECT_FAILS_WITH(ce::CopyFile(u"\\src.txt", u"\\third.txt", 0), ce::ERROR_SHARING_VIOLATION);
  }
  EXPECT_FAILS_WITH(ce::CopyFile(u"\\src.txt", u"\\src.txt", 0), ce::ERROR_SHARING_VIOLATION);
  EXPECT_FAILS_WITH(ce::CopyFile(u"\\none.txt", u"\\x.txt", 0), ce::ERROR_FILE_NOT_FOUND);
  ASSERT_TRUE(ce::CreateDirectory(u"\\dir"));
  EXPECT_FAILS_WITH(ce::CopyFile(u"\\dir", u"\\x.txt", 0), ce::ERROR_ACCESS_DENIED);
  EXPECT_FAILS_WITH(ce::CopyFile(u"\\src.txt", u"\\dir", 0), ce::ERROR_ACCESS_DENIED);
  EXPECT_FAILS_WITH(ce::CopyFile(u"\\src.txt", u"\\nofolder\\x.txt", 0), ce::ERROR_PATH_NOT_FOUND);
}

// A copy killed half-way leaves its hidden working file ":copy-PID-N" beside
// the target; the next look at that folder by any process removes it, and
// leaves the working file of a copy whose process still runs.
TEST(Copy, WhatAKilledCopyLeftGoesAtTheNextLookAtItsFolder) {
  ce::test::TempTerminal term;
  ASSERT_TRUE(ce::CreateDirectory(u"\\Data"));
  ASSERT_TRUE(Put(u"\\Data\\kept.txt", "x"));
  const pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  // Waiting is needed as well as the exit: until its parent has waited for it, an ended child
  // remains as a zombie and its pid still exists.
  ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
  const auto folder = term.Files() / "Data";
  const std::string left = ":copy-" + std::to_string(ended) + "-0";
  // Uses the pid of this test, which is certainly running, for the copy that must be left alone.
  const std::string running = ":copy-" + std::to_string(::getpid()) + "-99";
  std::ofstream(folder / left) << "half a copy";
  std::ofstream(folder / running) << "a copy under way";

  ce::WIN32_FIND_DATA data;
  // This search is the look at the folder that removes the abandoned file, so the host is checked
  // only after it.
  ce::UniqueHandle find(ce::FindFirstFile(u"\\Data\\*", &data));
  ASSERT_TRUE(find);
  EXPECT_EQ(data.cFileName, u"kept.txt");
  EXPECT_FALSE(ce::FindNextFile(find.get(), &data)) << "working files are never shown";
  EXPECT_FALSE(std::filesystem::exists(folder / left));
  EXPECT_TRUE(std::filesystem::exists(folder / running));
}

TEST(Folders, CreateAndRemove) {
  ce::test::TempTerminal term;
  // A trailing backslash is accepted, and the folder is the same as \TEMP in the next line.
  ASSERT_TRUE(ce::CreateDirectory(u"\\Temp\\"));
  EXPECT_FAILS_WITH(ce::CreateDirectory(u"\\TEMP"), ce::ERROR_ALREADY_EXISTS);
  // Hidden on purpose: a file that is not normally shown still keeps its folder from being
  // removed.
  ASSERT_TRUE(Put(u"\\Temp\\f.txt", "x", ce::FILE_ATTRIBUTE_HIDDEN));
  EXPECT_FAILS_WITH(ce::RemoveDirectory(u"\\Temp"), ce::ERROR_DIR_NOT_EMPTY);
  EXPECT_FAILS_WITH(ce::RemoveDirectory(u"\\Temp\\f.txt"), ce::ERROR_DIRECTORY);
  EXPECT_FAILS_WITH(ce::RemoveDirectory(u"\\Gone"), ce::ERROR_FILE_NOT_FOUND);
  EXPECT_FAILS_WITH(ce::RemoveDirectory(u"\\"), ce::ERROR_ACCESS_DENIED);
  ASSERT_TRUE(ce::DeleteFile(u"\\Temp\\f.txt"));
  // The folder is empty by now, so the refusal below can only come from its read-only bit.
  ASSERT_TRUE(ce::SetFileAttributes(u"\\Temp", ce::FILE_ATTRIBUTE_READONLY));
  EXPECT_FAILS_WITH(ce::RemoveDirectory(u"\\Temp"), ce::ERROR_ACCESS_DENIED);
  ASSERT_TRUE(ce::SetFileAttributes(u"\\Temp", 0));
  EXPECT_TRUE(ce::RemoveDirectory(u"\\temp"));
  EXPECT_FALSE(std::filesystem::exists(term.Files() / "Temp"));
  // The attributes of \Temp were kept in the table of the root. With no entry left to hold, the
  // table file itself must be gone.
  EXPECT_FALSE(std::filesystem::exists(term.Files() / ":attributes"));
}

}  // namespace

namespace {

// MoveFileOver: the new file takes the name in one step, with its own
// attributes; what may not be replaced stays as it was.
TEST(MoveFileOver, ReplacesInOneStepOrLeavesBothAsTheyWere) {
  ce::test::TempTerminal term;
  ASSERT_TRUE(ce::CreateDirectory(u"\\D"));
  // One row: the target and how it stands before the call, the name under which a replaced target
  // is kept (empty for none), and the expected error.
  struct Case {
    const char* what;
    const char16_t* target;
    std::optional<ce::DWORD> target_attributes;  // nothing: no target
    bool held_open;
    const char16_t* aside;
    ce::DWORD error;  // 0: replaced
  };
  const Case cases[] = {
      {"no target", u"\\D\\new.txt", std::nullopt, false, u"", 0},
      {"a target", u"\\D\\t.txt", ce::FILE_ATTRIBUTE_HIDDEN, false, u"", 0},
      {"another case of the target's name", u"\\D\\T.TXT", ce::FILE_ATTRIBUTE_NORMAL, false, u"", 0},
      {"a read-only target", u"\\D\\t.txt", ce::FILE_ATTRIBUTE_READONLY, false, u"", ce::ERROR_ACCESS_DENIED},
      {"a target in use", u"\\D\\t.txt", ce::FILE_ATTRIBUTE_NORMAL, true, u"", ce::ERROR_SHARING_VIOLATION},
      {"a target in use kept aside", u"\\D\\t.txt", ce::FILE_ATTRIBUTE_ARCHIVE, true, u"\\D\\t.#$%", 0},
      {"an aside name that is taken", u"\\D\\t.txt", ce::FILE_ATTRIBUTE_NORMAL, true, u"\\D\\taken", ce::ERROR_ALREADY_EXISTS},
      {"a folder as target", u"\\D\\Sub", std::nullopt, false, u"", ce::ERROR_ACCESS_DENIED},
  };
  ASSERT_TRUE(Put(u"\\D\\taken", "taken"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The system attribute is one that no target has, so finding it on the target afterwards shows
    // that the attributes came along with the new file.
    ASSERT_TRUE(Put(u"\\D\\work", "new content", ce::FILE_ATTRIBUTE_SYSTEM));
    if (c.target_attributes) {
      // Written as t.txt even in the row whose target is T.TXT, so that the call meets the
      // existing name in another case.
      ASSERT_TRUE(Put(u"\\D\\t.txt", "old content", *c.target_attributes));
    }
    if (std::u16string_view(c.target) == u"\\D\\Sub") {
      ASSERT_TRUE(ce::CreateDirectory(c.target));
    }
    ce::UniqueHandle holder;
    if (c.held_open) {
      // Holding the target open makes replacing it a sharing violation, unless the row names a
      // free aside to move it to.
      holder.reset(ce::CreateFile(u"\\D\\t.txt", ce::GENERIC_READ, ce::FILE_SHARE_READ, ce::OPEN_EXISTING, 0));
    }

    // Cleared so that the error read after a refusal is known to come from this call and not from
    // the setup.
    ce::SetLastError(0);
    const bool moved = ce::MoveFileOver(u"\\D\\work", c.target, c.aside) != 0;
    EXPECT_EQ(moved, c.error == 0);
    if (c.error == 0) {
      EXPECT_EQ(Get(c.target), "new content");
      EXPECT_EQ(ce::GetFileAttributes(c.target), ce::FILE_ATTRIBUTE_SYSTEM);
      EXPECT_EQ(ce::GetFileAttributes(u"\\D\\work"), ce::INVALID_FILE_ATTRIBUTES);
      // The old file must arrive under the aside name with its content and its own archive
      // attribute, not those of the new file.
      if (*c.aside) {
        EXPECT_EQ(Get(c.aside), "old content");
        EXPECT_EQ(ce::GetFileAttributes(c.aside), ce::FILE_ATTRIBUTE_ARCHIVE);
        EXPECT_FAILS_WITH(ce::DeleteFile(c.aside), ce::ERROR_SHARING_VIOLATION);  // its opens followed it
      }
    } else {
      // Read before Get, which may set a last error of its own. A refusal must leave the working
      // file in place, also when only the aside name was at fault.
      EXPECT_EQ(ce::GetLastError(), c.error);
      EXPECT_EQ(Get(u"\\D\\work"), "new content");
      if (c.target_attributes) {
        EXPECT_EQ(Get(c.target), "old content");
      }
    }
    // Closed before the clean-up, because DeleteFile refuses a file that is open.
    holder.reset();
    for (const char16_t* f : {u"\\D\\work", u"\\D\\t.txt", u"\\D\\new.txt", u"\\D\\t.#$%"}) {
      // The row with the read-only target leaves a file that could not be deleted otherwise.
      // Results are ignored, as each row leaves only some of these names.
      ce::SetFileAttributes(f, 0);
      ce::DeleteFile(f);
    }
    ce::RemoveDirectory(u"\\D\\Sub");
  }
  // One entry per name: a new case of a name replaces the file of that name.
  std::vector<std::u16string> names;
  ce::WIN32_FIND_DATA data{};
  ce::HANDLE find = ce::FindFirstFile(u"\\D\\*", &data);
  ASSERT_TRUE(ce::IsValidHandle(find));
  do names.push_back(data.cFileName);
  while (ce::FindNextFile(find, &data));
  ce::FindClose(find);
  // Had T.TXT been created beside t.txt, the clean-up would have removed only one of the two and
  // the other would be listed here.
  EXPECT_EQ(names, std::vector<std::u16string>{u"taken"});
  EXPECT_FAILS_WITH(ce::MoveFileOver(u"\\D\\none", u"\\D\\taken"), ce::ERROR_FILE_NOT_FOUND);
}

}  // namespace
