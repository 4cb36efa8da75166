// The database dump written on one terminal and restored on another, record
// by record, and the dumps it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "backup_test_support.h"
#include "ce/clipboard.h"
#include "ce/file.h"
#include "ce/handle.h"
#include "ce/object_store.h"
#include "ce/object_store_text.h"
#include "mirrel/database_dump.h"
#include "mirrel/dump_record.h"

namespace mirrel::test {
namespace {

using ce::DWORD;

// Used both as input and as expected output: tests compare Dump() with it character for character,
// so it has to stay in exactly the form that DumpObjectStoreText produces.
const std::string kSomeDatabases = SampleDatabases();

// Reads the databases of the current terminal, so after a second terminal is made it describes
// that one.
std::string Dump() {
  std::string text, error;
  EXPECT_TRUE(ce::DumpObjectStoreText(&text, &error)) << error;
  return text;
}
void Load(const std::string& text) {
  std::string error;
  ASSERT_TRUE(ce::LoadObjectStoreText(text, &error)) << error;
}

SelectionFlags Choose(std::initializer_list<int> indexes) {
  SelectionFlags s{};
  for (int i : indexes) s[i] = true;
  return s;
}

// The paths come from term but the databases changed are the current terminal's, so term must be
// the current one. This progress has no cancel point set, so a failure comes from the dump or the
// store.
CopyResult Restore(const BackupTerminal& term) {
  RecordingProgress progress;
  return RestoreDatabases(term.paths(), progress);
}

TEST(DatabaseDump, EveryDatabaseTravelsRecordByRecordWithItsTypeAndSortOrders) {
  BackupTerminal a;
  Load(kSomeDatabases);
  ASSERT_TRUE(ce::CreateDirectory(a.paths().temp));
  RecordingProgress sent;
  ASSERT_EQ(WriteDatabaseDump(a.paths(), Choose({kDatabases}), sent), kCopyDone);
  EXPECT_EQ(sent.texts, (std::vector<std::pair<ce::UINT, ce::UINT>>{{kTextSend, kTextScanningDatabases}}));
  EXPECT_EQ(ce::GetFileAttributes(a.paths().database_dump), ce::FILE_ATTRIBUTE_HIDDEN);
  const auto dump = ReadFileBytes(a.paths().database_dump);

  // Making b switches the current terminal, which is why a's dump was read into memory before this
  // point.
  BackupTerminal b;
  // "parts" differs from the dumped "Parts" in case, type and properties: the restore has to find
  // it without regard to case and leave nothing of the old one.
  Load("database \"parts\" type 1\nrecord\nI2 0x0009 1\ndatabase \"Other\" type 2\nrecord\nI2 0x0001 2\n");
  ASSERT_TRUE(ce::CreateDirectory(b.paths().temp));
  WriteFileBytes(b.paths().database_dump, dump);
  RecordingProgress received;
  ASSERT_EQ(RestoreDatabases(b.paths(), received), kCopyDone);
  EXPECT_EQ(received.texts, (std::vector<std::pair<ce::UINT, ce::UINT>>{{kTextReceive, kTextChangingDatabases}}));
  EXPECT_EQ(received.percents.back(), 100);
  // B's own database of another name stays; its "parts" is replaced.
  EXPECT_EQ(Dump(), "database \"Other\" type 0x00000002\nrecord\nI2 0x0001 2\n" + kSomeDatabases);
}

TEST(DatabaseDump, WithoutTheItemTheDumpIsHeaderAndEofAndChangesNoDatabase) {
  BackupTerminal a;
  Load(kSomeDatabases);
  ASSERT_TRUE(ce::CreateDirectory(a.paths().temp));
  RecordingProgress sent;
  ASSERT_EQ(WriteDatabaseDump(a.paths(), Choose({kRegistryAll}), sent), kCopyDone);
  // 80 bytes are the 32-byte Header record head, its 16-byte version and the 32-byte head of an
  // Eof without payload.
  EXPECT_EQ(ReadFileBytes(a.paths().database_dump).size(), 80u);
  EXPECT_TRUE(sent.texts.empty());
  EXPECT_EQ(Restore(a), kCopyDone);
  EXPECT_EQ(Dump(), kSomeDatabases);
}

TEST(DatabaseDump, ADatabaseOpenInAnotherProgramKeepsItsTypeAndSortOrdersAndGetsTheDumpedRecords) {
  BackupTerminal a;
  Load("database \"Log\" type 5\nrecord\nI4 0x0001 1\nrecord\nI4 0x0001 2\n");
  ASSERT_TRUE(ce::CreateDirectory(a.paths().temp));
  RecordingProgress sent;
  ASSERT_EQ(WriteDatabaseDump(a.paths(), Choose({kDatabases}), sent), kCopyDone);
  const auto dump = ReadFileBytes(a.paths().database_dump);

  BackupTerminal b;
  Load("database \"Log\" type 9\nsort 0x00010003 0x00000001\nrecord\nI4 0x0001 3\nrecord\nI4 0x0001 4\n");
  ce::CEOID oid = 0;
  // The handle stays open through the restore, so "Log" cannot be deleted and made anew. Its
  // records 3 and 4 give way to 1 and 2, while type 9 and its sort order remain instead of the
  // dump's type 5.
  ce::UniqueHandle held(ce::CeOpenDatabase(&oid, u"Log", 0, 0));
  ASSERT_TRUE(held);
  ASSERT_TRUE(ce::CreateDirectory(b.paths().temp));
  WriteFileBytes(b.paths().database_dump, dump);
  ASSERT_EQ(Restore(b), kCopyDone);
  EXPECT_EQ(Dump(), "database \"Log\" type 0x00000009\nsort 0x00010003 0x00000001\nrecord\nI4 0x0001 1\n"
                    "record\nI4 0x0001 2\n");
}

TEST(DatabaseDump, ADatabaseThatCannotBeOpenedIsLeftOutAndAReadErrorFailsTheDump) {
  BackupTerminal a;
  Load(kSomeDatabases);
  ASSERT_TRUE(ce::CreateDirectory(a.paths().temp));
  RecordingProgress progress;
  // The failing open hits "Parts", the first of the three sample databases, so "Empty" and "Notes"
  // are the two blocks left.
  ce::SetObjectStoreFaultForTest(ce::ObjectStoreCall::kOpen, 0, ce::ERROR_ACCESS_DENIED);
  ASSERT_EQ(WriteDatabaseDump(a.paths(), Choose({kDatabases}), progress), kCopyDone);
  const auto dump = ReadFileBytes(a.paths().database_dump);
  auto blocks = ParseDatabaseDump(dump);
  ASSERT_TRUE(blocks);
  ASSERT_EQ(blocks->blocks.size(), 2u) << "not sent as an empty database, which the receiver would wipe";
  EXPECT_EQ(blocks->blocks[0].name, u"Empty");

  ce::SetObjectStoreFaultForTest(ce::ObjectStoreCall::kRead, 1, 1016);
  EXPECT_EQ(WriteDatabaseDump(a.paths(), Choose({kDatabases}), progress), kSendFailed)
      << "a database not read to its end is not sent as if it were whole";
}

TEST(DatabaseDump, ARecordTheStoreRefusesFailsTheRestore) {
  BackupTerminal a;
  Load(kSomeDatabases);
  ASSERT_TRUE(ce::CreateDirectory(a.paths().temp));
  RecordingProgress progress;
  ASSERT_EQ(WriteDatabaseDump(a.paths(), Choose({kDatabases}), progress), kCopyDone);
  const auto dump = ReadFileBytes(a.paths().database_dump);
  BackupTerminal b;
  ASSERT_TRUE(ce::CreateDirectory(b.paths().temp));
  WriteFileBytes(b.paths().database_dump, dump);
  // The fault is set after b's dump is in place, so it meets the writes of the restore and not the
  // preparation.
  ce::SetObjectStoreFaultForTest(ce::ObjectStoreCall::kWrite, 1, ce::ERROR_DISK_FULL);
  EXPECT_EQ(Restore(b), kReceiveFailed);
}

// A block of one database "Db" with one record of the given image.
DumpBuilder Block(ce::WORD count, const std::vector<std::uint8_t>& image, ce::WORD sorts = 0,
                  ce::DWORD sort_propid = ce::PROPID(1, ce::CEVT_I4)) {
  // The name field is 64 bytes of UTF-16LE: 'D' at byte 0 and 'b' at byte 2, with the zeros giving
  // the high bytes and the NUL.
  std::vector<std::uint8_t> name(64, 0);
  name[0] = 'D';
  name[2] = 'b';
  DumpBuilder b;
  b.Header().Record(kTagDatabaseName, name).U32(1).U16(sorts);
  for (ce::WORD i = 0; i < sorts; ++i) b.U32(sort_propid).U32(0);
  // The record's length covers the name alone; type, sort orders and records follow outside it, so
  // a reader has to parse the block to find the next tag. The closing zero is a property count of
  // 0, which ends the records.
  b.U16(count).U32(static_cast<DWORD>(image.size())).Raw(image).U16(0);
  return b;
}

// One property value of a record image.
std::vector<std::uint8_t> Value(ce::DWORD propid, ce::DWORD first, ce::DWORD second, ce::WORD flags = 0) {
  DumpBuilder b;
  // One value takes 16 bytes: id, a zero word, flags, then two words of value. For a string the
  // first word is its offset in the image; for a blob the two are byte count and offset.
  b.U32(propid).U16(0).U16(flags).U32(first).U32(second);
  return b.Bytes();
}
std::vector<std::uint8_t> Join(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(DatabaseRestore, ADumpThatIsNotSoundEndsWith29AndChangesNothing) {
  BackupTerminal term;
  Load("database \"Db\" type 7\nrecord\nI4 0x0001 1\ndatabase \"Kept\" type 1\n");
  const std::string before = Dump();
  ASSERT_TRUE(ce::CreateDirectory(term.paths().temp));
  const ce::DWORD kString = ce::PROPID(2, ce::CEVT_LPWSTR), kBlob = ce::PROPID(3, ce::CEVT_BLOB),
                  kLong = ce::PROPID(1, ce::CEVT_I4);
  // The reference image of 38 bytes: two values fill bytes 0 to 31, the string "h" with its NUL
  // lies at 32 to 35, and the blob's two bytes 7 and 8 at 36 and 37.
  const auto sound = Join(Value(kString, 32, 0), Join(Value(kBlob, 2, 36), {'h', 0, 0, 0, 7, 8}));
  // Takes the builder by value and returns a copy of its bytes, so temporaries can be passed in.
  const auto end = [](DumpBuilder b) { return b.Record(kTagEnd).Bytes(); };
  const auto Cut = [](std::vector<std::uint8_t> bytes, std::size_t n) {
    bytes.erase(bytes.end() - static_cast<std::ptrdiff_t>(std::min(n, bytes.size())), bytes.end());
    return bytes;
  };
  std::vector<std::uint8_t> short_name(62, 0);
  std::vector<std::uint8_t> no_nul(64, 'x');
  std::vector<std::uint8_t> empty_name(64, 0);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  // Several cases miss a limit narrowly. Three values need 48 bytes but the image has 38; a blob
  // of 3 bytes at offset 36 would end at 39. Offset 40 lies beyond a 34-byte image, and 'h' at 32
  // in such an image leaves no room for a NUL. Cutting 4 bytes removes the closing zero count and
  // the blob's 7 and 8.
  const Case cases[] = {
      {"no Eof", Block(2, sound).Bytes()},
      {"no Header first", end(DumpBuilder().Record(kTagDatabaseName, empty_name))},
      {"a name record of 62 bytes", end(DumpBuilder().Header().Record(kTagDatabaseName, short_name))},
      {"a name without NUL", end(DumpBuilder().Header().Record(kTagDatabaseName, no_nul).U32(1).U16(0).U16(0))},
      {"a name of no characters", end(DumpBuilder().Header().Record(kTagDatabaseName, empty_name).U32(1).U16(0).U16(0))},
      {"five sort orders", end(Block(2, sound, 5))},
      {"a sort order on a blob", end(Block(2, sound, 1, kBlob))},
      {"a block cut short", Cut(Block(2, sound).Bytes(), 4)},
      {"a size smaller than its values", end(Block(3, sound))},
      {"a string past the record", end(Block(2, Join(Value(kString, 40, 0), Join(Value(kBlob, 0, 0), {0, 0}))))},
      {"a string without NUL", end(Block(2, Join(Value(kString, 32, 0), Join(Value(kBlob, 0, 0), {'h', 0}))))},
      {"a blob past the record", end(Block(2, Join(Value(kString, 32, 0), Join(Value(kBlob, 3, 36), {'h', 0, 0, 0, 7, 8}))))},
      {"a blob at an offset past the record", end(Block(1, Join(Value(kBlob, 0, 0x7FFFFFFF), {})))},
      {"a blob over the store's limit", end(Block(1, Value(kBlob, 70000, 16)))},
      {"a property twice", end(Block(2, Join(Value(kLong, 1, 0), Value(kLong, 2, 0))))},
      {"an unknown type", end(Block(1, Value(ce::PROPID(1, 99), 1, 0)))},
      {"a property marked for deletion", end(Block(1, Value(kLong, 1, 0, ce::CEDB_PROPDELETE)))},
      {"a record over the store's limit", end(Block(1, Join(Value(kBlob, 0, 16), std::vector<std::uint8_t>(ce::kMaxRecordSize))))},
  };
  for (const Case& c : cases) {
    WriteFileBytes(term.paths().database_dump, c.bytes);
    EXPECT_EQ(Restore(term), kReceiveFailed) << c.what;
    // Comparing the whole store after each case shows that the dump is checked to its end before
    // "Db" is deleted or written.
    EXPECT_EQ(Dump(), before) << c.what << ": nothing of it written";
  }
  // The sound block restores; a record of another tag in front is passed over with its payload.
  const auto block = Block(2, sound).Bytes();
  // Skips the 48 bytes of the Header record, so that another record can be put between it and the
  // database block.
  const std::vector<std::uint8_t> after_header(block.begin() + 48, block.end());
  WriteFileBytes(term.paths().database_dump, end(DumpBuilder().Header().Record("Later", {1, 2, 3}).Raw(after_header)));
  EXPECT_EQ(Restore(term), kCopyDone);
  // "Db" now comes after "Kept" and has type 1 instead of 7, because it was deleted and created
  // again.
  EXPECT_EQ(Dump(), "database \"Kept\" type 0x00000001\ndatabase \"Db\" type 0x00000001\nrecord\n"
                    "STRING 0x0002 \"h\"\nBLOB 0x0003 0708\n");
  ce::DeleteFile(term.paths().database_dump);
  EXPECT_EQ(Restore(term), kReceiveFailed) << "no dump";
}

TEST(DatabaseRestore, RecordImagesComeBackAsTheyWereRead) {
  BackupTerminal term;
  Load(kSomeDatabases);
  ce::CEOID oid = 0;
  ce::UniqueHandle db(ce::CeOpenDatabase(&oid, u"Parts", 0, 0));
  ce::BYTE* buffer = nullptr;
  DWORD size = 0;
  ce::WORD count = 0;
  // With CEDB_ALLOWREALLOC the call allocates the buffer itself. The strings and blobs of the
  // values point into it, so it is freed after the last comparison.
  ASSERT_NE(ce::CeReadRecordProps(db.get(), ce::CEDB_ALLOWREALLOC, &count, nullptr, &buffer, &size), 0u);
  auto image = PackRecordImage(reinterpret_cast<const ce::CEPROPVAL*>(buffer), count);
  ASSERT_TRUE(image);
  // 11 values take 176 bytes, the first string's 11 characters and NUL take 24, the blob 4 and the
  // empty string's NUL 2: 206 in all. The empty blob adds nothing.
  EXPECT_EQ(image->size(), 11u * 16 + (11 + 1) * 2 + 4 + 2) << "16 bytes a value, then strings and blobs";
  auto back = UnpackRecordImage(count, *image);
  ASSERT_TRUE(back);
  const auto values = back->Bind();
  const auto* read = reinterpret_cast<const ce::CEPROPVAL*>(buffer);
  ASSERT_EQ(values.size(), count);
  for (ce::WORD i = 0; i < count; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(values[i].propid, read[i].propid);
    const ce::WORD t = ce::TypeFromPropID(read[i].propid);
    // Strings and blobs hold pointers, which differ between the two copies, so their contents are
    // compared. The other types are compared as all 8 bytes of the value union.
    if (t == ce::CEVT_LPWSTR) {
      EXPECT_EQ(std::u16string(values[i].val.lpwstr), std::u16string(read[i].val.lpwstr));
    } else if (t == ce::CEVT_BLOB) {
      EXPECT_EQ(std::vector<ce::BYTE>(values[i].val.blob.lpb, values[i].val.blob.lpb + values[i].val.blob.dwCount),
                std::vector<ce::BYTE>(read[i].val.blob.lpb, read[i].val.blob.lpb + read[i].val.blob.dwCount));
    } else {
      EXPECT_EQ(std::memcmp(&values[i].val, &read[i].val, 8), 0);
    }
  }
  ce::LocalFree(buffer);
}

}  // namespace
}  // namespace mirrel::test
