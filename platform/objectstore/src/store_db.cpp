/*
 * Opens the terminal's object store and runs each call on it inside a transaction under the
 * connection's lock. A StoreCall normally takes both for itself; when its thread has an
 * ObjectStoreChange open, it joins that change's transaction as a part, found through a
 * thread-local pointer. Nothing stays unless Commit is called, and a part lasts only if the whole
 * change commits. Commits and ended changes raise a process-wide counter, which StoreVersion pairs
 * with SQLite's own so that cached orders can tell when they are old. A small fault table lets
 * tests make chosen calls fail.
 */
#include "store_db.h"

#include <memory>

#include "ce/last_error.h"
#include "ce/registry.h"
#include "ce/terminal.h"
#include "ce/text.h"
#include "open_marks.h"

namespace ce::objectstore {

namespace {

// Every object (database or record) has a row in `objects`, so that the two
// share one space of ids; a record's parent is its database. Properties keep
// the order in which they were first written (their rowid).
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS objects(
  oid INTEGER PRIMARY KEY AUTOINCREMENT,
  kind INTEGER NOT NULL,
  parent INTEGER REFERENCES objects(oid) ON DELETE CASCADE);
CREATE INDEX IF NOT EXISTS objects_of ON objects(parent, oid);
CREATE TABLE IF NOT EXISTS databases(
  oid INTEGER PRIMARY KEY REFERENCES objects(oid) ON DELETE CASCADE,
  name BLOB NOT NULL,
  folded BLOB NOT NULL UNIQUE,
  type INTEGER NOT NULL,
  sorts BLOB NOT NULL,
  modified INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS props(
  record INTEGER NOT NULL REFERENCES objects(oid) ON DELETE CASCADE,
  propid INTEGER NOT NULL,
  value BLOB NOT NULL,
  UNIQUE(record, propid));
)sql";

constexpr sql::StoreSchema kObjectStoreSchema{"object store", 0x4F524F53, 1, kSchema, nullptr};

// Commits of this process: SQLite's data version counts only the others'.
std::atomic<std::uint64_t> g_own_commits{0};

// The change this thread has open (ObjectStoreChange): its connection held
// locked and its transaction.
struct OpenChange {
  sql::Connection* connection = nullptr;
  // Declared before `tx`, so that on destruction the transaction ends while the connection is
  // still locked.
  std::unique_lock<std::mutex> guard;
  std::optional<Transaction> tx;
  std::vector<std::unique_ptr<DeletionMark>> marks;  // let go once the change has ended
};
thread_local OpenChange* t_change = nullptr;

// Reads the columns by number: oid, name, type, sorts, modified. A query passed here must select
// them in that order.
std::optional<DatabaseRow> RowOf(Statement& s, bool* failed) {
  const int rc = s.Step();
  if (rc == SQLITE_DONE) return std::nullopt;
  if (rc != SQLITE_ROW) {
    *failed = true;
    return std::nullopt;
  }
  DatabaseRow row;
  row.oid = static_cast<CEOID>(s.Int(0));
  row.name = s.Text16(1);
  row.type = static_cast<DWORD>(s.Int(2));
  const auto sorts = s.Blob(3);
  // Each sort order takes eight bytes, the property id and then the flags, both little-endian. A
  // blob of 20 bytes gives two; the rest is ignored.
  row.sort_count = static_cast<WORD>(std::min<std::size_t>(sorts.size() / 8, CEDB_MAXSORTORDER));
  for (WORD i = 0; i < row.sort_count; ++i) {
    auto word = [&](std::size_t at) {
      return static_cast<DWORD>(sorts[at] | sorts[at + 1] << 8 | sorts[at + 2] << 16 |
                                static_cast<DWORD>(sorts[at + 3]) << 24);
    };
    row.sorts[i] = {word(i * 8u), word(i * 8u + 4)};
  }
  row.modified = static_cast<std::uint64_t>(s.Int(4));
  return row;
}

// A nonzero `error` means the hook is set; `calls_left` is how many calls still pass before one
// fails.
struct Fault {
  std::atomic<DWORD> error{0};
  std::atomic<DWORD> calls_left{0};
};
Fault g_faults[3];

}  // namespace

bool FaultNow(ObjectStoreCall call) {
  Fault& f = g_faults[static_cast<int>(call)];
  const DWORD error = f.error.load();
  if (error == 0) return false;
  DWORD left = f.calls_left.load();
  while (left > 0) {
    // A failed exchange loads the current count into `left`, so the loop tries again and the count
    // doesn't drop below 0.
    if (f.calls_left.compare_exchange_weak(left, left - 1)) return false;
  }
  DWORD expected = error;
  if (!f.error.compare_exchange_strong(expected, 0)) return false;  // another thread took it
  SetLastError(error);
  return true;
}

StoreCall::StoreCall(bool write) {
  connection_ = sql::Connection::Of(Terminal::Current().ObjectStoreDb(), kObjectStoreSchema);
  if (!connection_) {
    error_ = GetLastError() == static_cast<DWORD>(ERROR_BADDB) ? static_cast<DWORD>(ERROR_BADDB) : kStoreIoFailed;
    return;
  }
  if (t_change != nullptr && t_change->connection == connection_) {
    // This thread already holds the connection's lock through its change; locking the mutex again
    // here would deadlock.
    tx_.emplace(connection_->Db(), Transaction::Kind::kPart);
    if (!tx_->Begun()) error_ = kStoreIoFailed;
    return;
  }
  guard_.emplace(connection_->Lock());
  tx_.emplace(connection_->Db(), write);
  if (!tx_->Begun()) error_ = kStoreIoFailed;
}

bool StoreCall::Commit() {
  if (!tx_ || !tx_->Commit()) {
    SetLastError(kStoreIoFailed);
    return false;
  }
  // Counts a part of an open change too, so that later calls in that change see its new records.
  ++g_own_commits;
  return true;
}

void HoldForChange(std::unique_ptr<DeletionMark> mark) {
  // Without an open change the mark is destroyed as the parameter goes out of scope.
  if (t_change != nullptr) t_change->marks.push_back(std::move(mark));
}

std::pair<std::uint64_t, std::uint64_t> StoreVersion(sqlite3* db) {
  Statement s(db, "PRAGMA data_version");
  const std::uint64_t others = s.Step() == SQLITE_ROW ? static_cast<std::uint64_t>(s.Int(0)) : 0;
  return {others, g_own_commits.load()};
}

std::optional<DatabaseRow> FindDatabase(sqlite3* db, CEOID oid, bool* failed) {
  Statement s(db, "SELECT oid, name, type, sorts, modified FROM databases WHERE oid = ?");
  s.Bind(1, oid);
  return RowOf(s, failed);
}

std::optional<DatabaseRow> FindDatabaseByName(sqlite3* db, std::u16string_view name, bool* failed) {
  Statement s(db, "SELECT oid, name, type, sorts, modified FROM databases WHERE folded = ?");
  s.BindText16(1, AsciiUpper(name));
  return RowOf(s, failed);
}

bool TouchDatabase(sqlite3* db, CEOID oid) {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  Statement s(db, "UPDATE databases SET modified = ? WHERE oid = ?");
  s.Bind(1, static_cast<std::int64_t>(FileTimeValue(now))).Bind(2, oid);
  // An id without a row updates nothing and still gives true.
  return s.Step() == SQLITE_DONE;
}

}  // namespace ce::objectstore

