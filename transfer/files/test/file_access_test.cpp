/*
 * Runs the file layer's calls on paths in a scratch terminal and checks both their 0 or -1 results
 * and the error that LastError then gives. The fixture's Make and Read go through the same layer,
 * so a test that writes and reads back also exercises create, write, open, read and close. Where a
 * file must be held open or its raw time seen, the tests call the platform directly. Most weight
 * lies on what happens to an old file when its name is written again: replaced, moved aside under
 * the extension #$%, or left alone.
 */
#include "kirp/file_access.h"

#include <gtest/gtest.h>

#include <string>

#include "ce/last_error.h"
#include "kirp/dos_time.h"
#include "kirp/scratch_terminal.h"

namespace kirp {
namespace {

// Each test gets its own terminal_, so files and settings made in one test are not meant to be
// seen by another. The helpers take Shift-JIS paths as the layer does.
class FileAccessTest : public ::testing::Test {
 protected:
  // Writes a file with `text` through the layer.
  void Make(const std::string& path, const std::string& text) {
    ce::HANDLE h = nullptr;
    // ASSERT_EQ in a helper leaves only the helper: after a failed Make the test body still runs
    // on.
    ASSERT_EQ(CreateForWrite(path, ce::FILE_ATTRIBUTE_NORMAL, &h), 0) << path << " error " << LastError();
    ce::DWORD written = 0;
    ASSERT_EQ(WriteBytes(h, text.data(), static_cast<ce::DWORD>(text.size()), &written), 0);
    ASSERT_EQ(CloseFile(h), 0);
  }
  // Gives back at most the first 4096 bytes, cut to the count really read. A file that cannot be
  // opened, for whatever reason, reads as "<missing>", so a comparison fails with a clear text.
  std::string Read(const std::string& path) {
    ce::HANDLE h = nullptr;
    if (OpenExisting(path, ce::GENERIC_READ, &h) != 0) return "<missing>";
    std::string text(4096, '\0');
    ce::DWORD read = 0;
    EXPECT_EQ(ReadBytes(h, text.data(), static_cast<ce::DWORD>(text.size()), &read), 0);
    CloseFile(h);
    text.resize(read);
    return text;
  }
  // Any failure to get the attributes counts as not there.
  bool Exists(const std::string& path) {
    ce::DWORD attributes = 0;
    return GetAttributes(path, &attributes) == 0;
  }

