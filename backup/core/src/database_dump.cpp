/*
 * Turns the object store's databases into one dump file and puts such a file back into a store.
 * Sending goes through WriteDatabaseDump, which walks the databases and streams each one's records
 * through PackRecordImage into the file. Receiving goes through RestoreDatabases, which reads the
 * whole file into memory, has ParseDatabaseDump check and unpack all of it, and only then replaces
 * the databases one at a time. The byte layout is known to both directions, so a change to
 * PackRecordImage or DumpDatabase needs its counterpart in UnpackRecordImage or ParseBlock.
 */
#include "mirrel/database_dump.h"

#include <cstring>
#include <set>

#include "ce/clipboard.h"
#include "ce/last_error.h"
#include "ce/text.h"
#include "mirrel/dump_record.h"

namespace mirrel {

namespace {

// 32 UTF-16 units of two bytes; BlockName wants a NUL among them, so 31 characters are the longest
// name that can be read back.
constexpr std::size_t kNameBytes = 64;

// Overwrites bytes that are already there: the caller must have grown `out` to at least at + 2
// bytes, and Put32 likewise to at + 4.
void Put16(std::vector<std::uint8_t>& out, std::size_t at, ce::WORD v) {
  out[at] = static_cast<std::uint8_t>(v);
  out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::vector<std::uint8_t>& out, std::size_t at, ce::DWORD v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
ce::DWORD Get32(std::span<const std::uint8_t> b, std::size_t at) {
  // The top byte is widened to DWORD before its shift, since as an int a value of 0x80 or more
  // would be shifted into the sign bit. Bytes 78 56 34 12 give 0x12345678.
  return static_cast<ce::DWORD>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<ce::DWORD>(b[at + 3]) << 24);
}
std::uint64_t Get64(std::span<const std::uint8_t> b, std::size_t at) {
  return Get32(b, at) | static_cast<std::uint64_t>(Get32(b, at + 4)) << 32;
}

// The 8 value bytes of a scalar, as the value union lays them out.
std::uint64_t ScalarBits(const ce::CEPROPVAL& v) {
  switch (ce::TypeFromPropID(v.propid)) {
    case ce::CEVT_I2:
      // Signed values go through the unsigned type of their own width, so the unused upper bytes
      // are zero rather than copies of the sign: -1 becomes 0xFFFF.
      return static_cast<std::uint16_t>(v.val.iVal);
    case ce::CEVT_UI2:
      return v.val.uiVal;
    case ce::CEVT_I4:
      return static_cast<std::uint32_t>(v.val.lVal);
    case ce::CEVT_UI4:
      return v.val.ulVal;
    case ce::CEVT_BOOL:
      return static_cast<std::uint32_t>(v.val.boolVal);
    case ce::CEVT_FILETIME:
      return ce::FileTimeValue(v.val.filetime);
    case ce::CEVT_R8: {
      std::uint64_t bits;
      std::memcpy(&bits, &v.val.dblVal, sizeof bits);
      return bits;
    }
    default:
      return 0;
  }
}

// The inverse of ScalarBits: `v.propid` must be set first, because its type picks the union
// member. Each cast drops the upper bits, so 0xFFFF read as a CEVT_I2 is -1 again.
void SetScalar(ce::CEPROPVAL& v, std::uint64_t bits) {
  switch (ce::TypeFromPropID(v.propid)) {
    case ce::CEVT_I2:
      v.val.iVal = static_cast<short>(bits);
      break;
    case ce::CEVT_UI2:
      v.val.uiVal = static_cast<ce::WORD>(bits);
      break;
    case ce::CEVT_I4:
      v.val.lVal = static_cast<ce::LONG>(bits);
      break;
    case ce::CEVT_UI4:
      v.val.ulVal = static_cast<ce::DWORD>(bits);
      break;
    case ce::CEVT_BOOL:
      v.val.boolVal = static_cast<ce::BOOL>(bits);
      break;
    case ce::CEVT_FILETIME:
      v.val.filetime = ce::MakeFileTime(bits);
      break;
    case ce::CEVT_R8:
      std::memcpy(&v.val.dblVal, &bits, sizeof bits);
      break;
    default:
      break;
  }
}

// A name of 1 to 31 characters, NUL-terminated within its 64 bytes.
std::optional<std::u16string> BlockName(std::span<const std::uint8_t> payload) {
  std::u16string name;
  for (std::size_t i = 0; i + 1 < payload.size(); i += 2) {
    const auto c = static_cast<char16_t>(payload[i] | payload[i + 1] << 8);
    if (c == u'\0') {
      // A first unit of NUL means no name at all, and the block is refused. What follows the first
      // NUL is not looked at.
      if (name.empty()) return std::nullopt;
      return name;
    }
    name.push_back(c);
  }
  return std::nullopt;
}

// Reads the unframed data after a "DBaseName" record. It must take exactly the bytes of the block,
// up to and including the end mark, because the next record header is read from where it leaves
// the reader.
std::optional<DatabaseBlock> ParseBlock(DumpReader& reader, std::span<const std::uint8_t> name_payload) {
  DatabaseBlock block;
  auto name = BlockName(name_payload);
  auto type = reader.TakeU32();
  auto sort_count = reader.TakeU16();
  if (!name || !type || !sort_count || *sort_count > ce::CEDB_MAXSORTORDER) return std::nullopt;
  block.name = *name;
  block.type = *type;
  for (ce::WORD i = 0; i < *sort_count; ++i) {
    auto propid = reader.TakeU32();
    auto flags = reader.TakeU32();
    if (!propid || !flags) return std::nullopt;
    const ce::WORD t = ce::TypeFromPropID(*propid);
    // A blob has no order to sort by, so it is refused here, before any database has been deleted
    // to make room for this one.
    if (!ce::IsPropertyType(t) || t == ce::CEVT_BLOB) return std::nullopt;
    block.sorts.push_back({*propid, *flags});
  }
  for (;;) {
    auto count = reader.TakeU16();
    if (!count) return std::nullopt;
    // A count of 0 is the end mark and the only good way out of the loop; a dump that stops before
    // it is refused. A database without records has the mark straight after its sort orders.
    if (*count == 0) return block;
    auto size = reader.TakeU32();
    if (!size) return std::nullopt;
    auto bytes = reader.Take(*size);
    if (!bytes) return std::nullopt;
    auto record = UnpackRecordImage(*count, *bytes);
    if (!record) return std::nullopt;
    block.records.push_back(std::move(*record));
  }
}

// Writes one database's block; kSendFailed when a write or a read fails.
// Nothing is written for a database that cannot be opened.
CopyResult DumpDatabase(DumpFile& file, ce::CEOID oid, const ce::CEDBASEINFO& info) {
  // Takes the whole fixed-size name field and then cuts it at the first NUL, so a name that fills
  // the field without a NUL is not read past its end.
  std::u16string name(info.szDbaseName, ce::CEDB_MAXDBASENAMELEN);
  name.resize(name.find(u'\0') == std::u16string::npos ? name.size() : name.find(u'\0'));
  ce::CEOID by_name = 0;
  // An object id of 0 makes the store look the database up by name. With CEDB_AUTOINCREMENT each
  // read moves on to the next record, which is what lets the loop below advance.
  ce::UniqueHandle db(ce::CeOpenDatabase(&by_name, name, 0, ce::CEDB_AUTOINCREMENT));
  // Must stay ahead of the first write: the database is then left out without a trace, and the
  // dump remains readable.
  if (!db) return kCopyDone;
  std::uint8_t name_bytes[kNameBytes] = {};
  for (std::size_t i = 0; i < name.size() && i < kNameBytes / 2; ++i) {
    name_bytes[2 * i] = static_cast<std::uint8_t>(name[i]);
    name_bytes[2 * i + 1] = static_cast<std::uint8_t>(name[i] >> 8);
  }
  if (WriteDumpRecord(file, kTagDatabaseName, 0, 0, 0, name_bytes, kNameBytes) == 0 ||
      !file.WriteU32(info.dwDbaseType) || !file.WriteU16(info.wNumSortOrder))
    return kSendFailed;
  for (ce::WORD i = 0; i < info.wNumSortOrder; ++i) {
    if (!file.WriteU32(info.rgSortSpecs[i].propid) || !file.WriteU32(info.rgSortSpecs[i].dwFlags)) return kSendFailed;
  }
  for (;;) {
    ce::BYTE* buffer = nullptr;
    ce::DWORD size = 0;
    ce::WORD count = 0;
    // The null buffer and CEDB_ALLOWREALLOC let the store allocate the record's memory, which is
    // freed here with LocalFree. A return of 0 stands for both the end of the records and a
    // failure; only the last error tells them apart.
    if (ce::CeReadRecordProps(db.get(), ce::CEDB_ALLOWREALLOC, &count, nullptr, &buffer, &size) == 0) {
      if (buffer) ce::LocalFree(buffer);
      if (ce::GetLastError() != ce::ERROR_NO_MORE_ITEMS) return kSendFailed;  // not all of it: no dump
      break;
    }
    // The string and blob pointers of the properties point into `buffer`, so the record is packed
    // before the buffer is freed.
    auto image = PackRecordImage(reinterpret_cast<const ce::CEPROPVAL*>(buffer), count);
    ce::LocalFree(buffer);
    // A record of no properties cannot be written, since its count of 0 would be read back as the
    // end mark.
    if (!image || count == 0 || !file.WriteU16(count) || !file.WriteU32(static_cast<ce::DWORD>(image->size())) ||
        !file.Write(image->data(), image->size()))
      return kSendFailed;
  }
  return file.WriteU16(0) ? kCopyDone : kSendFailed;
}

}  // namespace

std::vector<ce::CEPROPVAL> RecordImage::Bind() {
  // The pointers go into a copy, so `values` itself never holds one that could go stale. `data`
  // must have an entry for each value, at the same index.
  std::vector<ce::CEPROPVAL> bound = values;
  for (std::size_t i = 0; i < bound.size(); ++i) {
    const ce::WORD t = ce::TypeFromPropID(bound[i].propid);
    if (t == ce::CEVT_LPWSTR) {
      bound[i].val.lpwstr = reinterpret_cast<char16_t*>(data[i].data());
    } else if (t == ce::CEVT_BLOB) {
      bound[i].val.blob = {static_cast<ce::DWORD>(data[i].size()), data[i].empty() ? nullptr : data[i].data()};
    }
  }
  return bound;
}

// The property table is laid out first at its full size, and strings and blobs are appended behind
// it without padding, each offset being the size of `out` just before. With a string "AB" and a
// blob of 3 bytes the table takes 32 bytes, the string lies at 32 (6 bytes with its NUL), the blob
// at 38, and the image has 41 bytes.
std::optional<std::vector<std::uint8_t>> PackRecordImage(const ce::CEPROPVAL* values, ce::WORD count) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(count) * ce::kPropertyValueSize);
  for (ce::WORD i = 0; i < count; ++i) {
    const ce::CEPROPVAL& v = values[i];
    const std::size_t at = static_cast<std::size_t>(i) * ce::kPropertyValueSize;
    Put32(out, at, v.propid);
    Put16(out, at + 4, v.wLenData);
    Put16(out, at + 6, v.wFlags);
    const ce::WORD type = ce::TypeFromPropID(v.propid);
    if (type == ce::CEVT_LPWSTR) {
      if (v.val.lpwstr == nullptr) return std::nullopt;
      Put32(out, at + 8, static_cast<ce::DWORD>(out.size()));
      for (const char16_t* c = v.val.lpwstr;; ++c) {
        out.push_back(static_cast<std::uint8_t>(*c));
        out.push_back(static_cast<std::uint8_t>(*c >> 8));
        if (*c == u'\0') break;
      }
    } else if (type == ce::CEVT_BLOB) {
      if (v.val.blob.dwCount > 0 && v.val.blob.lpb == nullptr) return std::nullopt;
      Put32(out, at + 8, v.val.blob.dwCount);
      Put32(out, at + 12, static_cast<ce::DWORD>(out.size()));
      out.insert(out.end(), v.val.blob.lpb, v.val.blob.lpb + v.val.blob.dwCount);
    } else {
      const std::uint64_t bits = ScalarBits(v);
      // The low half comes first, so the two writes together form the little-endian 64-bit value
      // that Get64 reads.
      Put32(out, at + 8, static_cast<ce::DWORD>(bits));
      Put32(out, at + 12, static_cast<ce::DWORD>(bits >> 32));
    }
    // Offsets and the record's size are written as u32, so a larger image could not be described.
    if (out.size() > 0xFFFFFFFFu) return std::nullopt;
  }
  return out;
}

