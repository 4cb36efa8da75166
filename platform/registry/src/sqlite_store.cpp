#include "ce/sqlite_store.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "ce/last_error.h"
#include "ce/registry.h"
#include "ce/store_file.h"

namespace ce::sql {

namespace {

constexpr int kBusyTimeoutMs = 30000;

// Sets a connection up: WAL journal, foreign keys, and the store's tables
// and rows; a store that does not carry its kind and version yet is given
// them.
bool Prepare(sqlite3* db, const StoreSchema& schema, bool mark) {
  if (!Exec(db, "PRAGMA journal_mode=WAL") || !Exec(db, "PRAGMA foreign_keys=ON") ||
      !Exec(db, "PRAGMA synchronous=NORMAL"))
    return false;
  Transaction t(db, true);
  if (!t.Begun() || !Exec(db, schema.tables) || (schema.rows && !schema.rows(db))) return false;
  if (mark) {
    const std::string marks = "PRAGMA application_id=" + std::to_string(schema.application_id) +
                              "; PRAGMA user_version=" + std::to_string(schema.version);
    if (!Exec(db, marks.c_str())) return false;
  }
  return t.Commit();
}

// A table's columns, each as "name TYPE[ NOT NULL][ PRIMARY KEY]", in order.
using Tables = std::map<std::string, std::vector<std::string>>;

std::string ColumnText(Statement& s, int col) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s.Raw(), col));
  return text ? text : "";
}

// The database's own tables (not SQLite's) with their columns; false when
// they cannot be read.
bool ReadTables(sqlite3* db, Tables* tables) {
  Statement names(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite!_%' ESCAPE '!'");
  int rc = 0;
  while ((rc = names.Step()) == SQLITE_ROW) (*tables)[ColumnText(names, 0)];
  if (rc != SQLITE_DONE) return false;
  for (auto& [name, columns] : *tables) {
    Statement info(db, "SELECT name, type, \"notnull\", pk FROM pragma_table_info(?)");
    sqlite3_bind_text(info.Raw(), 1, name.c_str(), -1, SQLITE_TRANSIENT);
    while ((rc = info.Step()) == SQLITE_ROW) {
      columns.push_back(ColumnText(info, 0) + " " + ColumnText(info, 1) + (info.Int(2) ? " NOT NULL" : "") +
                        (info.Int(3) ? " PRIMARY KEY" : ""));
    }
    if (rc != SQLITE_DONE) return false;
  }
  return true;
}

// The tables a store of the schema has: made in a database of memory.
Tables TablesOf(const StoreSchema& schema) {
  Tables tables;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK && Exec(db, schema.tables))
    ReadTables(db, &tables);
  sqlite3_close(db);
  return tables;
}

std::string Listed(const std::vector<std::string>& columns) {
  std::string out;
  for (const auto& c : columns) out += (out.empty() ? "" : ", ") + c;
  return "(" + out + ")";
}

std::optional<std::int64_t> PragmaNumber(sqlite3* db, const char* pragma) {
  Statement s(db, pragma);
  if (s.Step() != SQLITE_ROW) return std::nullopt;
  return s.Int(0);
}

// Whether the open database is a store of the schema's kind and version:
// nothing when it is (*marked tells whether it carries the marks yet), else
// what it is instead. A database without tables is a store not yet set up.
// *unreadable when it could not be looked at.
std::optional<std::string> SchemaProblem(sqlite3* db, const StoreSchema& schema, bool* marked, bool* unreadable) {
  const std::string kind = schema.kind;
  const std::string a_kind = (kind.find_first_of("aeiou") == 0 ? "an " : "a ") + kind;
  const auto id = PragmaNumber(db, "PRAGMA application_id");
  const auto version = PragmaNumber(db, "PRAGMA user_version");
  Tables have;
  if (!id || !version || !ReadTables(db, &have)) {
    *unreadable = true;
    return std::string("cannot be read: ") + sqlite3_errmsg(db);
  }
  const auto own_id = static_cast<std::int64_t>(static_cast<std::int32_t>(schema.application_id));
  *marked = *id == own_id;
  if (*id != 0 && *id != own_id) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08X", static_cast<std::uint32_t>(*id));
    return "is not " + a_kind + ": it is an SQLite database of another kind (application id " + hex + ")";
  }
  const std::string expected = "version " + std::to_string(schema.version);
  if (*marked && *version != schema.version) {
    return "is " + a_kind + " of version " + std::to_string(*version) + ", not the " + expected +
           " that this system keeps";
  }
  if (have.empty() && !*marked) return std::nullopt;
  const Tables want = TablesOf(schema);
  for (const auto& [name, columns] : want) {
    const auto it = have.find(name);
    if (it == have.end()) return "is not " + a_kind + ": it has no table \"" + name + "\"";
    if (it->second != columns) {
      return "is not " + a_kind + " of " + expected + ": its table \"" + name + "\" has the columns " +
             Listed(it->second) + ", not " + Listed(columns);
    }
  }
  for (const auto& [name, columns] : have) {
    if (want.count(name) == 0) return "is not " + a_kind + ": it has a table \"" + name + "\" of another kind";
  }
  return std::nullopt;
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

