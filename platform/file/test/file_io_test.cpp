// CreateFile dispositions, reading, writing, seeking, sizes and times.
#include <gtest/gtest.h>

#include <filesystem>

#include "ce/clock.h"
#include "ce/file.h"
#include "ce/testing/system_time.h"
#include "ce/testing/temp_terminal.h"
#include "file_test_util.h"

namespace {

using ce::test::MakeSystemTime;

using filetest::Get;
using filetest::Put;

// One row of the table below: whether \f.txt exists before the open, and what the call and the
// file must show afterwards. The content is checked after refused opens too, since those must
// leave it alone.
struct DispositionCase {
  ce::DWORD disposition;
  bool exists;
  bool opens;            // else the error below
  ce::DWORD last_error;  // on success: 0 or 183; on failure: the error
  const char* content_after;  // the file's content afterwards ("-" when there is none)
};

// Runs each row against the same name on one terminal. The dispositions 0 and 6 lie just outside
// the valid 1 to 5 and must be refused without creating or emptying the file.
TEST(CreateFile, DispositionsTable) {
  const DispositionCase cases[] = {
      {ce::CREATE_NEW, false, true, 0, ""},
      {ce::CREATE_NEW, true, false, ce::ERROR_FILE_EXISTS, "old"},
      {ce::CREATE_ALWAYS, false, true, 0, ""},
      {ce::CREATE_ALWAYS, true, true, ce::ERROR_ALREADY_EXISTS, ""},
      {ce::OPEN_EXISTING, false, false, ce::ERROR_FILE_NOT_FOUND, "-"},
      {ce::OPEN_EXISTING, true, true, 0, "old"},
      {ce::OPEN_ALWAYS, false, true, 0, ""},
      {ce::OPEN_ALWAYS, true, true, ce::ERROR_ALREADY_EXISTS, "old"},
      {ce::TRUNCATE_EXISTING, false, false, ce::ERROR_FILE_NOT_FOUND, "-"},
      {ce::TRUNCATE_EXISTING, true, true, 0, ""},
      {0, true, false, ce::ERROR_INVALID_PARAMETER, "old"},
      {6, false, false, ce::ERROR_INVALID_PARAMETER, "-"},
  };
  ce::test::TempTerminal term;
  for (const auto& c : cases) {
    SCOPED_TRACE("disposition " + std::to_string(c.disposition) + (c.exists ? " existing" : " missing"));
    // The result is ignored because there may be nothing to delete; it only keeps a row from
    // inheriting the file of the row before.
    ce::DeleteFile(u"\\f.txt");
    if (c.exists) {
      ASSERT_TRUE(Put(u"\\f.txt", "old"));
    }
    // No row expects this value, so the rows that want 0 prove that a successful CreateFile clears
    // the last error and does not just leave it as it was.
    ce::SetLastError(12345);
    ce::HANDLE h = ce::CreateFile(u"\\f.txt", ce::GENERIC_READ | ce::GENERIC_WRITE, 0, c.disposition, 0);
    // Read first, before the handle checks, CloseHandle or Get can set another last error.
    EXPECT_EQ(ce::GetLastError(), c.last_error);
    EXPECT_EQ(ce::IsValidHandle(h), c.opens);
    // Must come before Get: the handle was opened with share 0, so a second open for reading would
    // clash with it. For a missing file Get yields the text "<error 2>", 2 being
    // ERROR_FILE_NOT_FOUND.
    if (ce::IsValidHandle(h)) ce::CloseHandle(h);
    EXPECT_EQ(Get(u"\\f.txt"), std::string(c.content_after) == "-" ? "<error 2>" : c.content_after);
  }
  // Counted after all rows, so that a refused open that left a handle behind would show as well.
  EXPECT_EQ(ce::OpenHandleCount(), 0u);
}

TEST(CreateFile, ReadOnlyFilesAndFoldersRefuseWriting) {
  ce::test::TempTerminal term;
  ASSERT_TRUE(Put(u"\\ro.txt", "keep", ce::FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(ce::GetFileAttributes(u"\\ro.txt"), ce::FILE_ATTRIBUTE_READONLY);
  // CREATE_NEW is left out: as the table above shows, it fails on an existing file with an error
  // of its own, ERROR_FILE_EXISTS.
  for (ce::DWORD disposition : {ce::OPEN_EXISTING, ce::OPEN_ALWAYS, ce::CREATE_ALWAYS, ce::TRUNCATE_EXISTING}) {
    ce::SetLastError(0);
    EXPECT_EQ(ce::CreateFile(u"\\ro.txt", ce::GENERIC_WRITE, 0, disposition, 0), ce::InvalidHandle());
    EXPECT_EQ(ce::GetLastError(), ce::ERROR_ACCESS_DENIED);
  }
  EXPECT_EQ(Get(u"\\ro.txt"), "keep");  // reading is fine
  EXPECT_FAILS_WITH(ce::DeleteFile(u"\\ro.txt"), ce::ERROR_ACCESS_DENIED);
  // Taking the read-only bit away is enough to make the same file writable and deletable again.
  ASSERT_TRUE(ce::SetFileAttributes(u"\\ro.txt", ce::FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(Put(u"\\ro.txt", "changed"));
  EXPECT_TRUE(ce::DeleteFile(u"\\ro.txt"));

  ASSERT_TRUE(ce::CreateDirectory(u"\\dir"));
  EXPECT_EQ(ce::CreateFile(u"\\dir", ce::GENERIC_READ, 0, ce::OPEN_EXISTING, 0), ce::InvalidHandle());
  EXPECT_EQ(ce::GetLastError(), ce::ERROR_ACCESS_DENIED);
  EXPECT_EQ(ce::CreateFile(u"\\", ce::GENERIC_READ, 0, ce::OPEN_EXISTING, 0), ce::InvalidHandle());
  EXPECT_EQ(ce::GetLastError(), ce::ERROR_ACCESS_DENIED);

  // A handle opened for reading does not write, and the other way round.
  ASSERT_TRUE(Put(u"\\rw.txt", "abc"));
  // Each handle must share what the other one does: r shares writing so that w can open, and w
  // shares reading because r is already there. Without either, the rule of Clash in open_table.cpp
  // finds a conflict.
  ce::UniqueHandle r(ce::CreateFile(u"\\rw.txt", ce::GENERIC_READ, ce::FILE_SHARE_READ | ce::FILE_SHARE_WRITE,
                                    ce::OPEN_EXISTING, 0));
  ce::UniqueHandle w(ce::CreateFile(u"\\rw.txt", ce::GENERIC_WRITE, ce::FILE_SHARE_READ | ce::FILE_SHARE_WRITE,
                                    ce::OPEN_EXISTING, 0));
  char buf[4];
  // Starts at 99 so that the 0 below shows the refused write resetting the count.
  ce::DWORD n = 99;
  EXPECT_FAILS_WITH(ce::WriteFile(r.get(), "x", 1, &n), ce::ERROR_ACCESS_DENIED);
  EXPECT_EQ(n, 0u);
  EXPECT_FAILS_WITH(ce::ReadFile(w.get(), buf, 1, &n), ce::ERROR_ACCESS_DENIED);
  EXPECT_FAILS_WITH(ce::SetEndOfFile(r.get()), ce::ERROR_ACCESS_DENIED);
}

TEST(FileIo, ShortReadsSeekSizeAndEnd) {
  ce::test::TempTerminal term;
  ce::UniqueHandle h(ce::CreateFile(u"\\data.bin", ce::GENERIC_READ | ce::GENERIC_WRITE, 0, ce::CREATE_NEW, 0));
  ASSERT_TRUE(h);
  ce::DWORD n = 0;
  ASSERT_TRUE(ce::WriteFile(h.get(), "0123456789", 10, &n));
  EXPECT_EQ(n, 10u);
  EXPECT_EQ(ce::GetFileSize(h.get(), nullptr), 10u);

  // 10 - 4 = 6, which leaves four bytes for a buffer of sixteen.
  EXPECT_EQ(ce::SetFilePointer(h.get(), -4, nullptr, ce::FILE_END), 6u);
  char buf[16] = {};
  ASSERT_TRUE(ce::ReadFile(h.get(), buf, sizeof(buf), &n));
  EXPECT_EQ(n, 4u);  // a short read at the end
  EXPECT_EQ(std::string(buf, n), "6789");
  ASSERT_TRUE(ce::ReadFile(h.get(), buf, sizeof(buf), &n));
  EXPECT_EQ(n, 0u);  // at the end: TRUE and nothing

  EXPECT_EQ(ce::SetFilePointer(h.get(), 2, nullptr, ce::FILE_BEGIN), 2u);
  // 2 + 3 = 5. SetEndOfFile cuts at the current position, so 5 becomes the size too.
  EXPECT_EQ(ce::SetFilePointer(h.get(), 3, nullptr, ce::FILE_CURRENT), 5u);
  ASSERT_TRUE(ce::SetEndOfFile(h.get()));
  EXPECT_EQ(ce::GetFileSize(h.get(), nullptr), 5u);
  // 5 - 6 = -1 would lie before the start of the file, so the seek is refused.
  EXPECT_EQ(ce::SetFilePointer(h.get(), -6, nullptr, ce::FILE_CURRENT), ce::INVALID_SET_FILE_POINTER);
  EXPECT_EQ(ce::GetLastError(), ce::ERROR_NEGATIVE_SEEK);
  EXPECT_EQ(ce::SetFilePointer(h.get(), 0, nullptr, ce::FILE_CURRENT), 5u);  // unmoved
  EXPECT_EQ(ce::SetFilePointer(h.get(), 0, nullptr, 7), ce::INVALID_SET_FILE_POINTER);
  EXPECT_EQ(ce::GetLastError(), ce::ERROR_INVALID_PARAMETER);

  // Beyond 4 GB: a sparse file.
  ce::LONG high = 1;
  EXPECT_EQ(ce::SetFilePointer(h.get(), 16, &high, ce::FILE_BEGIN), 16u);
  EXPECT_EQ(high, 1);
  // One byte written at 2^32 + 16 makes the size 2^32 + 17, which GetFileSize splits into high 1
  // and low 17.
  ASSERT_TRUE(ce::WriteFile(h.get(), "x", 1, &n));
  ce::DWORD size_high = 0;
  EXPECT_EQ(ce::GetFileSize(h.get(), &size_high), 17u);
  EXPECT_EQ(size_high, 1u);
  EXPECT_EQ(ce::SetFilePointer(h.get(), 0, nullptr, ce::FILE_END), ce::INVALID_SET_FILE_POINTER);
  EXPECT_EQ(ce::GetLastError(), ce::ERROR_INVALID_PARAMETER);  // does not fit without a high word
  high = -2;  // -(2^32 + 17) from the end: back to 0
  // Both words form one signed 64-bit distance: -2 * 2^32 plus the low word -17 read as unsigned,
  // 2^32 - 17, makes -(2^32 + 17).
  EXPECT_EQ(ce::SetFilePointer(h.get(), -17, &high, ce::FILE_END), 0u);
  EXPECT_EQ(high, 0);

  // GetFileSize reports failure as 0xFFFFFFFF and not as FALSE, so the comparison turns that value
  // into a false result for the macro.
  EXPECT_FAILS_WITH(ce::GetFileSize(ce::InvalidHandle(), nullptr) != 0xFFFFFFFF, ce::ERROR_INVALID_HANDLE);
  EXPECT_TRUE(ce::FlushFileBuffers(h.get()));
}


TEST(FileTimes, StoredInUtcAndShownInTheTerminalsZone) {
  ce::test::TempTerminal term;
  term.SetConf("tz_bias", "-540");  // UTC+9
  ASSERT_TRUE(Put(u"\\t.txt", "x"));
  // As a file-transfer peer sets a date: local 2004-07-15 14:31:58.
  ce::SYSTEMTIME local = MakeSystemTime(2004, 7, 15, 14, 31, 58);
  ce::FILETIME lft, utc;
  ASSERT_TRUE(ce::SystemTimeToFileTime(&local, &lft));
  // The bias is UTC minus local time in minutes: 14:31:58 - 540 minutes = 05:31:58 UTC.
  ASSERT_TRUE(ce::LocalFileTimeToFileTime(&lft, &utc));
  {
    // Lives in its own scope because it shares nothing: it has to be closed before the file is
    // opened again below.
    ce::UniqueHandle h(ce::CreateFile(u"\\t.txt", ce::GENERIC_READ | ce::GENERIC_WRITE, 0, ce::OPEN_EXISTING, 0));
    ASSERT_TRUE(ce::SetFileTime(h.get(), &utc, &utc, &utc));
  }
  // The host keeps UTC: 05:31:58Z.
  auto host_time = std::filesystem::last_write_time(term.Files() / "t.txt");
  auto secs = std::chrono::duration_cast<std::chrono::seconds>(
                  std::chrono::file_clock::to_sys(host_time).time_since_epoch())
                  .count();
  // The start of 2004 is 1072915200; 196 days and 19918 seconds (05:31:58) later is this value.
  EXPECT_EQ(secs, 1089869518);

  ce::WIN32_FIND_DATA fd;
  ce::UniqueHandle find(ce::FindFirstFile(u"\\t.txt", &fd));
  ASSERT_TRUE(find);
  EXPECT_EQ(ce::FileTimeValue(fd.ftLastWriteTime), ce::FileTimeValue(utc));
  EXPECT_EQ(ce::FileTimeValue(fd.ftCreationTime), ce::FileTimeValue(utc));
  ce::FILETIME back_local;
  ASSERT_TRUE(ce::FileTimeToLocalFileTime(&fd.ftLastWriteTime, &back_local));
  ce::SYSTEMTIME shown;
  ASSERT_TRUE(ce::FileTimeToSystemTime(&back_local, &shown));
  EXPECT_EQ(shown.wHour, 14);
  EXPECT_EQ(shown.wMinute, 31);
  EXPECT_EQ(shown.wSecond, 58);
  EXPECT_EQ(shown.wDay, 15);

  ce::UniqueHandle h(ce::CreateFile(u"\\t.txt", ce::GENERIC_READ, 0, ce::OPEN_EXISTING, 0));
  ce::FILETIME c, a, w;
  ASSERT_TRUE(ce::GetFileTime(h.get(), &c, &a, &w));
  EXPECT_EQ(ce::FileTimeValue(c), ce::FileTimeValue(utc));
  EXPECT_EQ(ce::FileTimeValue(w), ce::FileTimeValue(utc));
  // This handle was opened for reading only, and setting times needs write access.
  EXPECT_FAILS_WITH(ce::SetFileTime(h.get(), nullptr, nullptr, &utc), ce::ERROR_ACCESS_DENIED);
}

TEST(FileTimes, WrittenFilesTakeTheTerminalsClock) {
  ce::test::TempTerminal term;
  ce::SYSTEMTIME then = MakeSystemTime(2003, 1, 2, 3, 4, 5);
  // Set before the file is made, since both its creation and its last write have to carry this
  // date.
  ASSERT_TRUE(ce::SetSystemTime(&then));
  ASSERT_TRUE(Put(u"\\new.txt", "data"));
  ce::WIN32_FIND_DATA fd;
  ce::UniqueHandle find(ce::FindFirstFile(u"\\new.txt", &fd));
  ASSERT_TRUE(find);
  ce::SYSTEMTIME st;
  ASSERT_TRUE(ce::FileTimeToSystemTime(&fd.ftLastWriteTime, &st));
  // Only year and month are compared, so seconds that pass between setting the clock and writing
  // do not matter.
  EXPECT_EQ(st.wYear, 2003);
  EXPECT_EQ(st.wMonth, 1);
  ASSERT_TRUE(ce::FileTimeToSystemTime(&fd.ftCreationTime, &st));
  EXPECT_EQ(st.wYear, 2003);
}

}  // namespace