std::optional<RecordImage> UnpackRecordImage(ce::WORD count, std::span<const std::uint8_t> bytes) {
  const std::size_t table = static_cast<std::size_t>(count) * ce::kPropertyValueSize;
  // The table must fit before the loop reads from it; the size limit is the store's, checked here
  // on the raw bytes and again below on the unpacked sizes.
  if (count == 0 || bytes.size() < table || bytes.size() > ce::kMaxRecordSize) return std::nullopt;
  RecordImage image;
  std::set<ce::CEPROPID> seen;
  std::size_t record_size = 0;
  for (ce::WORD i = 0; i < count; ++i) {
    const std::size_t at = static_cast<std::size_t>(i) * ce::kPropertyValueSize;
    ce::CEPROPVAL v{};
    v.propid = Get32(bytes, at);
    v.wLenData = static_cast<ce::WORD>(bytes[at + 4] | bytes[at + 5] << 8);
    // The flags are only tested, not passed on: `v.wFlags` stays 0. A delete or not-found mark has
    // no meaning in a record that is written anew.
    const ce::WORD flags = static_cast<ce::WORD>(bytes[at + 6] | bytes[at + 7] << 8);
    const ce::WORD type = ce::TypeFromPropID(v.propid);
    // The insert fails for a property id already seen, so a record naming the same one twice is
    // refused.
    if (!ce::IsPropertyType(type) || !seen.insert(v.propid).second ||
        (flags & (ce::CEDB_PROPDELETE | ce::CEDB_PROPNOTFOUND)) != 0)
      return std::nullopt;
    std::vector<std::uint8_t> data;
    if (type == ce::CEVT_LPWSTR) {
      const std::size_t offset = Get32(bytes, at + 8);
      std::size_t end = offset;
      // Steps by whole units from the offset, so two zero bytes that belong to different units do
      // not end the string: in 41 00 00 42 00 00 the units are 0x0041 and 0x4200, and the NUL is
      // the last pair.
      for (;; end += 2) {
        if (end + 1 >= bytes.size()) return std::nullopt;  // no NUL in the record
        if (bytes[end] == 0 && bytes[end + 1] == 0) break;
      }
      // Counts the NUL: for "AB" at offset 32 the NUL is found at 36, and the length is 6.
      const std::size_t length = end + 2 - offset;
      if (length > ce::kMaxPropertyData) return std::nullopt;
      // Held as UTF-16 units, aligned for the string pointer.
      data.resize(length);
      std::memcpy(data.data(), bytes.data() + offset, length);
      // Each unit is put together from its little-endian bytes and stored in the machine's own
      // order, because Bind hands these bytes out as char16_t.
      std::vector<std::uint8_t> units(length);
      for (std::size_t k = 0; k + 1 < length; k += 2) {
        const auto c = static_cast<char16_t>(data[k] | data[k + 1] << 8);
        std::memcpy(units.data() + k, &c, 2);
      }
      data = std::move(units);
      record_size += ce::kPropertyValueSize + length;
    } else if (type == ce::CEVT_BLOB) {
      const std::size_t size = Get32(bytes, at + 8);
      const std::size_t offset = Get32(bytes, at + 12);
      // The offset is checked first so that the subtraction cannot wrap. In 100 bytes, a blob of
      // 20 at offset 90 is refused, as only 10 are left.
      if (size > ce::kMaxPropertyData || offset > bytes.size() || size > bytes.size() - offset) return std::nullopt;
      data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                  bytes.begin() + static_cast<std::ptrdiff_t>(offset + size));
      record_size += ce::kPropertyValueSize + size;
    } else {
      SetScalar(v, Get64(bytes, at + 8));
      record_size += ce::kPropertyValueSize;
    }
    image.values.push_back(v);
    // Pushed for scalars too, as an empty entry, to keep `data` in step with `values` for Bind.
    image.data.push_back(std::move(data));
  }
  // Several properties may point at the same bytes of the image, so the sum of their sizes can
  // exceed the limit even when the image itself did not.
  if (record_size > ce::kMaxRecordSize) return std::nullopt;
  return image;
}

