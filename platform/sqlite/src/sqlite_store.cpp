/*
 * Keeps one SQLite connection per process and file, and wraps statements and transactions so that
 * destructors clean them up. Connection::Of stores a connection only once its settings and the
 * caller's setup have succeeded. A Statement that failed to prepare holds null: binds do nothing
 * and Step gives SQLITE_ERROR, so a chain needs one check at its end. Column reads have no such
 * test and need a Step that returned a row.
 */
#include "ce/sqlite_store.h"

#include <unistd.h>

#include <map>
#include <memory>
#include <utility>

namespace ce::sql {

namespace {

constexpr int kBusyTimeoutMs = 30000;

}  // namespace

bool Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

Connection* Connection::Of(const std::filesystem::path& file, const Setup& setup) {
  static std::mutex lock;
  static auto* connections = new std::map<std::pair<pid_t, std::filesystem::path>, std::unique_ptr<Connection>>;
  std::lock_guard g(lock);
  // An SQLite connection must not be used across a fork, so the process id is in the key and a
  // child opens its own.
  auto key = std::make_pair(::getpid(), file);
  auto it = connections->find(key);
  if (it != connections->end()) return it->second.get();
  std::unique_ptr<Connection> c(new Connection);
  if (sqlite3_open_v2(file.c_str(), &c->db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK)
    return nullptr;
  sqlite3_busy_timeout(c->db_, kBusyTimeoutMs);
  // These run before the transaction, since the journal mode and foreign_keys can't be changed
  // inside one.
  if (!Exec(c->db_, "PRAGMA journal_mode=WAL") || !Exec(c->db_, "PRAGMA foreign_keys=ON") ||
      !Exec(c->db_, "PRAGMA synchronous=NORMAL"))
    return nullptr;
  {
    // Destroyed before c, so a failed setup is rolled back while the database is still open.
    Transaction t(c->db_, true);
    if (!t.Begun() || !setup(c->db_) || !t.Commit()) return nullptr;
  }
  return connections->emplace(key, std::move(c)).first->second.get();
}

Connection::~Connection() {
  if (db_) sqlite3_close(db_);
}

Statement::Statement(sqlite3* db, const char* sql) {
  if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) stmt_ = nullptr;
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement& Statement::Bind(int i, std::int64_t v) {
  if (stmt_) sqlite3_bind_int64(stmt_, i, v);
  return *this;
}

Statement& Statement::BindReal(int i, double v) {
  if (stmt_) sqlite3_bind_double(stmt_, i, v);
  return *this;
}

Statement& Statement::BindBlob(int i, const void* data, std::size_t size) {
  static const char kEmpty = 0;
  // A null pointer would bind SQL NULL, so empty data points at kEmpty. SQLITE_TRANSIENT makes
  // SQLite copy the bytes, as BindText16's buffer is gone on return.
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

void Statement::Reset() {
  if (stmt_) sqlite3_reset(stmt_);
}

bool Statement::IsNull(int col) { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }

std::int64_t Statement::Int(int col) { return sqlite3_column_int64(stmt_, col); }

double Statement::Real(int col) { return sqlite3_column_double(stmt_, col); }

std::vector<std::uint8_t> Statement::Blob(int col) {
  auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, col));
  int n = sqlite3_column_bytes(stmt_, col);
  // SQLite gives null for a zero-length blob as well as for NULL; only IsNull tells them apart.
  return p ? std::vector<std::uint8_t>(p, p + n) : std::vector<std::uint8_t>{};
}

std::u16string Statement::Text16(int col) {
  std::vector<std::uint8_t> b = Blob(col);
  std::u16string out;
  out.reserve(b.size() / 2);
  // Low byte first, as BindText16 stores it; 5 bytes give 2 characters and the odd one is dropped.
  for (std::size_t i = 0; i + 1 < b.size(); i += 2) out.push_back(static_cast<char16_t>(b[i] | (b[i + 1] << 8)));
  return out;
}

Transaction::Transaction(sqlite3* db, bool write) : db_(db) {
  // IMMEDIATE takes the write lock now, not at the first write.
  begun_ = Exec(db_, write ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED");
}

Transaction::~Transaction() {
  if (begun_ && !done_) Exec(db_, "ROLLBACK");
}

bool Transaction::Commit() {
  if (!begun_ || done_) return false;
  // If COMMIT fails, done_ stays false and the destructor still rolls back.
  done_ = Exec(db_, "COMMIT");
  return done_;
}

}  // namespace ce::sql
