// objectstore.db: the schema, the process's connection and what every call
// starts with (the connection locked, a transaction begun).
#pragma once
#include <sqlite3.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "ce/last_error.h"
#include "ce/object_store.h"
#include "ce/sqlite_store.h"

namespace ce::objectstore {

using sql::Statement;
using sql::Transaction;

inline constexpr DWORD kStoreIoFailed = 1016;  // objectstore.db cannot be read or written
inline constexpr int kKindDatabase = OBJTYPE_DATABASE;
inline constexpr int kKindRecord = OBJTYPE_RECORD;

// Sets the last error and gives the call's failure result.
template <class T = BOOL>
T Fail(DWORD error, T result = T{}) {
  SetLastError(error);
  return result;
}

// A call on the store: the connection of this process locked and a
// transaction begun (IMMEDIATE for changes), or, within an ObjectStoreChange
// of this thread, a part of that change's transaction. Error() is 0, 1009 or
// 1016.
class StoreCall {
 public:
  explicit StoreCall(bool write);
  DWORD Error() const { return error_; }
  sqlite3* Db() const { return connection_->Db(); }
  // Commits a change; false (and the last error 1016) when it cannot.
  bool Commit();

 private:
  DWORD error_ = 0;
  sql::Connection* connection_ = nullptr;
  std::optional<std::unique_lock<std::mutex>> guard_;
  std::optional<Transaction> tx_;  // the call's own, or its part of the open change's
};

class DeletionMark;
// A deletion's mark, held to the end of this thread's ObjectStoreChange when
// one is open (until then the deletion is not lasting, and no process may
// open the database meanwhile), else let go at once.
void HoldForChange(std::unique_ptr<DeletionMark> mark);

// The test hook: true when this call of that kind is to fail (the last
// error is then set).
bool FaultNow(ObjectStoreCall call);

// A number that changes whenever the store may have changed: a commit of any
// process (SQLite's data version of this connection) or of this one. Read
// inside a call.
std::pair<std::uint64_t, std::uint64_t> StoreVersion(sqlite3* db);

// The database `oid`: its row, when it is one.
struct DatabaseRow {
  CEOID oid = 0;
  std::u16string name;
  DWORD type = 0;
  WORD sort_count = 0;
  SORTORDERSPEC sorts[CEDB_MAXSORTORDER]{};
  std::uint64_t modified = 0;
};
// The row, nullopt when there is none; *failed when the store failed.
std::optional<DatabaseRow> FindDatabase(sqlite3* db, CEOID oid, bool* failed);
std::optional<DatabaseRow> FindDatabaseByName(sqlite3* db, std::u16string_view name, bool* failed);
// Sets the database's time of last change to now.
bool TouchDatabase(sqlite3* db, CEOID oid);

}  // namespace ce::objectstore