std::optional<DatabaseDump> ParseDatabaseDump(std::span<const std::uint8_t> bytes) {
  DatabaseDump dump;
  const bool sound = ReadDumpRecords(bytes, [&](const DumpRecord& record, std::span<const std::uint8_t> payload,
                                                DumpReader& reader) {
    if (record.tag != kTagDatabaseName) return true;  // any other record is passed over with its payload
    if (record.length != kNameBytes) return false;
    // Takes the block's unframed data from the same reader that ReadDumpRecords goes on with, so
    // the next header is found right after the end mark.
    auto block = ParseBlock(reader, payload);
    if (!block) return false;
    dump.blocks.push_back(std::move(*block));
    return true;
  });
  if (!sound) return std::nullopt;
  return dump;
}

bool EmptyDatabase(const std::u16string& name) {
  ce::CEOID oid = 0;
  ce::UniqueHandle db(ce::CeOpenDatabase(&oid, name, 0, ce::CEDB_AUTOINCREMENT));
  if (!db) return false;
  for (;;) {
    ce::BYTE* buffer = nullptr;
    ce::DWORD size = 0;
    ce::WORD count = 0;
    // The record is read for its object id alone. The read has already moved the position on when
    // the record is deleted, so the next pass finds the one after it. An empty database ends at
    // the first read and counts as success.
    const ce::CEOID record = ce::CeReadRecordProps(db.get(), ce::CEDB_ALLOWREALLOC, &count, nullptr, &buffer, &size);
    if (buffer) ce::LocalFree(buffer);
    if (record == 0) return ce::GetLastError() == ce::ERROR_NO_MORE_ITEMS;
    if (!ce::CeDeleteRecord(db.get(), record)) return false;
  }
}

