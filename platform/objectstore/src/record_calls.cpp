// Records of an open database: reading, writing, deleting and seeking, in the
// handle's order.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <numeric>

#include "ce/clipboard.h"
#include "ce/last_error.h"
#include "ce/object_store.h"
#include "database_handle.h"
#include "property_value.h"
#include "store_db.h"

namespace ce {

namespace objectstore {

namespace {

// The properties of a record, in the order they were first written.
bool LoadProperties(sqlite3* db, CEOID record, std::vector<StoredProperty>* out) {
  // An update keeps a property's row and so its place here; one deleted and written again gets a
  // new row and comes last.
  Statement s(db, "SELECT propid, value FROM props WHERE record = ? ORDER BY rowid");
  s.Bind(1, record);
  out->clear();
  int rc;
  while ((rc = s.Step()) == SQLITE_ROW) out->push_back({static_cast<CEPROPID>(s.Int(0)), s.Blob(1)});
  // A step that fails midway leaves `*out` holding part of the record, so callers drop it when
  // this is false.
  return rc == SQLITE_DONE;
}

// True when `record` is a record of `db`; *failed when the store failed.
bool IsRecordOf(sqlite3* db, CEOID record, CEOID database, bool* failed) {
  Statement s(db, "SELECT 1 FROM objects WHERE oid = ? AND parent = ? AND kind = ?");
  // Databases and records share one space of ids, so the kind and the parent are matched too. The
  // id of a database, or of another database's record, gives no row and is no failure.
  s.Bind(1, record).Bind(2, database).Bind(3, kKindRecord);
  const int rc = s.Step();
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) *failed = true;
  return rc == SQLITE_ROW;
}

// A record with the string "bolt" and one number counts 16 + 10 for the string (five units with
// the NUL) and 16 for the number, 42 in all.
DWORD RecordSize(const std::vector<StoredProperty>& props) {
  DWORD n = 0;
  for (const auto& p : props) n += RecordBytes(p);
  return n;
}

}  // namespace

// Records with equal keys, or read without a sort order, go by oid. Two different records
// therefore don't compare equal, which gives Resolve one exact place for each entry.
int DatabaseHandle::Compare(const OrderEntry& a, const OrderEntry& b) const {
  if (sort) {
    const int c = CompareForSort(TypeFromPropID(sort->propid), a.key ? &*a.key : nullptr, b.key ? &*b.key : nullptr,
                                 sort->dwFlags);
    if (c != 0) return c;
  }
  return a.oid < b.oid ? -1 : (b.oid < a.oid ? 1 : 0);
}

// Needs a handle with a sort order. There is no tie-break by oid, so every record with the key's
// value gives 0 and a search can find where that run starts and ends.
int DatabaseHandle::CompareToKey(const OrderEntry& a, const std::vector<std::uint8_t>& key) const {
  return CompareForSort(TypeFromPropID(sort->propid), a.key ? &*a.key : nullptr, &key, sort->dwFlags);
}

// Gives the records in the handle's order, built again only when the store's version has moved.
// The pointer is to the handle's own list: hold the handle's lock while using it, and expect the
// next call to replace its contents.
const std::vector<OrderEntry>* DatabaseHandle::Order(sqlite3* sdb) {
  const auto version = StoreVersion(sdb);
  if (version_ && *version_ == version) return &order_;
  std::vector<OrderEntry> order;
  Statement s(sdb,
              "SELECT o.oid, p.value FROM objects o LEFT JOIN props p ON p.record = o.oid AND p.propid = ? "
              "WHERE o.parent = ? AND o.kind = ? ORDER BY o.oid");
  // The left join keeps records without the sort property, with a NULL value that leaves their key
  // unset. Without a sort order the value is ignored.
  s.Bind(1, sort ? sort->propid : 0).Bind(2, db).Bind(3, kKindRecord);
  int rc;
  while ((rc = s.Step()) == SQLITE_ROW) {
    OrderEntry e{static_cast<CEOID>(s.Int(0)), std::nullopt};
    if (sort && !s.IsNull(1)) e.key = s.Blob(1);
    order.push_back(std::move(e));
  }
  if (rc != SQLITE_DONE) {
    // Without a version the next call has to read again, so the list from before the failure is
    // not served as current.
    version_.reset();
    SetLastError(kStoreIoFailed);
    return nullptr;
  }
  if (sort) {
    // Sorted by their places, then moved once into that order (GCC 12 with
    // -fsanitize=thread takes the keys that a sort moves about for unset).
    std::vector<std::size_t> places(order.size());
    std::iota(places.begin(), places.end(), std::size_t{0});
    // std::sort may reorder equal elements, but Compare's tie-break by oid leaves none, so each
    // rebuild gives the same order.
    std::sort(places.begin(), places.end(),
              [&](std::size_t a, std::size_t b) { return Compare(order[a], order[b]) < 0; });
    std::vector<OrderEntry> sorted;
    sorted.reserve(order.size());
    for (std::size_t p : places) sorted.push_back(std::move(order[p]));
    order = std::move(sorted);
  }
  order_ = std::move(order);
  version_ = version;
  return &order_;
}

// Finds the place of the handle's position in `order`, which must be sorted by Compare. The
// position remembers an entry and not an index, so records added or deleted before it don't shift
// it.
std::size_t DatabaseHandle::Resolve(const std::vector<OrderEntry>& order) const {
  auto less = [this](const OrderEntry& a, const OrderEntry& b) { return Compare(a, b) < 0; };
  switch (position.kind) {
    case Position::kStart:
      return 0;
    case Position::kAt:
      // When the entry's record has been deleted, this is the place of the one that followed it.
      return static_cast<std::size_t>(std::lower_bound(order.begin(), order.end(), position.entry, less) -
                                      order.begin());
    case Position::kAfter:
      // After reading the record with count 10, suppose the next one (20) is deleted and one with
      // count 1 is added. The order is now 1, 10, 20, 30 and the result is 2, the remaining 20.
      return static_cast<std::size_t>(std::upper_bound(order.begin(), order.end(), position.entry, less) -
                                      order.begin());
  }
  return order.size();
}

// The shared pointer keeps the handle's object alive for the length of the call, even when another
// thread closes the handle.
std::shared_ptr<DatabaseHandle> LookupDatabase(HANDLE h) {
  auto handle = LookupHandleAs<DatabaseHandle>(h);
  if (!handle) SetLastError(ERROR_INVALID_HANDLE);
  return handle;
}

}  // namespace objectstore