  ScratchTerminal terminal_;
};

// A target held open does not stop the new file: the old one is renamed to DATA.#$% and the name
// becomes free. An earlier DATA.#$% has to go first, or the rename would meet a name already
// taken.
TEST_F(FileAccessTest, LockedFileIsMovedAside) {
  Make("\\FlashDisk\\DATA.CSV", "old");
  Make("\\FlashDisk\\DATA.#$%", "older");
  // Share mode 0 keeps every other open out, so the layer's own create of the same name meets a
  // file in use.
  ce::HANDLE locked = ce::CreateFile(u"\\FlashDisk\\DATA.CSV", ce::GENERIC_READ, 0, ce::OPEN_EXISTING, 0);
  ASSERT_TRUE(ce::IsValidHandle(locked));
  Make("\\FlashDisk\\DATA.CSV", "new");
  ce::CloseHandle(locked);
  EXPECT_EQ(Read("\\FlashDisk\\DATA.CSV"), "new");
  EXPECT_EQ(Read("\\FlashDisk\\DATA.#$%"), "old") << "the older file of the move-aside name went first";
}

// Access denied is not the in-use case: the call fails, the read-only file keeps its name and
// text, and nothing appears under the move-aside name.
TEST_F(FileAccessTest, FileThatCannotBeCreatedIsNotMoved) {
  Make("\\FlashDisk\\RO.TXT", "kept");
  ASSERT_EQ(SetAttributes("\\FlashDisk\\RO.TXT", ce::FILE_ATTRIBUTE_READONLY), 0);
  ce::HANDLE h = nullptr;
  EXPECT_EQ(CreateForWrite("\\FlashDisk\\RO.TXT", ce::FILE_ATTRIBUTE_NORMAL, &h), -1);
  EXPECT_EQ(LastError(), ce::ERROR_ACCESS_DENIED);
  EXPECT_EQ(Read("\\FlashDisk\\RO.TXT"), "kept");
  EXPECT_FALSE(Exists("\\FlashDisk\\RO.#$%"));
}

// These files are moved aside although nobody holds them open here. For .exe files the rule goes
// by name, as the last case shows.
TEST_F(FileAccessTest, LibrariesAndProgramsAreMovedAsideFirst) {
  Make("\\Windows\\X.dll", "old library");
  Make("\\Windows\\X.dll", "new library");
  EXPECT_EQ(Read("\\Windows\\X.dll"), "new library");
  EXPECT_EQ(Read("\\Windows\\X.#$%"), "old library");

  // The second path differs in case alone, so this fails if the program's name is compared byte by
  // byte.
  Make("\\Windows\\KIRP_MRL.EXE", "old program");
  Make("\\windows\\kirp_mrl.exe", "new program");
  EXPECT_EQ(Read("\\Windows\\KIRP_MRL.EXE"), "new program");
  EXPECT_EQ(Read("\\Windows\\kirp_mrl.#$%"), "old program");

  Make("\\Windows\\Mirrel.exe", "old");
  Make("\\Windows\\Mirrel.exe", "new");
  EXPECT_EQ(Read("\\Windows\\mirrel.#$%"), "old");

  // Another program is simply replaced.
  Make("\\Windows\\Other.exe", "1");
  Make("\\Windows\\Other.exe", "2");
  EXPECT_FALSE(Exists("\\Windows\\Other.#$%"));
}

// The steps build on each other: A.TXT is written, read, moved to C.TXT and deleted, so their
// order matters.
TEST_F(FileAccessTest, OpenMoveDeleteSeek) {
  ce::HANDLE h = nullptr;
  EXPECT_EQ(OpenExisting("\\Temp\\NONE", ce::GENERIC_READ, &h), -1);
  EXPECT_EQ(LastError(), ce::ERROR_FILE_NOT_FOUND);
  Make("\\Temp\\A.TXT", "abcdef");
  EXPECT_EQ(OpenExisting("\\Temp\\A.TXT", 1, &h), -1) << "access 1 is always refused";

  // With six bytes in the file, seeking to 4 leaves "ef" to read, and seeking 0 from the end gives
  // the size, 6.
  ASSERT_EQ(OpenExisting("\\Temp\\A.TXT", ce::GENERIC_READ | ce::GENERIC_WRITE, &h), 0);
  EXPECT_EQ(SeekFile(h, 4, ce::FILE_BEGIN), 4);
  char two[2];
  ce::DWORD read = 0;
  EXPECT_EQ(ReadBytes(h, two, 2, &read), 0);
  EXPECT_EQ(std::string(two, read), "ef");
  EXPECT_EQ(SeekFile(h, 0, ce::FILE_END), 6);
  ce::HANDLE second = nullptr;
  // The first handle must still be open here; closing it earlier would let this open succeed.
  EXPECT_EQ(OpenExisting("\\Temp\\A.TXT", ce::GENERIC_READ, &second), -1) << "read and write is unshared";
  CloseFile(h);

  Make("\\Temp\\B.TXT", "bbb");
  // A move never replaces: B.TXT exists, so both files must keep their names and texts.
  EXPECT_EQ(MovePath("\\Temp\\A.TXT", "\\Temp\\B.TXT"), -1);
  EXPECT_EQ(Read("\\Temp\\A.TXT"), "abcdef");
  EXPECT_EQ(Read("\\Temp\\B.TXT"), "bbb");
  EXPECT_EQ(MovePath("\\Temp\\A.TXT", "\\Temp\\C.TXT"), 0);
  EXPECT_EQ(Read("\\Temp\\C.TXT"), "abcdef");
  EXPECT_EQ(DeletePath("\\Temp\\C.TXT"), 0);
  EXPECT_FALSE(Exists("\\Temp\\C.TXT"));
  EXPECT_EQ(DeletePath("\\Temp\\C.TXT"), -1);
}

// Covers device names, a drive letter, relative paths, dot folders, wildcards, a broken
// double-byte character and the empty path. All are refused by name, before it matters whether
// such a file exists.
TEST_F(FileAccessTest, PathsOutsideTheTreeAreRefused) {
  const std::string refused[] = {
      "COM1:",           "\\QMS1:",         "C:\\Windows\\X",  "\\Temp\\..\\..\\etc\\passwd",
      "..\\X",           "\\Temp\\.\\X",    "\\Temp\\*.TXT",   "\\Temp\\A?.TXT",
      "\\Temp\\\x81\x20", "",
  };
  for (const std::string& path : refused) {
    ce::HANDLE h = nullptr;
    EXPECT_EQ(CreateForWrite(path, ce::FILE_ATTRIBUTE_NORMAL, &h), -1) << path;
    // The error is checked right after the create, before the later calls can set another.
    EXPECT_EQ(LastError(), ce::ERROR_INVALID_NAME) << path;
    EXPECT_EQ(OpenExisting(path, ce::GENERIC_READ, &h), -1) << path;
    EXPECT_EQ(DeletePath(path), -1) << path;
  }
  ce::HANDLE h = nullptr;
  // A name that is too long has its own error, distinct from that of a malformed one.
  EXPECT_EQ(CreateForWrite("\\Temp\\" + std::string(520, 'x'), ce::FILE_ATTRIBUTE_NORMAL, &h), -1);
  EXPECT_EQ(LastError(), ce::ERROR_FILENAME_EXCED_RANGE);
  // A Shift-JIS name is fine.
  Make("\\Temp\\\x95\x5C.TXT", "hyo");
  EXPECT_EQ(Read("\\Temp\\\x95\x5C.TXT"), "hyo");
}

// Dates go in and come out as local time while the file holds UTC: 14:07 local less nine hours is
// 05:07.
TEST_F(FileAccessTest, FileDatesInLocalTime) {
  terminal_.SetConf("tz_bias", "-540");  // nine hours east of UTC
  Make("\\Temp\\D.TXT", "d");
  ASSERT_EQ(SetAttributes("\\Temp\\D.TXT", ce::FILE_ATTRIBUTE_HIDDEN | ce::FILE_ATTRIBUTE_ARCHIVE), 0);
  ASSERT_EQ(SetFileDate("\\Temp\\D.TXT", DosDate(6, 8, 2005), DosTime(31, 7, 14)), 0);
  FileInfoRecord r;
  // Filled beforehand to show that FindFileDate leaves the name of the record as it was.
  r.name = "kept";
  ASSERT_EQ(FindFileDate(0, "\\Temp\\D.TXT", &r), 0);
  EXPECT_EQ(r.size, 1u);
  EXPECT_EQ(r.time.day, 6);
  EXPECT_EQ(r.time.month, 8);
  EXPECT_EQ(r.time.year, 2005);
  EXPECT_EQ(r.time.hour, 14);
  EXPECT_EQ(r.time.minute, 7);
  EXPECT_EQ(r.time.second, 30) << "second 31 becomes 30";
  // Hidden (0x02) and archive (0x20) together.
  EXPECT_EQ(r.attributes, 0x22);
  EXPECT_EQ(r.name, "kept");

  // The file time stored is UTC: 05:07:30.
  ce::HANDLE h = nullptr;
  ASSERT_EQ(OpenExisting("\\Temp\\D.TXT", ce::GENERIC_READ, &h), 0);
  ce::FILETIME write{};
  ASSERT_TRUE(ce::GetFileTime(h, nullptr, nullptr, &write));
  CloseFile(h);
  ce::SYSTEMTIME st{};
  ce::FileTimeToSystemTime(&write, &st);
  EXPECT_EQ(st.wHour, 5);
  std::uint16_t date = 0;
  std::uint16_t time = 0;
  ASSERT_TRUE(DosDateTime(write, &date, &time));
  EXPECT_EQ(date, DosDate(6, 8, 2005));
  EXPECT_EQ(time, DosTime(30, 7, 14));

  // The file exists, so the refusal comes from the date: February has no 31st.
  EXPECT_EQ(SetFileDate("\\Temp\\D.TXT", DosDate(31, 2, 2005), 0), -1);
  EXPECT_EQ(LastError(), ce::ERROR_INVALID_PARAMETER);
  EXPECT_EQ(SetFileDate("\\Temp\\NONE.TXT", DosDate(1, 1, 2005), 0), -1);
  EXPECT_EQ(LastError(), ce::ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(FindFileDate(0, "\\Temp\\NONE.TXT", &r), -1);
  // With 1 as first argument a null record is accepted, and the result still tells that the file
  // is there.
  EXPECT_EQ(FindFileDate(1, "\\Temp\\D.TXT", nullptr), 0);
}

}  // namespace
}  // namespace kirp