ce::HANDLE OpenOrCreateDatabase(const std::u16string& name, ce::DWORD type,
                                const std::vector<ce::SORTORDERSPEC>& sorts) {
  ce::CEOID oid = 0;
  // Opened only to learn whether the name exists and to get its object id into `oid`.
  ce::HANDLE existing = ce::CeOpenDatabase(&oid, name, 0, 0);
  if (ce::IsValidHandle(existing)) {
    // The handle has to be closed first, since a database that is open cannot be deleted.
    ce::CloseHandle(existing);
    if (ce::CeDeleteDatabase(oid)) {
      // The new database has an object id of its own, which replaces the deleted one's in `oid`.
      // When the delete fails instead, `oid` still names the old database, and that one is opened
      // below once it is empty.
      oid = ce::CeCreateDatabase(name, type, static_cast<ce::WORD>(sorts.size()), sorts.data());
    } else if (!EmptyDatabase(name)) {
      oid = 0;
    }
  } else {
    oid = ce::CeCreateDatabase(name, type, static_cast<ce::WORD>(sorts.size()), sorts.data());
  }
  // Must come before the open: with an id of 0 that call would search by name, and it is given
  // none.
  if (oid == 0) return ce::InvalidHandle();
  return ce::CeOpenDatabase(&oid, {}, 0, 0);
}