using namespace objectstore;

// Reads the record at the handle's position. The position moves in the last step only, so after a
// failure, a buffer too small included, the same record can be asked for again.
CEOID CeReadRecordProps(HANDLE h, DWORD flags, WORD* prop_count, const CEPROPID* prop_ids, BYTE** buffer,
                        DWORD* buffer_size) {
  auto handle = LookupDatabase(h);
  if (!handle) return 0;
  // Null `prop_ids` asks for every property, and `*prop_count` is then only written. With ids
  // given it is the length of their array and may not be 0.
  if (prop_count == nullptr || buffer == nullptr || buffer_size == nullptr || (flags & ~CEDB_ALLOWREALLOC) != 0 ||
      (prop_ids != nullptr && *prop_count == 0))
    return Fail<CEOID>(ERROR_INVALID_PARAMETER);
  std::lock_guard g(handle->lock);
  StoreCall call(false);
  if (call.Error()) return Fail<CEOID>(call.Error());
  const auto* order = handle->Order(call.Db());
  if (!order) return 0;
  const std::size_t at = handle->Resolve(*order);
  if (at >= order->size()) return Fail<CEOID>(ERROR_NO_MORE_ITEMS);
  // Asked after the end has been ruled out, so a read past the last record doesn't use up the
  // hook.
  if (FaultNow(ObjectStoreCall::kRead)) return 0;
  const OrderEntry& entry = (*order)[at];
  std::vector<StoredProperty> props;
  if (!LoadProperties(call.Db(), entry.oid, &props)) return Fail<CEOID>(kStoreIoFailed);

  // The values point into `props`, which must stay unchanged until Pack is done.
  std::vector<ReadValue> values;
  if (prop_ids == nullptr) {
    for (const auto& p : props) values.push_back({p.propid, &p});
  } else {
    for (WORD i = 0; i < *prop_count; ++i) {
      auto found = std::find_if(props.begin(), props.end(), [&](const auto& p) { return p.propid == prop_ids[i]; });
      values.push_back({prop_ids[i], found == props.end() ? nullptr : &*found});
    }
  }
  const std::size_t needed = PackedSize(values);
  if (*buffer == nullptr || *buffer_size < needed) {
    // A null buffer without the flag ends here too, which is how a caller learns the size needed.
    if (!(flags & CEDB_ALLOWREALLOC)) {
      *buffer_size = static_cast<DWORD>(needed);
      return Fail<CEOID>(ERROR_INSUFFICIENT_BUFFER);
    }
    auto* fresh = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, std::max<std::size_t>(needed, 1)));
    if (!fresh) return Fail<CEOID>(ERROR_NOT_ENOUGH_MEMORY);
    // The old buffer goes only once the new one is there, so a failed allocation leaves the
    // caller's as it was. With the flag set, a buffer passed in must therefore come from
    // LocalAlloc.
    if (*buffer) LocalFree(*buffer);
    *buffer = fresh;
    *buffer_size = static_cast<DWORD>(needed);
  } else if (reinterpret_cast<std::uintptr_t>(*buffer) % alignof(CEPROPVAL) != 0) {
    // Pack puts the CEPROPVAL array at the buffer's start, so a caller's own buffer has to be
    // aligned for it.
    return Fail<CEOID>(ERROR_INVALID_PARAMETER);
  }
  Pack(values, *buffer);
  *prop_count = static_cast<WORD>(values.size());
  handle->position = {handle->autoincrement ? Position::kAfter : Position::kAt, entry};
  return entry.oid;
}

