/*
 * Runs the object store's public calls against a temporary terminal and checks results, last
 * errors and stored contents. Most tests use the fixture's helpers, which make a database, open it
 * on a handle kept by the fixture, and add records; ReadNext then reads a record back and checks
 * where its strings and blobs lie. Others work through a second process, a forked child that is
 * killed, or a store file built by hand with SQLite. The expected sizes and orders follow from the
 * few records each test writes.
 */
#include "ce/object_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "ce/clipboard.h"
#include "ce/handle.h"
#include "ce/last_error.h"
#include "ce/process.h"
#include "ce/registry.h"
#include "ce/sync.h"
#include "ce/object_store_text.h"
#include "ce/terminal.h"
#include "ce/testing/temp_terminal.h"

namespace {

using namespace ce;

constexpr CEPROPID kName = PROPID(1, CEVT_LPWSTR);
constexpr CEPROPID kCount = PROPID(2, CEVT_I4);
constexpr CEPROPID kData = PROPID(3, CEVT_BLOB);

// Keeps the pointer and copies no text, so the string must outlive the value. The cast is needed
// because `lpwstr` is not const.
CEPROPVAL Text(CEPROPID id, const char16_t* text) {
  CEPROPVAL v{};
  v.propid = id;
  v.val.lpwstr = const_cast<char16_t*>(text);
  return v;
}
CEPROPVAL Long(CEPROPID id, LONG n) {
  CEPROPVAL v{};
  v.propid = id;
  v.val.lVal = n;
  return v;
}
// Points into `bytes`, which must not be resized or destroyed while the value is in use. The
// non-const reference keeps temporaries out.
CEPROPVAL Blob(CEPROPID id, std::vector<BYTE>& bytes) {
  CEPROPVAL v{};
  v.propid = id;
  v.val.blob = {static_cast<DWORD>(bytes.size()), bytes.data()};
  return v;
}

// One record as read: every property, with its buffer freed.
struct Read {
  CEOID oid = 0;
  std::vector<CEPROPVAL> values;  // pointers into `buffer`
  std::vector<BYTE> buffer;
  DWORD size = 0;
};
// Reads one record into a buffer the call allocates. That buffer is freed before returning, so use
// only the ids, flags, scalars and blob counts of the result; strings and blob bytes are checked
// here, while they still exist.
Read ReadNext(HANDLE db) {
  Read r;
  BYTE* buffer = nullptr;
  WORD count = 0;
  r.oid = CeReadRecordProps(db, CEDB_ALLOWREALLOC, &count, nullptr, &buffer, &r.size);
  // A failed read leaves `buffer` null, so there is nothing to free.
  if (r.oid == 0) return r;
  const auto* values = reinterpret_cast<const CEPROPVAL*>(buffer);
  r.values.assign(values, values + count);
  for (const CEPROPVAL& v : r.values) {
    const WORD t = TypeFromPropID(v.propid);
    if (t == CEVT_LPWSTR) {
      EXPECT_GE(reinterpret_cast<BYTE*>(v.val.lpwstr), buffer);
      // Strictly below the end, since even an empty string has its NUL in the buffer. A blob's end
      // below may equal the buffer's.
      EXPECT_LT(reinterpret_cast<BYTE*>(v.val.lpwstr), buffer + r.size) << "the string lies in the record's buffer";
    }
    if (t == CEVT_BLOB && v.val.blob.dwCount > 0) {
      EXPECT_GE(v.val.blob.lpb, buffer);
      EXPECT_LE(v.val.blob.lpb + v.val.blob.dwCount, buffer + r.size) << "the blob lies in the record's buffer";
    }
  }
  LocalFree(buffer);
  return r;
}

class ObjectStoreTest : public ::testing::Test {
 protected:
  CEOID Make(std::u16string_view name, DWORD type = 7, std::vector<SORTORDERSPEC> sorts = {}) {
    CEOID oid = CeCreateDatabase(name, type, static_cast<WORD>(sorts.size()), sorts.data());
    EXPECT_NE(oid, 0u) << "error " << GetLastError();
    return oid;
  }
  // `oid` is the helper's own copy, because the open takes a pointer to it. The fixture closes the
  // handle at the end of the test, or earlier through handles_.clear().
  HANDLE Open(CEOID oid, CEPROPID sort = 0, DWORD flags = CEDB_AUTOINCREMENT) {
    HANDLE h = CeOpenDatabase(&oid, {}, sort, flags);
    EXPECT_TRUE(IsValidHandle(h)) << "error " << GetLastError();
    handles_.emplace_back(h);
    return h;
  }
  CEOID Add(HANDLE db, std::vector<CEPROPVAL> values) {
    CEOID oid = CeWriteRecordProps(db, 0, static_cast<WORD>(values.size()), values.data());
    EXPECT_NE(oid, 0u) << "error " << GetLastError();
    return oid;
  }