CopyResult WriteDatabaseDump(const Paths& paths, const SelectionFlags& selection, Progress& progress) {
  DumpFile file;
  if (!file.Create(paths.database_dump) || !WriteHeaderRecord(file)) return kSendFailed;
  // When databases are not chosen the dump is still made, with just "Header" and "Eof"; the
  // receiving side reads it as sound, with no blocks, and changes no database.
  if (selection[kDatabases]) {
    progress.SetTexts(kTextSend, kTextScanningDatabases);
    progress.ShowPercent(0);
    // Type 0 asks for databases of every type.
    ce::UniqueHandle find(ce::CeFindFirstDatabase(0));
    if (!find) return kSendFailed;
    for (;;) {
      const ce::CEOID oid = ce::CeFindNextDatabase(find.get());
      // As with records, 0 means the end or a failure, and only "no more items" is taken as the
      // end, so that a broken walk does not pass for a complete dump.
      if (oid == 0) {
        if (ce::GetLastError() != ce::ERROR_NO_MORE_ITEMS) return kSendFailed;
        break;
      }
      ce::CEOIDINFO info{};
      // A database whose information cannot be had, for one deleted since the walk found it, is
      // passed over and does not fail the dump.
      if (!ce::CeOidGetInfo(oid, &info) || info.wObjType != ce::OBJTYPE_DATABASE) continue;
      if (DumpDatabase(file, oid, info.infDatabase) != kCopyDone) return kSendFailed;
    }
    progress.ShowPercent(100);
    TickWait(500);
  }
  // Writes are buffered, so a failure to store the last bytes may show only in Close; its result
  // counts as much as the writes before it.
  if (WriteDumpRecord(file, kTagEnd, 0, 0, 0, nullptr, 0) == 0 || !file.Close()) return kSendFailed;
  return kCopyDone;
}