// A store made new, as a whole: made under a name of its own beside the store
// (owner-only from the start) and given the store's name when complete, so
// that no process ever finds a store half made. When another process made the
// store first, that one stays.
bool MakeNewStore(const std::filesystem::path& file, const StoreSchema& schema, std::string* problem) {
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
              Prepare(db, schema, true);
  if (!made) *problem = std::string("cannot be made: ") + sqlite3_errmsg(db);
  made = sqlite3_close(db) == SQLITE_OK && made;
  if (made && ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, file.c_str(), RENAME_NOREPLACE) != 0 && errno != EEXIST) {
    *problem = std::string("cannot be made: ") + std::strerror(errno);
    made = false;
  }
  ::unlink(temp.c_str());
  return made || std::filesystem::exists(file);
}

// Opens the store: false with the last error and what is wrong.
bool Open(const std::filesystem::path& file, const StoreSchema& schema, sqlite3** db, std::string* problem) {
  // A damaged store is not opened for writing: what is in it stays as it is.
  if (auto damage = StoreFileProblem(file)) {
    *problem = *damage;
    SetLastError(ERROR_BADDB);
    return false;
  }
  std::error_code ec;
  if (!std::filesystem::exists(file, ec) && !MakeNewStore(file, schema, problem)) {
    SetLastError(ERROR_REGISTRY_IO_FAILED);
    return false;
  }
  if (sqlite3_open_v2(file.c_str(), db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    *problem = std::string("cannot be opened: ") + sqlite3_errmsg(*db);
    SetLastError(ERROR_REGISTRY_IO_FAILED);
    return false;
  }
  sqlite3_busy_timeout(*db, kBusyTimeoutMs);
  if (auto damage = DatabaseDamage(*db)) {
    *problem = *damage;
    SetLastError(ERROR_BADDB);
    return false;
  }
  // A store of another kind, or of another version, is not set up over.
  bool marked = false, unreadable = false;
  if (auto wrong = SchemaProblem(*db, schema, &marked, &unreadable)) {
    *problem = *wrong;
    SetLastError(unreadable ? ERROR_REGISTRY_IO_FAILED : ERROR_BADDB);
    return false;
  }
  if (!Prepare(*db, schema, !marked)) {
    *problem = std::string("cannot be set up: ") + sqlite3_errmsg(*db);
    SetLastError(ERROR_REGISTRY_IO_FAILED);
    return false;
  }
  return true;
}

}  // namespace

bool Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

Connection* Connection::Of(const std::filesystem::path& file, const StoreSchema& schema, std::string* problem) {
  static std::mutex lock;
  static auto* connections = new std::map<std::pair<pid_t, std::filesystem::path>, std::unique_ptr<Connection>>;
  std::lock_guard g(lock);
  auto key = std::make_pair(::getpid(), file);
  auto it = connections->find(key);
  if (it != connections->end()) return it->second.get();
  std::unique_ptr<Connection> c(new Connection);
  std::string why;
  if (!Open(file, schema, &c->db_, &why)) {
    if (problem) *problem = file.string() + " " + why;
    return nullptr;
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

bool Statement::IsNull(int col) { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }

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

Transaction::Transaction(sqlite3* db, Kind kind) : db_(db), kind_(kind) {
  begun_ = Exec(db_, kind == Kind::kPart    ? "SAVEPOINT part"
                     : kind == Kind::kWrite ? "BEGIN IMMEDIATE"
                                            : "BEGIN DEFERRED");
}

Transaction::~Transaction() {
  if (begun_ && !done_) Exec(db_, kind_ == Kind::kPart ? "ROLLBACK TO part; RELEASE part" : "ROLLBACK");
}

bool Transaction::Commit() {
  if (!begun_ || done_) return false;
  done_ = Exec(db_, kind_ == Kind::kPart ? "RELEASE part" : "COMMIT");
  return done_;
}

}  // namespace ce::sql
