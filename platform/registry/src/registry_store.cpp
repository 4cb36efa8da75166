/*
 * Defines the tables and root rows of the registry database and hands out one store object per
 * open connection. A request goes through Connection::Of, which opens or reuses the database with
 * this schema; a null connection ends the request there, with the reason in the problem string.
 * RegistryStoreProblem takes the same way just to learn whether the store opens.
 */
#include "registry_store.h"

#include <map>
#include <memory>

#include "ce/registry.h"
#include "ce/store_file.h"
#include "ce/terminal.h"

namespace ce {

namespace {

constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS keys(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  parent INTEGER REFERENCES keys(id) ON DELETE CASCADE,
  name BLOB NOT NULL,
  folded BLOB NOT NULL,
  UNIQUE(parent, folded));
CREATE TABLE IF NOT EXISTS vals(
  key INTEGER NOT NULL REFERENCES keys(id) ON DELETE CASCADE,
  name BLOB NOT NULL,
  folded BLOB NOT NULL,
  type INTEGER NOT NULL,
  data BLOB NOT NULL,
  UNIQUE(key, folded));
)sql";

// The four roots.
bool AddRoots(sqlite3* db) {
  static const char16_t* kRoots[] = {u"HKEY_CLASSES_ROOT", u"HKEY_CURRENT_USER", u"HKEY_LOCAL_MACHINE",
                                     u"HKEY_USERS"};
  for (int i = 0; i < 4; ++i) {
    // SQLite treats null parents as distinct under UNIQUE, so it is the fixed id that makes OR
    // IGNORE skip a root already present.
    Statement s(db, "INSERT OR IGNORE INTO keys(id, parent, name, folded) VALUES (?, NULL, ?, ?)");
    s.Bind(1, i + 1).BindText16(2, kRoots[i]).BindText16(3, kRoots[i]);
    if (s.Step() != SQLITE_DONE) return false;
  }
  return true;
}

constexpr sql::StoreSchema kRegistrySchema{"registry store", 0x4F525247, 1, kSchema, AddRoots};

}  // namespace

RegistryStore* RegistryStore::Current(std::string* problem) {
  static std::mutex lock;
  static auto* stores = new std::map<sql::Connection*, std::unique_ptr<RegistryStore>>;
  sql::Connection* connection = sql::Connection::Of(Terminal::Current().RegistryDb(), kRegistrySchema, problem);
  if (!connection) return nullptr;
  std::lock_guard g(lock);
  // Connections are kept per process id, so a forked child gets a store of its own here.
  auto& store = (*stores)[connection];
  if (!store) store.reset(new RegistryStore(connection));
  return store.get();
}

std::optional<std::string> RegistryStoreProblem() {
  std::string problem;
  if (RegistryStore::Current(&problem)) return std::nullopt;
  return problem.empty() ? Terminal::Current().RegistryDb().string() + " cannot be opened" : problem;
}

}  // namespace ce
