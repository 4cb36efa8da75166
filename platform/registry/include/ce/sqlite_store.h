// What the terminal's SQLite stores (registry.db, objectstore.db) share: one
// connection per process and file, opened only when the file is sound and is
// a store of its kind and version (a damaged store, or an SQLite file of
// another kind, is refused and nothing is written to it; a missing one is made
// new as a whole), in WAL mode with a busy time-out so that the terminal's
// processes take turns as writers; prepared statements that finalize
// themselves, and transactions that roll back unless committed, so that every
// change is one transaction.
#pragma once
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace ce::sql {

// What a store of one kind holds. A store carries its kind and version in
// the file's header (SQLite's application id and user version), set when it
// is made; a store made before it carried them is known by its tables.
struct StoreSchema {
  const char* kind;  // "registry store", "object store": for what is said about a file
  std::uint32_t application_id;
  std::uint32_t version;
  // The tables, as CREATE TABLE IF NOT EXISTS statements (and their indexes):
  // run on a new store, and the measure of an existing one, whose tables must
  // have these columns, no fewer, no more.
  const char* tables;
  // The rows every store of the kind has (run after `tables` in the same
  // write transaction); may be empty.
  bool (*rows)(sqlite3* db);
};

// A store's connection, shared by the process's threads under its lock.
class Connection {
 public:
  // The connection of this process to the store `file`, opened and set up
  // the first time. Null with the last error, 1009 (ERROR_BADDB) when the
  // file is damaged or is not a store of `schema`'s kind and version, or 1016
  // when it cannot be opened or set up, and `problem` (when given) "<file>
  // <what is wrong>". A forked child gets a connection of its own, never its
  // parent's.
  static Connection* Of(const std::filesystem::path& file, const StoreSchema& schema, std::string* problem = nullptr);
  ~Connection();

  std::mutex& Lock() { return lock_; }
  sqlite3* Db() { return db_; }

 private:
  Connection() = default;
  std::mutex lock_;
  sqlite3* db_ = nullptr;
};

// Runs SQL without results; true on success.
bool Exec(sqlite3* db, const char* sql);

// A prepared statement that finalizes itself.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  bool Ok() const { return stmt_ != nullptr; }
  Statement& Bind(int i, std::int64_t v);
  Statement& BindBlob(int i, const void* data, std::size_t size);
  Statement& BindText16(int i, std::u16string_view text);  // as a blob of UTF-16LE units
  // SQLITE_ROW, SQLITE_DONE or an error.
  int Step();
  bool IsNull(int col);
  std::int64_t Int(int col);
  std::vector<std::uint8_t> Blob(int col);
  std::u16string Text16(int col);
  sqlite3_stmt* Raw() { return stmt_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// A transaction: IMMEDIATE for changes (one writer at a time, waiting for the
// others within the busy time-out), DEFERRED for reads of several statements;
// or a part of the transaction already open on the connection (a savepoint),
// which Commit hands to that transaction and which, not committed, undoes
// only its own changes.
class Transaction {
 public:
  enum class Kind { kRead, kWrite, kPart };
  Transaction(sqlite3* db, bool write) : Transaction(db, write ? Kind::kWrite : Kind::kRead) {}
  Transaction(sqlite3* db, Kind kind);
  ~Transaction();  // rolls back unless committed
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  bool Begun() const { return begun_; }
  bool Commit();

 private:
  sqlite3* db_;
  Kind kind_;
  bool begun_ = false;
  bool done_ = false;
};

}  // namespace ce::sql
