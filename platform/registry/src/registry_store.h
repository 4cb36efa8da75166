// The terminal's registry.db: one SQLite connection per process and terminal,
// shared by the process's threads under a lock. Keys form a tree (the four
// roots are keys 1 to 4); names are kept as written and compared folded
// (ASCII upper case). Ids are never reused, so a handle to a deleted key
// cannot come to stand for a new one.
#pragma once
#include <sqlite3.h>

#include <cstdint>
#include <mutex>
#include <string>

#include "ce/sqlite_store.h"
#include "ce/types.h"

namespace ce {

using KeyId = std::int64_t;
using sql::Statement;
using sql::Transaction;

class RegistryStore {
 public:
  // The store of the current terminal; null with the last error set when
  // registry.db cannot be opened (ERROR_BADDB when it is damaged: then
  // nothing is written to it), and `problem` says why.
  static RegistryStore* Current(std::string* problem = nullptr);

  std::mutex& Lock() { return connection_->Lock(); }
  sqlite3* Db() { return connection_->Db(); }

 private:
  explicit RegistryStore(sql::Connection* connection) : connection_(connection) {}
  sql::Connection* connection_;
};

}  // namespace ce
