#include "registry_store.h"

#include <unistd.h>

#include <map>
#include <memory>

#include "ce/last_error.h"
#include "ce/registry.h"
#include "ce/terminal.h"

namespace ce {

namespace {

constexpr int kBusyTimeoutMs = 30000;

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

bool Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

}  // namespace

RegistryStore* RegistryStore::Current() {
  static std::mutex lock;
  // One connection per process: a forked child must not use its parent's.
  static auto* stores = new std::map<std::pair<pid_t, std::filesystem::path>, std::unique_ptr<RegistryStore>>;
  const std::filesystem::path file = Terminal::Current().RegistryDb();
  std::lock_guard g(lock);
  auto key = std::make_pair(::getpid(), file);
  auto it = stores->find(key);
  if (it != stores->end()) return it->second.get();
  std::unique_ptr<RegistryStore> store(new RegistryStore);
  if (!store->Open(file)) {
    SetLastError(ERROR_REGISTRY_IO_FAILED);
    return nullptr;
  }
  return stores->emplace(key, std::move(store)).first->second.get();
}

RegistryStore::~RegistryStore() {
  if (db_) sqlite3_close(db_);
}

bool RegistryStore::Open(const std::filesystem::path& file) {
  if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK)
    return false;
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  if (!Exec(db_, "PRAGMA journal_mode=WAL") || !Exec(db_, "PRAGMA foreign_keys=ON") ||
      !Exec(db_, "PRAGMA synchronous=NORMAL"))
    return false;
  Transaction t(db_, true);
  if (!t.Begun() || !Exec(db_, kSchema)) return false;
  static const char16_t* kRoots[] = {u"HKEY_CLASSES_ROOT", u"HKEY_CURRENT_USER", u"HKEY_LOCAL_MACHINE",
                                     u"HKEY_USERS"};
  for (int i = 0; i < 4; ++i) {
    Statement s(db_, "INSERT OR IGNORE INTO keys(id, parent, name, folded) VALUES (?, NULL, ?, ?)");
    s.Bind(1, i + 1).BindText16(2, kRoots[i]).BindText16(3, kRoots[i]);
    if (s.Step() != SQLITE_DONE) return false;
  }
  return t.Commit();
}

Statement::Statement(sqlite3* db, const char* sql) {
  if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) stmt_ = nullptr;
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement& Statement::Bind(int i, std::int64_t v) {
  if (stmt_) sqlite3_bind_int64(stmt_, i, v);
  return *this;
}

Statement& Statement::BindBlob(int i, const void* data, std::size_t size) {
  static const char kEmpty = 0;
  if (stmt_) sqlite3_bind_blob64(stmt_, i, size ? data : &kEmpty, size, SQLITE_TRANSIENT);
  return *this;
}

Statement& Statement::BindText16(int i, std::u16string_view text) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() * 2);
  for (char16_t c : text) {
    bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  return BindBlob(i, bytes.data(), bytes.size());
}

int Statement::Step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }

std::int64_t Statement::Int(int col) { return sqlite3_column_int64(stmt_, col); }

std::vector<std::uint8_t> Statement::Blob(int col) {
  auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, col));
  int n = sqlite3_column_bytes(stmt_, col);
  return p ? std::vector<std::uint8_t>(p, p + n) : std::vector<std::uint8_t>{};
}

std::u16string Statement::Text16(int col) {
  std::vector<std::uint8_t> b = Blob(col);
  std::u16string out;
  out.reserve(b.size() / 2);
  for (std::size_t i = 0; i + 1 < b.size(); i += 2) out.push_back(static_cast<char16_t>(b[i] | (b[i + 1] << 8)));
  return out;
}

Transaction::Transaction(sqlite3* db, bool write) : db_(db) {
  begun_ = Exec(db_, write ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED");
}

Transaction::~Transaction() {
  if (begun_ && !done_) Exec(db_, "ROLLBACK");
}

bool Transaction::Commit() {
  if (!begun_ || done_) return false;
  done_ = Exec(db_, "COMMIT");
  return done_;
}

}  // namespace ce