// Writes a record's changes as one transaction; record 0 makes a new one. Each early return leaves
// the StoreCall without its commit, so neither the new row nor part of the changes stays.
CEOID CeWriteRecordProps(HANDLE h, CEOID record, WORD prop_count, const CEPROPVAL* values) {
  auto handle = LookupDatabase(h);
  if (!handle) return 0;
  if (prop_count > 0 && values == nullptr) return Fail<CEOID>(ERROR_INVALID_PARAMETER);
  // Every value is checked before anything is written.
  std::map<CEPROPID, std::optional<StoredProperty>> changes;  // none: delete
  // The map sorts by property id; this keeps the caller's order, in which new properties get their
  // rows.
  std::vector<CEPROPID> order;
  for (WORD i = 0; i < prop_count; ++i) {
    const CEPROPVAL& v = values[i];
    // A property may be named once per call, a deletion counting as well.
    if (changes.count(v.propid)) return Fail<CEOID>(ERROR_INVALID_PARAMETER);
    if (v.wFlags & CEDB_PROPDELETE) {
      if (!IsPropertyType(TypeFromPropID(v.propid))) return Fail<CEOID>(ERROR_INVALID_PARAMETER);
      changes[v.propid] = std::nullopt;
    } else {
      auto stored = ToStored(v);
      if (!stored) return Fail<CEOID>(ERROR_INVALID_PARAMETER);
      changes[v.propid] = std::move(stored);
    }
    order.push_back(v.propid);
  }
  if (FaultNow(ObjectStoreCall::kWrite)) return 0;
  std::lock_guard g(handle->lock);
  StoreCall call(true);
  if (call.Error()) return Fail<CEOID>(call.Error());
  sqlite3* db = call.Db();
  CEOID oid = record;
  std::vector<StoredProperty> props;
  if (record == 0) {
    Statement s(db, "INSERT INTO objects(kind, parent) VALUES (?, ?)");
    s.Bind(1, kKindRecord).Bind(2, handle->db);
    if (s.Step() != SQLITE_DONE) return Fail<CEOID>(kStoreIoFailed);
    // Taken before the inserts into `props`, which change the last rowid too.
    oid = static_cast<CEOID>(sqlite3_last_insert_rowid(db));
  } else {
    bool failed = false;
    if (!IsRecordOf(db, record, handle->db, &failed)) return Fail<CEOID>(failed ? kStoreIoFailed : ERROR_INVALID_PARAMETER);
  }
  for (CEPROPID propid : order) {
    const auto& change = changes[propid];
    if (!change) {
      // Deleting a property the record doesn't have succeeds without effect.
      Statement s(db, "DELETE FROM props WHERE record = ? AND propid = ?");
      s.Bind(1, oid).Bind(2, propid);
      if (s.Step() != SQLITE_DONE) return Fail<CEOID>(kStoreIoFailed);
      continue;
    }
    Statement s(db,
                "INSERT INTO props(record, propid, value) VALUES (?, ?, ?) "
                "ON CONFLICT(record, propid) DO UPDATE SET value = excluded.value");
    s.Bind(1, oid).Bind(2, propid).BindBlob(3, change->value.data(), change->value.size());
    if (s.Step() != SQLITE_DONE) return Fail<CEOID>(kStoreIoFailed);
  }
  // The limits hold for the whole record, so it is read back with the properties this call didn't
  // name. Two blobs that each pass ToStored can still be too much together, and deleting the last
  // property is refused.
  if (!LoadProperties(db, oid, &props)) return Fail<CEOID>(kStoreIoFailed);
  if (props.empty() || RecordSize(props) > kMaxRecordSize) return Fail<CEOID>(ERROR_INVALID_PARAMETER);
  if (!TouchDatabase(db, handle->db)) return Fail<CEOID>(kStoreIoFailed);
  return call.Commit() ? oid : 0;
}

