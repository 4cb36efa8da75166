// Share modes within a process and across the terminal's processes.
#include <gtest/gtest.h>

#include "ce/file.h"
#include "ce/testing/temp_terminal.h"
#include "child_process.h"
#include "file_test_util.h"

namespace {

using filetest::Child;
using filetest::Get;
using filetest::Put;

constexpr ce::DWORD R = ce::GENERIC_READ;
constexpr ce::DWORD W = ce::GENERIC_WRITE;
constexpr ce::DWORD SR = ce::FILE_SHARE_READ;
constexpr ce::DWORD SW = ce::FILE_SHARE_WRITE;

// Two opens of one file, the first still held when the second is tried. Each side's access must be
// allowed by the other side's share mode.
struct ShareCase {
  ce::DWORD first_access, first_share, second_access, second_share;
  bool second_opens;
};

TEST(Share, ModesTable) {
  // The rule works both ways. In {W, SR, R, SR} the first open lets others read, but the second
  // does not share writing, which the first already has, so it is refused. With SR | SW as the
  // second share it opens.
  const ShareCase cases[] = {
      {R, SR, R, SR, true},       {R, SR, R, 0, false},      {R, SR, W, SR, false},
      {R, SR | SW, W, SR, true},  {W, SR, R, SR | SW, true}, {W, SR, R, SR, false},
      {W, 0, R, SR | SW, false},  {R | W, SR | SW, R | W, SR | SW, true},
      {0, 0, R | W, 0, true},  // an open for neither reading nor writing clashes with nothing
      {R, SR, 0, 0, true},
  };
  ce::test::TempTerminal term;
  ASSERT_TRUE(Put(u"\\s.txt", "x"));
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(&c - cases));
    // Both handles live for one round only, so no open is left to clash with the next case.
    ce::UniqueHandle first(ce::CreateFile(u"\\s.txt", c.first_access, c.first_share, ce::OPEN_EXISTING, 0));
    ASSERT_TRUE(first);
    ce::SetLastError(0);
    // Asked for in another case, since share modes belong to the file and not to the spelling of
    // its name.
    ce::UniqueHandle second(ce::CreateFile(u"\\S.TXT", c.second_access, c.second_share, ce::OPEN_EXISTING, 0));
    EXPECT_EQ(static_cast<bool>(second), c.second_opens);
    if (!c.second_opens) {
      EXPECT_EQ(ce::GetLastError(), ce::ERROR_SHARING_VIOLATION);
    }
  }
}

TEST(Share, FileHeldByOneProcessIsRefusedToAnother) {
  ce::test::TempTerminal term;
  ASSERT_TRUE(Put(u"\\Windows.dat", "held"));
  ce::UniqueHandle held(ce::CreateFile(u"\\Windows.dat", R, SR, ce::OPEN_EXISTING, 0));
  ASSERT_TRUE(held);
  Child child([](Child&) {
    int failures = 0;
    // Writing clashes with the parent's share mode; reading does not.
    ce::HANDLE w = ce::CreateFile(u"\\WINDOWS.DAT", W, SR, ce::OPEN_EXISTING, 0);
    // The child's own share mode allows the parent's reading, so the refusal can only come from
    // the parent not sharing writes.
    if (w != ce::InvalidHandle() || ce::GetLastError() != ce::ERROR_SHARING_VIOLATION) ++failures;
    ce::HANDLE r = ce::CreateFile(u"\\WINDOWS.DAT", R, SR, ce::OPEN_EXISTING, 0);
    if (!ce::IsValidHandle(r)) ++failures;
    // Closed before the delete is tried, so that the delete clashes with the parent's open and not
    // with this one.
    ce::CloseHandle(r);
    // Deleting a file open anywhere fails; moving it does not.
    if (ce::DeleteFile(u"\\Windows.dat") || ce::GetLastError() != ce::ERROR_SHARING_VIOLATION) ++failures;
    if (!ce::MoveFile(u"\\Windows.dat", u"\\Windows.#$%")) ++failures;
    return failures;
  });
  EXPECT_EQ(child.Wait(), 0);
  // The parent's handle followed the file.
  EXPECT_EQ(ce::GetFileAttributes(u"\\Windows.dat"), ce::INVALID_FILE_ATTRIBUTES);
  char buf[8];
  ce::DWORD n = 0;
  ASSERT_TRUE(ce::ReadFile(held.get(), buf, sizeof(buf), &n));
  EXPECT_EQ(std::string(buf, n), "held");
}

// The child opens the file without sharing, reports it and waits. Once killed it has never closed
// its handle, yet its open must no longer count against the parent's read and delete.
TEST(Share, OpensOfAKilledProcessAreSwept) {
  ce::test::TempTerminal term;
  ASSERT_TRUE(Put(u"\\log.txt", "x"));
  Child child([](Child& self) {
    ce::HANDLE h = ce::CreateFile(u"\\log.txt", W, 0, ce::OPEN_EXISTING, 0);
    self.Tell(ce::IsValidHandle(h) ? 'y' : 'n');
    self.Hear();  // until killed
    return 0;
  });
  ASSERT_EQ(child.Listen(), 'y');
  EXPECT_EQ(Get(u"\\log.txt"), "<error 32>");
  EXPECT_FAILS_WITH(ce::DeleteFile(u"\\log.txt"), ce::ERROR_SHARING_VIOLATION);
  child.Kill();
  EXPECT_EQ(Get(u"\\log.txt"), "x");
  EXPECT_TRUE(ce::DeleteFile(u"\\log.txt"));
}

// An open belongs to the process that made it: closing the inherited handle in the child must not
// release the parent's hold. The delete is therefore refused until the parent closes the handle
// itself.
TEST(Share, ClosingInTheChildLeavesTheParentsOpens) {
  ce::test::TempTerminal term;
  ASSERT_TRUE(Put(u"\\p.txt", "x"));
  ce::HANDLE h = ce::CreateFile(u"\\p.txt", W, 0, ce::OPEN_EXISTING, 0);
  ASSERT_TRUE(ce::IsValidHandle(h));
  Child child([h](Child&) {
    ce::CloseHandle(h);  // the child's copy of the parent's object
    return 0;
  });
  // Waiting first makes sure the child's close has happened before the delete is tried.
  EXPECT_EQ(child.Wait(), 0);
  EXPECT_FAILS_WITH(ce::DeleteFile(u"\\p.txt"), ce::ERROR_SHARING_VIOLATION);
  ce::CloseHandle(h);
  EXPECT_TRUE(ce::DeleteFile(u"\\p.txt"));
}

}  // namespace
