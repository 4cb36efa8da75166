#include "registry_store.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <string_view>

#include "ce/last_error.h"
#include "ce/registry.h"
#include "ce/store_file.h"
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

// Sets a connection up: WAL journal, the tables and the four roots.
bool SetUp(sqlite3* db) {
  if (!Exec(db, "PRAGMA journal_mode=WAL") || !Exec(db, "PRAGMA foreign_keys=ON") ||
      !Exec(db, "PRAGMA synchronous=NORMAL"))
    return false;
  Transaction t(db, true);
  if (!t.Begun() || !Exec(db, kSchema)) return false;
  static const char16_t* kRoots[] = {u"HKEY_CLASSES_ROOT", u"HKEY_CURRENT_USER", u"HKEY_LOCAL_MACHINE",
                                     u"HKEY_USERS"};
  for (int i = 0; i < 4; ++i) {
    Statement s(db, "INSERT OR IGNORE INTO keys(id, parent, name, folded) VALUES (?, NULL, ?, ?)");
    s.Bind(1, i + 1).BindText16(2, kRoots[i]).BindText16(3, kRoots[i]);
    if (s.Step() != SQLITE_DONE) return false;
  }
  return t.Commit();
}

// What SQLite finds wrong when it reads the whole database (read only).
std::optional<std::string> DatabaseDamage(sqlite3* db) {
  Statement check(db, "PRAGMA quick_check");
  const int rc = check.Step();
  if (rc == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(check.Raw(), 0));
    if (text != nullptr && std::string_view(text) == "ok") return std::nullopt;
    return std::string("is damaged: ") + (text ? text : "the check gives no answer");
  }
  const int code = sqlite3_errcode(db) & 0xFF;
  if (code == SQLITE_BUSY || code == SQLITE_LOCKED) return std::nullopt;  // another process holds it: not damage
  return std::string("is damaged: ") + sqlite3_errmsg(db);
}

// A registry made new, as a whole: made under a name of its own beside the
// store (owner-only from the start) and given the store's name when complete,
// so that no process ever finds a store half made. When another process made
// the store first, that one stays.
bool MakeNewStore(const std::filesystem::path& file, std::string* problem) {
  std::filesystem::path temp = file;
  temp.replace_filename("." + file.filename().string() + ".new-" + std::to_string(::getpid()));
  ::unlink(temp.c_str());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    *problem = std::string("cannot be made: ") + std::strerror(errno);
    return false;
  }
  ::close(fd);
  sqlite3* db = nullptr;
  bool made = sqlite3_open_v2(temp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK &&
              SetUp(db);
  if (!made) *problem = std::string("cannot be made: ") + sqlite3_errmsg(db);
  made = sqlite3_close(db) == SQLITE_OK && made;
  if (made && ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, file.c_str(), RENAME_NOREPLACE) != 0 && errno != EEXIST) {
    *problem = std::string("cannot be made: ") + std::strerror(errno);
    made = false;
  }
  ::unlink(temp.c_str());
  return made || std::filesystem::exists(file);
}

}  // namespace

RegistryStore* RegistryStore::Current(std::string* problem) {
  static std::mutex lock;
  // One connection per process: a forked child must not use its parent's.
  static auto* stores = new std::map<std::pair<pid_t, std::filesystem::path>, std::unique_ptr<RegistryStore>>;
  const std::filesystem::path file = Terminal::Current().RegistryDb();
  std::lock_guard g(lock);
  auto key = std::make_pair(::getpid(), file);
  auto it = stores->find(key);
  if (it != stores->end()) return it->second.get();
  std::unique_ptr<RegistryStore> store(new RegistryStore);
  std::string why;
  if (!store->Open(file, &why)) {
    if (problem) *problem = file.string() + " " + why;
    return nullptr;
  }
  return stores->emplace(key, std::move(store)).first->second.get();
}

RegistryStore::~RegistryStore() {
  if (db_) sqlite3_close(db_);
}

bool RegistryStore::Open(const std::filesystem::path& file, std::string* problem) {
  // A damaged store is not opened for writing: what is in it stays as it is.
  if (auto damage = StoreFileProblem(file)) {
    *problem = *damage;
    SetLastError(ERROR_BADDB);
    return false;
  }
  std::error_code ec;
  if (!std::filesystem::exists(file, ec) && !MakeNewStore(file, problem)) {
    SetLastError(ERROR_REGISTRY_IO_FAILED);
    return false;
  }
  if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    *problem = std::string("cannot be opened: ") + sqlite3_errmsg(db_);
    SetLastError(ERROR_REGISTRY_IO_FAILED);
    return false;
  }
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  if (auto damage = DatabaseDamage(db_)) {
    *problem = *damage;
    SetLastError(ERROR_BADDB);
    return false;
  }
  if (!SetUp(db_)) {
    *problem = std::string("cannot be set up: ") + sqlite3_errmsg(db_);
    SetLastError(ERROR_REGISTRY_IO_FAILED);
    return false;
  }
  return true;
}

std::optional<std::string> RegistryStoreProblem() {
  std::string problem;
  if (RegistryStore::Current(&problem)) return std::nullopt;
  return problem.empty() ? Terminal::Current().RegistryDb().string() + " cannot be opened" : problem;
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