BOOL CeDeleteRecord(HANDLE h, CEOID record) {
  auto handle = LookupDatabase(h);
  if (!handle) return 0;
  std::lock_guard g(handle->lock);
  StoreCall call(true);
  if (call.Error()) return Fail(call.Error());
  Statement s(call.Db(), "DELETE FROM objects WHERE oid = ? AND parent = ? AND kind = ?");
  s.Bind(1, record).Bind(2, handle->db).Bind(3, kKindRecord);
  if (s.Step() != SQLITE_DONE) return Fail(kStoreIoFailed);
  // Must come before TouchDatabase, whose UPDATE would replace the count. Rows removed by the
  // cascade don't count, so 0 means there was no such record in this database.
  if (sqlite3_changes(call.Db()) == 0) return Fail(ERROR_INVALID_PARAMETER);
  if (!TouchDatabase(call.Db(), handle->db)) return Fail(kStoreIoFailed);
  return call.Commit() ? 1 : 0;
}

// Each kind of seek works out an index into the handle's order, and one range check at the end
// serves them all. A failed seek leaves the position and `*index` alone.
CEOID CeSeekDatabase(HANDLE h, DWORD seek_type, std::uintptr_t value, DWORD* index) {
  auto handle = LookupDatabase(h);
  if (!handle) return 0;
  std::lock_guard g(handle->lock);
  const bool by_value = seek_type == CEDB_SEEK_VALUESMALLER || seek_type == CEDB_SEEK_VALUEFIRSTEQUAL ||
                        seek_type == CEDB_SEEK_VALUEGREATER || seek_type == CEDB_SEEK_VALUENEXTEQUAL;
  std::vector<std::uint8_t> key;
  if (by_value) {
    const auto* v = reinterpret_cast<const CEPROPVAL*>(value);
    // For these seeks `value` is the address of a CEPROPVAL, whose property must be the one the
    // handle is sorted by.
    if (!handle->sort || v == nullptr || v->propid != handle->sort->propid) return Fail<CEOID>(ERROR_INVALID_PARAMETER);
    auto stored = ToStored(*v);
    if (!stored) return Fail<CEOID>(ERROR_INVALID_PARAMETER);
    key = std::move(stored->value);
  }
  StoreCall call(false);
  if (call.Error()) return Fail<CEOID>(call.Error());
  const auto* order = handle->Order(call.Db());
  if (!order) return 0;
  const auto size = static_cast<std::int64_t>(order->size());
  const auto here = static_cast<std::int64_t>(handle->Resolve(*order));
  // std::lower_bound wants a value to compare with; the int is a placeholder and the key comes
  // from the capture.
  auto key_less = [&](const OrderEntry& e, int) { return handle->CompareToKey(e, key) < 0; };
  auto key_not_greater = [&](const OrderEntry& e, int) { return handle->CompareToKey(e, key) <= 0; };
  std::int64_t at = -1;
  switch (seek_type) {
    case CEDB_SEEK_CEOID: {
      auto it = std::find_if(order->begin(), order->end(),
                             [&](const OrderEntry& e) { return e.oid == static_cast<CEOID>(value); });
      if (it != order->end()) at = it - order->begin();
      break;
    }
    case CEDB_SEEK_BEGINNING:
      at = static_cast<DWORD>(value);
      break;
    case CEDB_SEEK_END:
      at = size - 1 - static_cast<DWORD>(value);
      break;
    case CEDB_SEEK_CURRENT:
      // The low 32 bits are taken as signed, so 0xFFFFFFFF steps back by one.
      at = here + static_cast<LONG>(static_cast<DWORD>(value));
      break;
    case CEDB_SEEK_VALUEFIRSTEQUAL: {
      const auto first = std::lower_bound(order->begin(), order->end(), 0, key_less) - order->begin();
      if (first < size && handle->CompareToKey((*order)[first], key) == 0) at = first;
      break;
    }
    case CEDB_SEEK_VALUENEXTEQUAL:
      if (here + 1 < size && handle->CompareToKey((*order)[here + 1], key) == 0) at = here + 1;
      break;
    case CEDB_SEEK_VALUESMALLER:
      // With counts 10, 20, 20, 30 and key 20 the first place not below the key is 1, so this
      // gives 0. When no record comes before the key it gives -1, which the range check refuses.
      at = (std::lower_bound(order->begin(), order->end(), 0, key_less) - order->begin()) - 1;
      break;
    case CEDB_SEEK_VALUEGREATER:
      // Skips the records equal to the key as well: in the same example it gives 3, the record
      // with 30.
      at = std::lower_bound(order->begin(), order->end(), 0, key_not_greater) - order->begin();
      break;
    default:
      return Fail<CEOID>(ERROR_INVALID_PARAMETER);
  }
  if (at < 0 || at >= size) return Fail<CEOID>(ERROR_NO_MORE_ITEMS);
  const OrderEntry& entry = (*order)[static_cast<std::size_t>(at)];
  // Set to the record itself even on an auto-increment handle, so that the next read returns the
  // record sought.
  handle->position = {Position::kAt, entry};
  if (index) *index = static_cast<DWORD>(at);
  return entry.oid;
}

}  // namespace ce
