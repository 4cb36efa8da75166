// Databases: search, information, creation, deletion and opening.
#include <cstring>
#include <memory>

#include "ce/last_error.h"
#include "ce/object_store.h"
#include "ce/text.h"
#include "database_handle.h"
#include "open_marks.h"
#include "store_db.h"

namespace ce {

namespace {

using namespace objectstore;

// A search keeps no query open between calls, just its filter and the last id it returned. Each
// step looks for the next higher id, so databases deleted meanwhile do not upset it.
class DatabaseSearch : public HandleObject {
 public:
  const char* Kind() const override { return "database search"; }
  DWORD type = 0;
  CEOID last = 0;
};

// At most 31 characters pass, which leaves room for the terminator in szDbaseName. An embedded NUL
// is refused because readers of that field would see the name cut short there.
bool ValidName(std::u16string_view name) {
  return !name.empty() && name.size() < static_cast<std::size_t>(CEDB_MAXDBASENAMELEN) &&
         name.find(u'\0') == std::u16string_view::npos;
}

// Each sort order becomes 8 bytes, the property id and then the flags, low byte first whatever the
// machine's own order. For example 0x0001001F is stored as 1F 00 01 00.
std::vector<std::uint8_t> PackSorts(WORD count, const SORTORDERSPEC* sorts) {
  std::vector<std::uint8_t> out;
  for (WORD i = 0; i < count; ++i) {
    for (DWORD word : {sorts[i].propid, sorts[i].dwFlags}) {
      for (int b = 0; b < 4; ++b) out.push_back(static_cast<std::uint8_t>(word >> (8 * b)));
    }
  }
  return out;
}

void FillDatabaseInfo(sqlite3* db, const DatabaseRow& row, CEDBASEINFO* info, bool* failed) {
  *info = CEDBASEINFO{};
  info->dwFlags = CEDB_VALIDNAME | CEDB_VALIDTYPE | CEDB_VALIDSORTSPEC | CEDB_VALIDMODTIME;
  // The structure was zeroed above, so the copied name is already terminated.
  std::copy(row.name.begin(), row.name.end(), info->szDbaseName);
  info->dwDbaseType = row.type;
  info->wNumSortOrder = row.sort_count;
  std::copy(row.sorts, row.sorts + row.sort_count, info->rgSortSpecs);
  info->ftLastModified = MakeFileTime(row.modified);
  Statement count(db, "SELECT count(*) FROM objects WHERE parent = ?");
  count.Bind(1, row.oid);
  // Types 31 and 65 are strings and blobs; a string counts 2 more for its NUL. An I4 and a string
  // of stored length 8 give 16 + 16 + 8 + 2 = 42. The sum over no rows is NULL, which ifnull turns
  // into 0.
  Statement size(db,
                 "SELECT ifnull(sum(16 + CASE p.propid & 65535 WHEN 31 THEN length(p.value) + 2 "
                 "WHEN 65 THEN length(p.value) ELSE 0 END), 0) "
                 "FROM props p JOIN objects o ON p.record = o.oid WHERE o.parent = ?");
  size.Bind(1, row.oid);
  if (count.Step() != SQLITE_ROW || size.Step() != SQLITE_ROW) {
    *failed = true;
    return;
  }
  // Capped before the cast, since a WORD would wrap: 70000 records would show as 4464 instead of
  // 65535.
  info->wNumRecords = static_cast<WORD>(std::min<std::int64_t>(count.Int(0), 0xFFFF));
  info->dwSize = static_cast<DWORD>(std::min<std::int64_t>(size.Int(0), 0xFFFFFFFF));
}

// The id of the database named `name`; 0 with the last error when there is none.
CEOID IdOfName(std::u16string_view name) {
  // This store call ends on return, so the database may be gone before the caller uses the id.
  // CeOpenDatabase therefore looks it up again once it holds its mark.
  StoreCall call(false);
  if (call.Error()) return Fail<CEOID>(call.Error());
  bool failed = false;
  auto row = FindDatabaseByName(call.Db(), name, &failed);
  if (!row) return Fail<CEOID>(failed ? kStoreIoFailed : ERROR_FILE_NOT_FOUND);
  return row->oid;
}

}  // namespace

// The store is not touched here, so an empty or unreadable one still gives a handle, and the
// trouble shows at the first CeFindNextDatabase.
HANDLE CeFindFirstDatabase(DWORD type) {
  auto search = std::make_shared<DatabaseSearch>();
  search->type = type;
  return InsertHandle(search);
}

CEOID CeFindNextDatabase(HANDLE find) {
  auto search = LookupHandleAs<DatabaseSearch>(find);
  if (!search) return Fail<CEOID>(ERROR_INVALID_HANDLE);
  StoreCall call(false);
  if (call.Error()) return Fail<CEOID>(call.Error());
  Statement s(call.Db(), "SELECT oid FROM databases WHERE oid > ? AND (? = 0 OR type = ?) ORDER BY oid LIMIT 1");
  s.Bind(1, search->last).Bind(2, search->type).Bind(3, search->type);
  const int rc = s.Step();
  if (rc == SQLITE_DONE) return Fail<CEOID>(ERROR_NO_MORE_ITEMS);
  if (rc != SQLITE_ROW) return Fail<CEOID>(kStoreIoFailed);
  // The place moves only when a database was found. After a 259 the same search can be asked again
  // and will return a database made since.
  search->last = static_cast<CEOID>(s.Int(0));
  return search->last;
}

BOOL CeOidGetInfo(CEOID oid, CEOIDINFO* info) {
  if (info == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  StoreCall call(false);
  if (call.Error()) return Fail(call.Error());
  Statement s(call.Db(), "SELECT kind, ifnull(parent, 0) FROM objects WHERE oid = ?");
  s.Bind(1, oid);
  const int rc = s.Step();
  if (rc == SQLITE_DONE) return Fail(ERROR_INVALID_PARAMETER);
  if (rc != SQLITE_ROW) return Fail(kStoreIoFailed);
  *info = CEOIDINFO{};
  info->wObjType = static_cast<WORD>(s.Int(0));
  if (info->wObjType == OBJTYPE_RECORD) {
    info->infRecord.oidParent = static_cast<CEOID>(s.Int(1));
    return 1;
  }
  bool failed = false;
  auto row = FindDatabase(call.Db(), oid, &failed);
  if (row) FillDatabaseInfo(call.Db(), *row, &info->infDatabase, &failed);
  // An object that is not a record must have its row in databases; when that is missing the store
  // is reported as failing, not the id as unknown.
  if (failed || !row) return Fail(kStoreIoFailed);
  return 1;
}

CEOID CeCreateDatabase(std::u16string_view name, DWORD type, WORD sort_count, const SORTORDERSPEC* sorts) {
  if (!ValidName(name) || sort_count > CEDB_MAXSORTORDER || (sort_count > 0 && sorts == nullptr))
    return Fail<CEOID>(ERROR_INVALID_PARAMETER);
  // Sort orders are checked before the store is opened, so a bad argument never starts a change.
  for (WORD i = 0; i < sort_count; ++i) {
    const WORD t = TypeFromPropID(sorts[i].propid);
    if (!IsPropertyType(t) || t == CEVT_BLOB) return Fail<CEOID>(ERROR_INVALID_PARAMETER);
  }
  StoreCall call(true);
  if (call.Error()) return Fail<CEOID>(call.Error());
  bool failed = false;
  if (FindDatabaseByName(call.Db(), name, &failed)) return Fail<CEOID>(ERROR_ALREADY_EXISTS);
  if (failed) return Fail<CEOID>(kStoreIoFailed);
  // The row in objects comes first because it yields the id, from the numbering that records
  // share. The databases row then reuses that id.
  Statement object(call.Db(), "INSERT INTO objects(kind, parent) VALUES (?, NULL)");
  object.Bind(1, kKindDatabase);
  if (object.Step() != SQLITE_DONE) return Fail<CEOID>(kStoreIoFailed);
  const CEOID oid = static_cast<CEOID>(sqlite3_last_insert_rowid(call.Db()));
  const auto packed = PackSorts(sort_count, sorts);
  // `folded` holds the name in ASCII upper case beside the name as given. The 0 for `modified` is
  // a placeholder that TouchDatabase replaces before the commit.
  Statement s(call.Db(), "INSERT INTO databases(oid, name, folded, type, sorts, modified) VALUES (?, ?, ?, ?, ?, 0)");
  s.Bind(1, oid).BindText16(2, name).BindText16(3, AsciiUpper(name)).Bind(4, type).BindBlob(5, packed.data(),
                                                                                             packed.size());
  if (s.Step() != SQLITE_DONE || !TouchDatabase(call.Db(), oid)) return Fail<CEOID>(kStoreIoFailed);
  return call.Commit() ? oid : 0;
}

BOOL CeDeleteDatabase(CEOID oid) {
  {
    // Looking first lets an unknown id answer 87 before a mark is tried. The block closes this
    // store call before the mark is taken, the same order as in CeOpenDatabase: mark first, then
    // store.
    StoreCall call(false);
    if (call.Error()) return Fail(call.Error());
    bool failed = false;
    if (!FindDatabase(call.Db(), oid, &failed)) return Fail(failed ? kStoreIoFailed : ERROR_INVALID_PARAMETER);
  }
  auto mark = std::make_unique<DeletionMark>();
  if (!mark->Take(oid)) return 0;
  StoreCall call(true);
  if (call.Error()) return Fail(call.Error());
  Statement s(call.Db(), "DELETE FROM objects WHERE oid = ? AND kind = ?");
  s.Bind(1, oid).Bind(2, kKindDatabase);
  if (s.Step() != SQLITE_DONE) return Fail(kStoreIoFailed);
  // Another process may have deleted the database between the first look and the mark, in which
  // case no row is changed here.
  if (sqlite3_changes(call.Db()) == 0) return Fail(ERROR_INVALID_PARAMETER);
  if (!call.Commit()) return 0;
  // The mark is passed on instead of ending with this function, because inside an
  // ObjectStoreChange the deletion is not lasting until that change commits.
  HoldForChange(std::move(mark));
  return 1;
}

HANDLE CeOpenDatabase(CEOID* oid, std::u16string_view name, CEPROPID sort, DWORD flags) {
  if ((flags & ~CEDB_AUTOINCREMENT) != 0) return Fail(ERROR_INVALID_PARAMETER, InvalidHandle());
  if (FaultNow(ObjectStoreCall::kOpen)) return InvalidHandle();
  // A non-zero *oid wins and the name is then ignored, not even checked. *oid is written only near
  // the end, so a failed open leaves it as it was.
  CEOID id = oid ? *oid : 0;
  if (id == 0) {
    if (!ValidName(name)) return Fail(ERROR_INVALID_PARAMETER, InvalidHandle());
    id = IdOfName(name);
    if (id == 0) return InvalidHandle();
  }
  // The handle owns its mark, so each early return below drops both together.
  auto handle = std::make_shared<DatabaseHandle>();
  handle->db = id;
  handle->autoincrement = (flags & CEDB_AUTOINCREMENT) != 0;
  // The mark first: a deletion under way finishes before the database is looked at.
  if (!handle->mark.Take(id)) return Fail(kStoreIoFailed, InvalidHandle());
  {
    StoreCall call(false);
    if (call.Error()) return Fail(call.Error(), InvalidHandle());
    bool failed = false;
    auto row = FindDatabase(call.Db(), id, &failed);
    if (!row) return Fail(failed ? kStoreIoFailed : ERROR_FILE_NOT_FOUND, InvalidHandle());
    if (sort != 0) {
      for (WORD i = 0; i < row->sort_count; ++i) {
        // The whole property id must match, number and type. Without a match the open is refused
        // instead of falling back to the order of creation.
        if (row->sorts[i].propid == sort) handle->sort = row->sorts[i];
      }
      if (!handle->sort) return Fail(ERROR_INVALID_PARAMETER, InvalidHandle());
    }
  }
  if (oid) *oid = id;
  return InsertHandle(handle);
}

}  // namespace ce