  test::TempTerminal term_;
  // Declared after `term_` and so destroyed before it: the handles close while their terminal
  // still exists.
  std::vector<UniqueHandle> handles_;
};

TEST_F(ObjectStoreTest, DatabasesAreFoundByTypeAndNameAndTellTheirInformation) {
  const CEOID parts = Make(u"Parts", 16, {{kCount, 0}, {kName, CEDB_SORT_CASEINSENSITIVE | CEDB_SORT_DESCENDING}});
  const CEOID orders = Make(u"Orders", 17);
  const CEOID more = Make(u"More parts", 16);

  EXPECT_EQ(CeCreateDatabase(u"PARTS", 1, 0, nullptr), 0u) << "names compare without case";
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  const SORTORDERSPEC five[5] = {};
  const SORTORDERSPEC on_blob{kData, 0};
  // Each row has one thing wrong: no name, a name of 32 characters, five sort orders, a blob as
  // sort property, and a sort order counted but not given.
  const struct {
    std::u16string name;
    WORD sorts;
    const SORTORDERSPEC* spec;
  } refused[] = {{u"", 0, nullptr},         {std::u16string(32, u'x'), 0, nullptr}, {u"Five", 5, five},
                 {u"Blob", 1, &on_blob},    {u"Missing", 1, nullptr}};
  for (const auto& r : refused) {
    EXPECT_EQ(CeCreateDatabase(r.name, 1, r.sorts, r.spec), 0u) << std::string(r.name.begin(), r.name.end());
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  EXPECT_NE(CeCreateDatabase(std::u16string(31, u'x'), 1, 0, nullptr), 0u) << "31 characters fit";

  auto found = [](DWORD type) {
    std::vector<CEOID> oids;
    UniqueHandle find(CeFindFirstDatabase(type));
    while (CEOID oid = CeFindNextDatabase(find.get())) oids.push_back(oid);
    // The loop ends on any 0, so this tells the real end of the list from a failure.
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
    return oids;
  };
  EXPECT_EQ(found(16), (std::vector<CEOID>{parts, more}));
  // Type 0 finds every database: the three made first and the one whose name has 31 characters.
  EXPECT_EQ(found(0).size(), 4u);

  HANDLE db = Open(parts);
  Add(db, {Text(kName, u"bolt"), Long(kCount, 3)});
  Add(db, {Text(kName, u"nut")});
  CEOIDINFO info{};
  ASSERT_TRUE(CeOidGetInfo(parts, &info));
  EXPECT_EQ(info.wObjType, OBJTYPE_DATABASE);
  EXPECT_EQ(std::u16string(info.infDatabase.szDbaseName), u"Parts");
  EXPECT_EQ(info.infDatabase.dwDbaseType, 16u);
  EXPECT_EQ(info.infDatabase.wNumRecords, 2);
  // "bolt" takes 16 + 10 bytes (four units and the NUL), its count 16, and "nut" 16 + 8, so 66 for
  // the two records.
  EXPECT_EQ(info.infDatabase.dwSize, 16u + 10 + 16 + 16 + 8);
  ASSERT_EQ(info.infDatabase.wNumSortOrder, 2);
  EXPECT_EQ(info.infDatabase.rgSortSpecs[1].propid, kName);
  EXPECT_EQ(info.infDatabase.rgSortSpecs[1].dwFlags, CEDB_SORT_CASEINSENSITIVE | CEDB_SORT_DESCENDING);
  const Read first = ReadNext(Open(parts, 0, 0));
  ASSERT_TRUE(CeOidGetInfo(first.oid, &info));
  EXPECT_EQ(info.wObjType, OBJTYPE_RECORD);
  EXPECT_EQ(info.infRecord.oidParent, parts);
  EXPECT_FALSE(CeOidGetInfo(0x7FFFFFF0, &info));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  CEOID by_name = 0;
  UniqueHandle named(CeOpenDatabase(&by_name, u"orders", 0, 0));
  EXPECT_TRUE(named);
  EXPECT_EQ(by_name, orders);
  by_name = 0;
  EXPECT_FALSE(IsValidHandle(CeOpenDatabase(&by_name, u"Nothing", 0, 0)));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // `kCount` is a sort order of "Parts", while "Orders" was made without one.
  EXPECT_FALSE(IsValidHandle(CeOpenDatabase(&by_name, u"Orders", kCount, 0))) << "not one of its sort orders";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(ObjectStoreTest, EveryPropertyTypeComesBackAsWritten) {
  HANDLE db = Open(Make(u"Types"));
  std::vector<BYTE> blob = {0, 1, 2, 0xFE, 0xFF};
  std::vector<BYTE> empty;
  std::vector<CEPROPVAL> values(10);
  values[0].propid = PROPID(1, CEVT_I2), values[0].val.iVal = -12345;
  values[1].propid = PROPID(2, CEVT_UI2), values[1].val.uiVal = 65535;
  values[2].propid = PROPID(3, CEVT_I4), values[2].val.lVal = -2000000000;
  values[3].propid = PROPID(4, CEVT_UI4), values[3].val.ulVal = 4000000000u;
  values[4].propid = PROPID(5, CEVT_R8), values[4].val.dblVal = -1.0 / 3;
  values[5].propid = PROPID(6, CEVT_BOOL), values[5].val.boolVal = 1;
  values[6].propid = PROPID(7, CEVT_FILETIME), values[6].val.filetime = MakeFileTime(0x01C5A1B2C3D4E5F6ull);
  // Eight UTF-16 units, so 18 bytes with the NUL. The blob after it adds 5 and the empty one none,
  // which makes the buffer ten CEPROPVALs and 23 bytes.
  values[7] = Text(PROPID(8, CEVT_LPWSTR), u"\u30BD\u30D5\u30C8 soft");
  values[8] = Blob(PROPID(9, CEVT_BLOB), blob);
  values[9] = Blob(PROPID(10, CEVT_BLOB), empty);
  const CEOID oid = Add(db, values);

  const Read r = ReadNext(db);
  ASSERT_EQ(r.oid, oid);
  ASSERT_EQ(r.values.size(), values.size()) << "in the order written";
  for (std::size_t i = 0; i < values.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(r.values[i].propid, values[i].propid);
    EXPECT_EQ(r.values[i].wFlags, 0);
  }
  EXPECT_EQ(r.values[0].val.iVal, -12345);
  EXPECT_EQ(r.values[1].val.uiVal, 65535);
  EXPECT_EQ(r.values[2].val.lVal, -2000000000);
  EXPECT_EQ(r.values[3].val.ulVal, 4000000000u);
  EXPECT_EQ(r.values[4].val.dblVal, -1.0 / 3);
  EXPECT_EQ(r.values[5].val.boolVal, 1);
  EXPECT_EQ(FileTimeValue(r.values[6].val.filetime), 0x01C5A1B2C3D4E5F6ull);
  // Strings and blobs were checked against the buffer as it was read.
  EXPECT_EQ(r.size, values.size() * sizeof(CEPROPVAL) + (8 + 1) * 2 + 5);
  EXPECT_EQ(r.values[9].val.blob.dwCount, 0u);
  // The handle auto-increments, so the first read has moved it past the only record.
  EXPECT_EQ(ReadNext(db).oid, 0u);
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
}

TEST_F(ObjectStoreTest, ReadsAskForPropertiesAndBuffersAsTheCallerSays) {
  const CEOID dbid = Make(u"Buffers");
  HANDLE db = Open(dbid, 0, 0);
  const CEOID oid = Add(db, {Text(kName, u"washer"), Long(kCount, 9)});

  // Chosen properties in the order asked; a missing one is marked.
  const CEPROPID ask[] = {kCount, kData, kName};
  WORD count = 3;
  BYTE* buffer = nullptr;
  DWORD size = 0;
  // Without a buffer and without leave to allocate one, the call only tells the size.
  EXPECT_EQ(CeReadRecordProps(db, 0, &count, ask, &buffer, &size), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // "washer" and its NUL take 14 bytes; the missing `kData` still takes a CEPROPVAL.
  EXPECT_EQ(size, 3 * sizeof(CEPROPVAL) + 14);
  // A vector of CEPROPVAL and not of bytes, because the call refuses a buffer that isn't aligned
  // for them.
  std::vector<CEPROPVAL> room(8);
  buffer = reinterpret_cast<BYTE*>(room.data());
  size = static_cast<DWORD>(room.size() * sizeof(CEPROPVAL));
  ASSERT_EQ(CeReadRecordProps(db, 0, &count, ask, &buffer, &size), oid);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(room[0].val.lVal, 9);
  EXPECT_EQ(room[1].wFlags, CEDB_PROPNOTFOUND);
  EXPECT_EQ(std::u16string(room[2].val.lpwstr), u"washer");

  // Without auto-increment the position stays; updates replace and delete properties.
  std::vector<BYTE> bytes = {7, 7};
  // One change of each sort in a single write: `kCount` is replaced, `kData` is added and `kName`
  // is deleted by the flag set below.
  CEPROPVAL change[] = {Long(kCount, 10), Blob(kData, bytes), Text(kName, u"")};
  change[2].wFlags = CEDB_PROPDELETE;
  ASSERT_EQ(CeWriteRecordProps(db, oid, 3, change), oid);
  const Read r = ReadNext(db);
  ASSERT_EQ(r.oid, oid);
  ASSERT_EQ(r.values.size(), 2u);
  // `kCount` kept the row it had, and `kData` got a later one, so they are read in this order.
  EXPECT_EQ(r.values[0].propid, kCount);
  EXPECT_EQ(r.values[0].val.lVal, 10);
  EXPECT_EQ(r.values[1].propid, kData);

  // Refused writes leave the record as it was.
  CEPROPVAL twice[] = {Long(kCount, 1), Long(kCount, 2)};
  CEPROPVAL unknown = Long(PROPID(5, 99), 1);
  CEPROPVAL no_text = Text(kName, nullptr);
  std::vector<BYTE> huge(kMaxPropertyData + 1);
  CEPROPVAL too_big = Blob(kData, huge);
  std::vector<BYTE> big(kMaxPropertyData);
  std::vector<CEPROPVAL> over;
  // Each blob is exactly at the property limit and is accepted by itself. Only the sum over the
  // whole record is refused, after the properties were written inside the transaction, so this
  // case also tests the rollback.
  for (WORD n = 0; n < 2; ++n) over.push_back(Blob(PROPID(20 + n, CEVT_BLOB), big));
  const struct {
    const char* what;
    CEOID record;
    WORD count;
    const CEPROPVAL* values;
  } refused[] = {{"a property twice", oid, 2, twice},       {"an unknown type", oid, 1, &unknown},
                 {"a string without text", oid, 1, &no_text}, {"a blob over the limit", oid, 1, &too_big},
                 {"a record over the limit", oid, 2, over.data()}, {"a new record without properties", 0, 0, nullptr},
                 {"a record of no database", 0x7FFFFFF0, 1, twice}};
  for (const auto& c : refused) {
    EXPECT_EQ(CeWriteRecordProps(db, c.record, c.count, c.values), 0u) << c.what;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << c.what;
  }
  // The handle doesn't auto-increment, so this reads the same record again.
  const Read after = ReadNext(db);
  ASSERT_EQ(after.values.size(), 2u);
  EXPECT_EQ(after.values[0].val.lVal, 10);
  CEOIDINFO info{};
  ASSERT_TRUE(CeOidGetInfo(dbid, &info));
  // The case without properties inserts its record's row before it is refused; a count of 1 shows
  // that the row was taken back.
  EXPECT_EQ(info.infDatabase.wNumRecords, 1) << "no refused record was made";

  EXPECT_TRUE(CeDeleteRecord(db, oid));
  // The second delete finds no row to remove and is refused as an unknown record.
  EXPECT_FALSE(CeDeleteRecord(db, oid));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(ReadNext(db).oid, 0u);
}

TEST_F(ObjectStoreTest, SortOrdersAndSeeksWalkTheRecords) {
  // Without CEDB_SORT_UNKNOWNFIRST, records that have no count come last.
  const SORTORDERSPEC by_count{kCount, 0};
  const SORTORDERSPEC by_name{kName, CEDB_SORT_CASEINSENSITIVE | CEDB_SORT_DESCENDING | CEDB_SORT_UNKNOWNFIRST};
  const CEOID dbid = Make(u"Sorted", 1, {by_count, by_name});
  HANDLE writer = Open(dbid, 0, 0);
  // Made in neither sort order, so that each walk below gives a different result. `n` has no name,
  // `z` has no count, and `n` and `b` share the count 20.
  const CEOID c = Add(writer, {Text(kName, u"cherry"), Long(kCount, 30)});
  const CEOID a = Add(writer, {Text(kName, u"Apple"), Long(kCount, 10)});
  const CEOID n = Add(writer, {Long(kCount, 20)});
  const CEOID b = Add(writer, {Text(kName, u"banana"), Long(kCount, 20)});
  const CEOID z = Add(writer, {Text(kName, u"zucchini")});

  auto walk = [&](CEPROPID sort) {
    std::vector<CEOID> oids;
    // Each walk takes a new handle, which starts at the beginning and moves on with each read.
    HANDLE h = Open(dbid, sort);
    while (CEOID oid = ReadNext(h).oid) oids.push_back(oid);
    return oids;
  };
  EXPECT_EQ(walk(0), (std::vector<CEOID>{c, a, n, b, z})) << "the order they were made";
  EXPECT_EQ(walk(kCount), (std::vector<CEOID>{a, n, b, c, z})) << "ascending, ties by age, unknown last";
  EXPECT_EQ(walk(kName), (std::vector<CEOID>{n, z, c, b, a})) << "unknown first, then descending without case";

  // From here the order is a, n, b, c, z at places 0 to 4, with counts 10, 20, 20, 30 and none.
  // Without auto-increment only the seeks move the position.
  HANDLE h = Open(dbid, kCount, 0);
  DWORD index = 99;
  CEPROPVAL twenty = Long(kCount, 20);
  const auto seek = [&](DWORD type, std::uintptr_t value) { return CeSeekDatabase(h, type, value, &index); };
  EXPECT_EQ(seek(CEDB_SEEK_VALUEFIRSTEQUAL, reinterpret_cast<std::uintptr_t>(&twenty)), n);
  EXPECT_EQ(index, 1u);
  EXPECT_EQ(seek(CEDB_SEEK_VALUENEXTEQUAL, reinterpret_cast<std::uintptr_t>(&twenty)), b);
  // The position is at 2 and the record at 3 has count 30, so there is no further equal one.
  EXPECT_EQ(seek(CEDB_SEEK_VALUENEXTEQUAL, reinterpret_cast<std::uintptr_t>(&twenty)), 0u);
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(index, 2u) << "a failed seek keeps the position";
  // The first 20 is at place 1, and the one before it is at 0.
  EXPECT_EQ(seek(CEDB_SEEK_VALUESMALLER, reinterpret_cast<std::uintptr_t>(&twenty)), a);
  EXPECT_EQ(seek(CEDB_SEEK_VALUEGREATER, reinterpret_cast<std::uintptr_t>(&twenty)), c);
  EXPECT_EQ(seek(CEDB_SEEK_BEGINNING, 4), z);
  EXPECT_EQ(seek(CEDB_SEEK_END, 0), z);
  // Counted back from the last record: 5 - 1 - 4 = 0.
  EXPECT_EQ(seek(CEDB_SEEK_END, 4), a);
  // From place 0 to 2, and the next seek goes from there back to 1.
  EXPECT_EQ(seek(CEDB_SEEK_CURRENT, 2), b);
  EXPECT_EQ(seek(CEDB_SEEK_CURRENT, static_cast<DWORD>(-1)), n);
  EXPECT_EQ(seek(CEDB_SEEK_CEOID, c), c);
  EXPECT_EQ(index, 3u);
  // Five records end at place 4, so 5 is out of range, and the position stays on `c` for the read
  // below.
  EXPECT_EQ(seek(CEDB_SEEK_BEGINNING, 5), 0u);
  EXPECT_EQ(ReadNext(h).oid, c) << "reads take the record sought";
  CEPROPVAL other = Text(kName, u"x");
  EXPECT_EQ(seek(CEDB_SEEK_VALUEFIRSTEQUAL, reinterpret_cast<std::uintptr_t>(&other)), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << "a value of another property";

  // The position is a place in the order: deleting the record there or
  // adding records before it does not make a walk skip or repeat.
  HANDLE walker = Open(dbid, kCount);
  EXPECT_EQ(ReadNext(walker).oid, a);
  EXPECT_TRUE(CeDeleteRecord(writer, n));
  Add(writer, {Long(kCount, 1)});
  // The order is now the new record with 1, then a, b, c, z. The walker stands after `a`, which is
  // place 2 and not the 1 it was before.
  EXPECT_EQ(ReadNext(walker).oid, b);
  EXPECT_EQ(ReadNext(walker).oid, c);
}

TEST_F(ObjectStoreTest, ADatabaseOpenInAnyProcessCannotBeDeletedUntilThatProcessEnds) {
  const CEOID dbid = Make(u"Shared");
  Open(dbid);
  EXPECT_FALSE(CeDeleteDatabase(dbid)) << "open in this process";
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  // Closes this process's handle, so that what refuses the next delete is the other process.
  handles_.clear();
  std::ofstream(term_.Files() / "holder.exe") << ProgramImageContent("database_holder");
  // Made before the process starts, because the holder only opens the event and gives up when
  // there is none.
  UniqueHandle ready_event(CreateEvent(0, 0, u"holder_ready"));
  PROCESS_INFORMATION pi{};
  // The holder opens the database by the name "shared", which matches "Shared" without case.
  ASSERT_TRUE(CreateProcess(u"\\holder.exe", u"shared holder_ready", &pi));
  UniqueHandle process(pi.hProcess);
  CloseHandle(pi.hThread);
  ASSERT_EQ(WaitForSingleObject(ready_event.get(), 10000), WAIT_OBJECT_0);
  EXPECT_FALSE(CeDeleteDatabase(dbid));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  // SIGKILL leaves the holder no chance to close its handle, so its hold has to end with the
  // process itself.
  ASSERT_EQ(::kill(static_cast<pid_t>(pi.dwProcessId), SIGKILL), 0);
  // The signal is only sent by kill; the delete must wait until the process has really ended.
  ASSERT_EQ(WaitForSingleObject(process.get(), 10000), WAIT_OBJECT_0);
  EXPECT_TRUE(CeDeleteDatabase(dbid)) << "a killed holder let go; error " << GetLastError();
  CEOIDINFO info{};
  EXPECT_FALSE(CeOidGetInfo(dbid, &info));
  CEOID gone = dbid;
  EXPECT_FALSE(IsValidHandle(CeOpenDatabase(&gone, {}, 0, 0)));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(ObjectStoreTest, TheFaultHookFailsOneCallOfItsKind) {
  const CEOID dbid = Make(u"Faulty");
  HANDLE db = Open(dbid);
  for (LONG i = 0; i < 3; ++i) Add(db, {Long(kCount, i)});
  // One read passes, the second fails and switches the hook off, and the third passes. The failed
  // read doesn't move the handle, so three records are enough.
  SetObjectStoreFaultForTest(ObjectStoreCall::kRead, 1, 1016);
  EXPECT_NE(ReadNext(db).oid, 0u);
  EXPECT_EQ(ReadNext(db).oid, 0u);
  EXPECT_EQ(GetLastError(), 1016u);
  EXPECT_NE(ReadNext(db).oid, 0u) << "one read failed";
  // With 0 calls to let pass, the very next write fails.
  SetObjectStoreFaultForTest(ObjectStoreCall::kWrite, 0, ERROR_DISK_FULL);
  CEPROPVAL v = Long(kCount, 9);
  EXPECT_EQ(CeWriteRecordProps(db, 0, 1, &v), 0u);
  EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
  SetObjectStoreFaultForTest(ObjectStoreCall::kOpen, 0, ERROR_ACCESS_DENIED);
  CEOID oid = dbid;
  EXPECT_FALSE(IsValidHandle(CeOpenDatabase(&oid, {}, 0, 0)));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // The write hook was used up above, and the open hook was one of another kind, so writing works
  // again on the handle opened earlier.
  EXPECT_NE(CeWriteRecordProps(db, 0, 1, &v), 0u);
}

std::string Dump() {
  std::string text, error;
  EXPECT_TRUE(DumpObjectStoreText(&text, &error)) << error;
  return text;
}

// Replaces the database "Orders" by one of `records` records: deleted, made
// anew, filled record by record, as a restore does it.
bool ReplaceOrders(int records) {
  // The database is opened by name to learn its id, which the call puts into `oid` for the delete.
  CEOID oid = 0;
  HANDLE old = CeOpenDatabase(&oid, u"Orders", 0, 0);
  if (!IsValidHandle(old)) return false;
  // An open database can't be deleted, not even by the process that holds it.
  CloseHandle(old);
  if (!CeDeleteDatabase(oid)) return false;
  oid = CeCreateDatabase(u"Orders", 9, 0, nullptr);
  UniqueHandle db(CeOpenDatabase(&oid, {}, 0, 0));
  if (!db) return false;
  for (int i = 0; i < records; ++i) {
    CEPROPVAL v = Long(kCount, i);
    if (CeWriteRecordProps(db.get(), 0, 1, &v) == 0) return false;
  }
  return true;
}

// Calls made within one change last all together or not at all: a change
// left without its commit, or whose process is killed before it, leaves the
// store as it was; and the store goes on serving after either.
TEST_F(ObjectStoreTest, AChangeOfSeveralCallsLastsWholeOrNotAtAll) {
  enum class End { kCommit, kLeave, kKill };
  const struct {
    const char* what;
    End end;
  } cases[] = {
      {"committed", End::kCommit}, {"left without its commit", End::kLeave}, {"killed before its commit", End::kKill}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A terminal for each case, so that no case starts with the store another one left.
    test::TempTerminal term;
    std::string error;
    // Type 7 with one record, while ReplaceOrders makes type 9: the first line of a dump tells the
    // old database from the new one.
    ASSERT_TRUE(LoadObjectStoreText("database \"Orders\" type 0x00000007\nrecord\nI4 0x0002 1\n", &error)) << error;
    const std::string old = Dump();
    if (c.end == End::kKill) {
      const pid_t child = ::fork();
      // The child ends by a signal, so the destructor of `change` doesn't run and nothing rolls
      // back in an orderly way. SIGABRT in place of SIGKILL tells the parent that the replacing
      // itself failed.
      if (child == 0) {
        ObjectStoreChange change;
        const bool replaced = change.Begun() && ReplaceOrders(500);
        ::raise(replaced ? SIGKILL : SIGABRT);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child replaced the database";
    } else {
      ObjectStoreChange change;
      ASSERT_TRUE(change.Begun());
      ASSERT_TRUE(ReplaceOrders(500));
      // The refused second change didn't begin, so its destructor does nothing and the first one
      // stays open.
      EXPECT_FALSE(ObjectStoreChange().Begun()) << "one change at a time";
      // Otherwise the change is left at the end of this block, and its destructor rolls it back.
      if (c.end == End::kCommit) {
        EXPECT_TRUE(change.Commit());
      }
    }
    const std::string now = Dump();
    if (c.end == End::kCommit) {
      // Finding the text at 0 means that the dump starts with it.
      EXPECT_EQ(now.rfind("database \"Orders\" type 0x00000009\n", 0), 0u) << now.substr(0, 200);
      std::size_t records = 0;
      for (std::size_t at = now.find("\nrecord\n"); at != std::string::npos; at = now.find("\nrecord\n", at + 1))
        ++records;
      EXPECT_EQ(records, 500u) << "every record";
    } else {
      EXPECT_EQ(now, old);
    }
    // Deletes, creates and writes once more, which fails if the ended change still held a lock or
    // a deletion's mark.
    ASSERT_TRUE(ReplaceOrders(2)) << "the store goes on; error " << GetLastError();
  }
}

// An objectstore.db that is not an object store of this system is refused as
// a damaged one is, named with what it is, and left as it was.
TEST_F(ObjectStoreTest, AStoreOfAnotherKindIsRefusedAndNeverWritten) {
  const auto file = Terminal::Current().ObjectStoreDb();
  std::filesystem::remove(file);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  // The tables have the store's names but not its columns: `databases` has no `modified`. Matching
  // names must not be enough for the file to be accepted.
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TABLE objects(oid INTEGER PRIMARY KEY AUTOINCREMENT, kind INTEGER NOT NULL, parent "
                         "INTEGER); CREATE TABLE databases(oid INTEGER PRIMARY KEY, name BLOB NOT NULL, folded BLOB "
                         "NOT NULL UNIQUE, type INTEGER NOT NULL, sorts BLOB NOT NULL); CREATE TABLE props(record "
                         "INTEGER NOT NULL, propid INTEGER NOT NULL, value BLOB NOT NULL);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  std::ifstream in(file, std::ios::binary);
  const std::string before(std::istreambuf_iterator<char>(in), {});
  // The find gives a handle even so; the error shows when the first database is asked for.
  HANDLE find = CeFindFirstDatabase(0);
  EXPECT_EQ(CeFindNextDatabase(find), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BADDB));
  CloseHandle(find);
  EXPECT_EQ(CeCreateDatabase(u"New", 1, 0, nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BADDB));
  // A change on such a store doesn't begin and passes the same error on.
  ObjectStoreChange change;
  EXPECT_FALSE(change.Begun());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BADDB));
  const auto problem = ObjectStoreProblem();
  ASSERT_TRUE(problem);
  EXPECT_NE(problem->find(file.string() + " is not an object store of version 1: its table \"databases\""),
            std::string::npos)
      << *problem;
  std::ifstream again(file, std::ios::binary);
  // Compared byte by byte with the copy read before the calls, so even a table added by the schema
  // would show.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), {}), before);
}

}  // namespace
