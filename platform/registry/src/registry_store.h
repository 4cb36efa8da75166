// The terminal's registry.db: one SQLite connection per process and terminal,
// shared by the process's threads under a lock. Keys form a tree (the four
// roots are keys 1 to 4); names are kept as written and compared folded
// (ASCII upper case). Ids are never reused, so a handle to a deleted key
// cannot come to stand for a new one.
#pragma once
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ce/types.h"

namespace ce {

using KeyId = std::int64_t;

class RegistryStore {
 public:
  // The store of the current terminal; null with the last error set when
  // registry.db cannot be opened (ERROR_BADDB when it is damaged: then
  // nothing is written to it), and `problem` says why.
  static RegistryStore* Current(std::string* problem = nullptr);
  ~RegistryStore();

  std::mutex& Lock() { return lock_; }
  sqlite3* Db() { return db_; }

 private:
  RegistryStore() = default;
  bool Open(const std::filesystem::path& file, std::string* problem);
  std::mutex lock_;
  sqlite3* db_ = nullptr;
};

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
  Statement& BindText16(int i, std::u16string_view text);  // as a blob of UTF-16 units
  // SQLITE_ROW, SQLITE_DONE or an error.
  int Step();
  std::int64_t Int(int col);
  std::vector<std::uint8_t> Blob(int col);
  std::u16string Text16(int col);
  sqlite3_stmt* Raw() { return stmt_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// A transaction: IMMEDIATE for changes (one writer at a time, waiting for the
// others within the busy time-out), DEFERRED for reads of several statements.
class Transaction {
 public:
  Transaction(sqlite3* db, bool write);
  ~Transaction();  // rolls back unless committed
  bool Begun() const { return begun_; }
  bool Commit();

 private:
  sqlite3* db_;
  bool begun_ = false;
  bool done_ = false;
};

}  // namespace ce