CopyResult RestoreDatabases(const Paths& paths, Progress& progress) {
  const auto bytes = ReadWholeFile(paths.database_dump);
  if (!bytes) return kReceiveFailed;
  // The whole dump is unpacked before the first database is touched, so a fault in its last block
  // is found while all the old databases are still there.
  auto dump = ParseDatabaseDump(*bytes);
  if (!dump) return kReceiveFailed;
  progress.SetTexts(kTextReceive, kTextChangingDatabases);
  progress.ShowPercent(0);
  // Blocks are committed one by one: if the third fails, the first two stay replaced and the rest
  // are not touched.
  for (DatabaseBlock& block : dump->blocks) {
    // Each database is replaced as one change of the store: whatever stops
    // the restore, even a kill, leaves it the old one or the new one, whole.
    ce::ObjectStoreChange change;
    if (!change.Begun()) return kReceiveFailed;
    // Declared after `change`, so on an early return the handle is closed before the uncommitted
    // change ends.
    ce::UniqueHandle db(OpenOrCreateDatabase(block.name, block.type, block.sorts));
    if (!db) return kReceiveFailed;
    for (RecordImage& record : block.records) {
      // The bound values point into `record`, which must stay unchanged until the write below has
      // returned.
      const auto values = record.Bind();
      // An object id of 0 makes the store add a new record; it returns 0 when it could not.
      if (ce::CeWriteRecordProps(db.get(), 0, static_cast<ce::WORD>(values.size()), values.data()) == 0)
        return kReceiveFailed;
    }
    // Closes the database before the commit, while the change is still open.
    db.reset();
    if (!change.Commit()) return kReceiveFailed;
  }
  progress.ShowPercent(100);
  TickWait(500);
  return kCopyDone;
}

}  // namespace mirrel