namespace ce {

ObjectStoreChange::ObjectStoreChange() {
  using namespace objectstore;
  if (t_change != nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);  // one change at a time
    return;
  }
  auto change = std::make_unique<OpenChange>();
  change->connection = sql::Connection::Of(Terminal::Current().ObjectStoreDb(), kObjectStoreSchema);
  if (change->connection == nullptr) {
    if (GetLastError() != static_cast<DWORD>(ERROR_BADDB)) SetLastError(kStoreIoFailed);
    return;
  }
  change->guard = std::unique_lock(change->connection->Lock());
  change->tx.emplace(change->connection->Db(), true);
  if (!change->tx->Begun()) {
    SetLastError(kStoreIoFailed);
    return;
  }
  // Published only once the transaction has begun; on the failures above, `change` cleans up after
  // itself.
  t_change = change.release();
  begun_ = true;
}

ObjectStoreChange::~ObjectStoreChange() { End(false); }

bool ObjectStoreChange::Commit() { return End(true); }

bool ObjectStoreChange::End(bool commit) {
  using namespace objectstore;
  if (!begun_) return false;
  begun_ = false;
  // Takes ownership back. The lock is let go when this goes out of scope, after the transaction
  // has ended and the counter has been raised.
  std::unique_ptr<OpenChange> change(t_change);
  t_change = nullptr;
  const bool committed = commit && change->tx->Commit();
  change->tx.reset();  // rolls back what was not committed
  ++g_own_commits;     // what this process read meanwhile is out of date either way
  if (commit && !committed) SetLastError(kStoreIoFailed);
  return committed;
}

std::optional<std::string> ObjectStoreProblem() {
  std::string problem;
  if (sql::Connection::Of(Terminal::Current().ObjectStoreDb(), objectstore::kObjectStoreSchema, &problem))
    return std::nullopt;
  return problem.empty() ? Terminal::Current().ObjectStoreDb().string() + " cannot be opened" : problem;
}

void SetObjectStoreFaultForTest(ObjectStoreCall call, DWORD calls, DWORD error) {
  objectstore::Fault& f = objectstore::g_faults[static_cast<int>(call)];
  f.calls_left = calls;
  // Set last, since a nonzero error is what switches the hook on; by then the count is in place.
  f.error = error;
}

}  // namespace ce
