// The registry calls over the terminal's registry.db.
#include "ce/registry.h"

#include <cstring>
#include <unordered_map>

#include "ce/last_error.h"
#include "ce/text.h"
#include "registry_store.h"

namespace ce {

namespace {

// Handles from here to base + 3 are the roots; NewHandle stays below this value, so the two ranges
// cannot meet.
constexpr std::uintptr_t kPredefinedBase = 0x80000000u;
constexpr std::size_t kMaxKeyName = 255;
constexpr std::size_t kMaxValueName = 16383;
// As a mask for Allows, either bit is enough: KEY_WRITE (0x20006) shares bits with 0x6, KEY_READ
// (0x20019) shares none and is refused.
constexpr DWORD kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY;

// An open key of this process.
struct OpenKey {
  RegistryStore* store;
  KeyId id;
  DWORD access;  // 0 counts as every right, as the platform's callers pass it
};

// Maps handle numbers to open keys. The table has its own lock, separate from the store's, because
// closing a key needs no database.
struct KeyTable {
  std::mutex lock;
  std::unordered_map<std::uintptr_t, OpenKey> keys;
  std::uintptr_t next = 0x1000;
};

KeyTable& Keys() {
  // Allocated once and not freed, so handles still work in code that runs during static
  // destruction.
  static auto* table = new KeyTable;
  return *table;
}

HKEY Predefined(int i) { return reinterpret_cast<HKEY>(kPredefinedBase + i); }

bool IsPredefined(HKEY key) {
  auto v = reinterpret_cast<std::uintptr_t>(key);
  return v >= kPredefinedBase && v < kPredefinedBase + 4;
}

// The key behind a handle; 6 when it is none.
std::optional<OpenKey> Lookup(HKEY key, LONG* error) {
  auto v = reinterpret_cast<std::uintptr_t>(key);
  if (IsPredefined(key)) {
    RegistryStore* store = RegistryStore::Current();
    // A null store leaves its reason in the last error. Damage is passed on as ERROR_BADDB, and
    // any other reason becomes an I/O failure.
    if (!store) {
      *error = GetLastError() == static_cast<DWORD>(ERROR_BADDB) ? ERROR_BADDB : ERROR_REGISTRY_IO_FAILED;
      return std::nullopt;
    }
    // The roots have the key ids 1 to 4 in the store: HKEY_LOCAL_MACHINE, 0x80000002, gives id 3.
    // Access 0 gives them every right.
    return OpenKey{store, static_cast<KeyId>(v - kPredefinedBase + 1), 0};
  }
  KeyTable& t = Keys();
  std::lock_guard g(t.lock);
  auto it = t.keys.find(v);
  if (it == t.keys.end()) {
    *error = ERROR_INVALID_HANDLE;
    return std::nullopt;
  }
  // Returns a copy, so the table's lock is released before the caller waits for the store's lock.
  // Another thread closing the handle does not disturb a call under way.
  return it->second;
}

HKEY NewHandle(const OpenKey& key) {
  KeyTable& t = Keys();
  std::lock_guard g(t.lock);
  std::uintptr_t v;
  // Numbers go up in steps of 4 and start again at 0x1000 before they reach the roots. After such
  // a restart older handles may still be open, so numbers in use are skipped.
  do {
    v = t.next;
    t.next += 4;
    if (t.next >= kPredefinedBase) t.next = 0x1000;
  } while (t.keys.count(v) != 0);
  t.keys.emplace(v, key);
  return reinterpret_cast<HKEY>(v);
}

// Rights are satisfied by any shared bit, not by all of them. A call that asks for 0 passes with
// every handle.
bool Allows(const OpenKey& key, DWORD rights) { return rights == 0 || key.access == 0 || (key.access & rights) != 0; }

// Splits a key path: a leading (and a trailing) backslash names the same key.
bool SplitKeyPath(std::u16string_view path, std::vector<std::u16string>* parts) {
  while (!path.empty() && path.front() == u'\\') path.remove_prefix(1);
  while (!path.empty() && path.back() == u'\\') path.remove_suffix(1);
  parts->clear();
  // No parts means the key itself: opening it gives another handle to the same key, while
  // RegDeleteKey refuses it.
  if (path.empty()) return true;
  std::size_t pos = 0;
  for (;;) {
    std::size_t cut = path.find(u'\\', pos);
    // For "\Software\X\" the trimmed path is "Software\X": the cut at 8 gives "Software", then the
    // search from 9 finds no backslash and takes "X" to the end. A doubled backslash inside gives
    // an empty part and is refused.
    std::u16string_view part = path.substr(pos, cut == std::u16string_view::npos ? cut : cut - pos);
    if (part.empty() || part.size() > kMaxKeyName) return false;
    parts->emplace_back(part);
    if (cut == std::u16string_view::npos) return true;
    pos = cut + 1;
  }
}

bool KeyExists(sqlite3* db, KeyId id) {
  Statement s(db, "SELECT 1 FROM keys WHERE id = ?");
  s.Bind(1, id);
  return s.Step() == SQLITE_ROW;
}

// The child of `parent` named `name`, if any; nullopt also on a failure (*ok false).
std::optional<KeyId> Child(sqlite3* db, KeyId parent, std::u16string_view name, bool* ok) {
  // Names are compared in their folded form, which RegCreateKeyEx stores beside the name as
  // written. Both sides must use AsciiUpper, or existing keys would no longer be found.
  Statement s(db, "SELECT id FROM keys WHERE parent = ? AND folded = ?");
  s.Bind(1, parent).BindText16(2, AsciiUpper(name));
  int rc = s.Step();
  if (rc == SQLITE_ROW) return s.Int(0);
  // The flag is only ever cleared here, so callers must set it to true before the call.
  if (rc != SQLITE_DONE) *ok = false;
  return std::nullopt;
}

// A handle stays in the table when its key is deleted, perhaps by another process, so the row is
// looked for again in each KeyCall.
LONG CheckLive(sqlite3* db, KeyId id) { return KeyExists(db, id) ? ERROR_SUCCESS : ERROR_KEY_DELETED; }

// Copies `text` with a NUL into a caller's buffer of `*chars` characters.
LONG CopyName(const std::u16string& text, char16_t* out, DWORD* chars) {
  if (chars == nullptr) return ERROR_INVALID_PARAMETER;
  // Room must include the NUL: "Run" needs 4, and with 3 the caller gets length 3 and error 234. A
  // null buffer also gives 234, unlike in CopyData.
  if (out == nullptr || *chars < text.size() + 1) {
    *chars = static_cast<DWORD>(text.size());
    return ERROR_MORE_DATA;
  }
  std::memcpy(out, text.data(), text.size() * sizeof(char16_t));
  out[text.size()] = u'\0';
  *chars = static_cast<DWORD>(text.size());
  return ERROR_SUCCESS;
}

// Copies data into a caller's buffer; a null buffer asks only for the size.
LONG CopyData(const std::vector<std::uint8_t>& data, void* out, DWORD* size) {
  if (out != nullptr && size == nullptr) return ERROR_INVALID_PARAMETER;
  // With neither buffer nor size the caller wants just the type or the existence, which counts as
  // success.
  if (size == nullptr) return ERROR_SUCCESS;
  const auto needed = static_cast<DWORD>(data.size());
  if (out == nullptr) {
    *size = needed;
    return ERROR_SUCCESS;
  }
  if (*size < needed) {
    *size = needed;
    return ERROR_MORE_DATA;
  }
  if (needed) std::memcpy(out, data.data(), needed);
  *size = needed;
  return ERROR_SUCCESS;
}

// What every call on a key starts with: the key found, the right it needs
// checked, its store locked, a transaction begun and the key still there.
class KeyCall {
 public:
  // The handle and its rights are checked before the lock is taken, so a refused call does not
  // wait for a writer. A write transaction holds off other writers from its start, so what the
  // call reads stays true until it commits. Use Db and Commit only when Error is 0.
  KeyCall(HKEY hkey, DWORD rights, bool write) {
    auto key = Lookup(hkey, &error_);
    if (!key) return;
    key_ = *key;
    if (!Allows(key_, rights)) {
      error_ = ERROR_ACCESS_DENIED;
      return;
    }
    guard_.emplace(key_.store->Lock());
    tx_.emplace(Db(), write);
    error_ = tx_->Begun() ? CheckLive(Db(), key_.id) : ERROR_REGISTRY_IO_FAILED;
  }
  LONG Error() const { return error_; }
  sqlite3* Db() const { return key_.store->Db(); }
  const OpenKey& Key() const { return key_; }
  LONG Commit() { return tx_->Commit() ? ERROR_SUCCESS : ERROR_REGISTRY_IO_FAILED; }

 private:
  LONG error_ = ERROR_SUCCESS;
  OpenKey key_{};
  // Declared before the transaction, so it is destroyed after it: the rollback of an uncommitted
  // transaction still runs under the store's lock.
  std::optional<std::unique_lock<std::mutex>> guard_;
  std::optional<Transaction> tx_;
};

// Follows `parts` down from `id`: 2 when a key on the way is missing.
LONG Walk(sqlite3* db, KeyId id, const std::vector<std::u16string>& parts, KeyId* out) {
  // With no parts the loop does nothing and the starting id is the result.
  for (const auto& part : parts) {
    bool ok = true;
    auto child = Child(db, id, part, &ok);
    if (!ok) return ERROR_REGISTRY_IO_FAILED;
    if (!child) return ERROR_FILE_NOT_FOUND;
    id = *child;
  }
  *out = id;
  return ERROR_SUCCESS;
}

}  // namespace

HKEY HKEY_CLASSES_ROOT_() { return Predefined(0); }
HKEY HKEY_CURRENT_USER_() { return Predefined(1); }
HKEY HKEY_LOCAL_MACHINE_() { return Predefined(2); }
HKEY HKEY_USERS_() { return Predefined(3); }

LONG RegOpenKeyEx(HKEY parent, std::u16string_view subkey, DWORD access, HKEY* result) {
  std::vector<std::u16string> parts;
  if (result == nullptr || !SplitKeyPath(subkey, &parts)) return ERROR_INVALID_PARAMETER;
  // Asks for no right on the parent. The access requested is recorded in the new handle and
  // applied by later calls.
  KeyCall call(parent, 0, false);
  if (call.Error()) return call.Error();
  KeyId id;
  if (LONG e = Walk(call.Db(), call.Key().id, parts, &id)) return e;
  *result = NewHandle(OpenKey{call.Key().store, id, access});
  return ERROR_SUCCESS;
}

LONG RegCreateKeyEx(HKEY parent, std::u16string_view subkey, DWORD access, HKEY* result, DWORD* disposition) {
  std::vector<std::u16string> parts;
  if (result == nullptr || !SplitKeyPath(subkey, &parts)) return ERROR_INVALID_PARAMETER;
  // Looking up and inserting happen in one write transaction, so two processes cannot both find a
  // key missing and make it. An early return rolls back, so a path that fails halfway leaves no
  // keys behind.
  KeyCall call(parent, 0, true);
  if (call.Error()) return call.Error();
  sqlite3* db = call.Db();
  KeyId id = call.Key().id;
  bool created = false;
  for (const auto& part : parts) {
    bool ok = true;
    auto child = Child(db, id, part, &ok);
    if (!ok) return ERROR_REGISTRY_IO_FAILED;
    if (child) {
      id = *child;
      // The disposition tells of the last key in the path: with "A\B", where A exists and B does
      // not, A leaves this false and B then makes it true.
      created = false;
      continue;
    }
    // Making a subkey right below the key given needs the right to.
    if (id == call.Key().id && !Allows(call.Key(), KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
    Statement s(db, "INSERT INTO keys(parent, name, folded) VALUES (?, ?, ?)");
    s.Bind(1, id).BindText16(2, part).BindText16(3, AsciiUpper(part));
    if (s.Step() != SQLITE_DONE) return ERROR_REGISTRY_IO_FAILED;
    id = sqlite3_last_insert_rowid(db);
    created = true;
  }
  // The commit comes before the handle is made, so no handle refers to a key that was rolled back.
  if (LONG e = call.Commit()) return e;
  *result = NewHandle(OpenKey{call.Key().store, id, access});
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
  // The roots are not in the table, so closing one changes nothing and it stays usable.
  if (IsPredefined(key)) return ERROR_SUCCESS;
  KeyTable& t = Keys();
  std::lock_guard g(t.lock);
  return t.keys.erase(reinterpret_cast<std::uintptr_t>(key)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegQueryValueEx(HKEY hkey, std::u16string_view name, DWORD* type, void* data, DWORD* size) {
  if (data != nullptr && size == nullptr) return ERROR_INVALID_PARAMETER;
  KeyCall call(hkey, KEY_QUERY_VALUE, false);
  if (call.Error()) return call.Error();
  Statement s(call.Db(), "SELECT type, data FROM vals WHERE key = ? AND folded = ?");
  s.Bind(1, call.Key().id).BindText16(2, AsciiUpper(name));
  int rc = s.Step();
  if (rc == SQLITE_DONE) return ERROR_FILE_NOT_FOUND;
  if (rc != SQLITE_ROW) return ERROR_REGISTRY_IO_FAILED;
  // The type is stored even when the buffer then turns out too small, so a first call can learn
  // both type and size.
  if (type) *type = static_cast<DWORD>(s.Int(0));
  return CopyData(s.Blob(1), data, size);
}

LONG RegSetValueEx(HKEY hkey, std::u16string_view name, DWORD type, const void* data, DWORD size) {
  // Null data with size 0 is allowed and stores an empty value. The data are not checked against
  // the type.
  if ((data == nullptr && size != 0) || name.size() > kMaxValueName) return ERROR_INVALID_PARAMETER;
  KeyCall call(hkey, KEY_SET_VALUE, true);
  if (call.Error()) return call.Error();
  // A value set again keeps its place (and its name as first written).
  Statement s(call.Db(),
              "INSERT INTO vals(key, name, folded, type, data) VALUES (?, ?, ?, ?, ?) "
              "ON CONFLICT(key, folded) DO UPDATE SET type = excluded.type, data = excluded.data");
  s.Bind(1, call.Key().id).BindText16(2, name).BindText16(3, AsciiUpper(name)).Bind(4, type).BindBlob(5, data, size);
  if (s.Step() != SQLITE_DONE) return ERROR_REGISTRY_IO_FAILED;
  return call.Commit();
}

LONG RegDeleteValue(HKEY hkey, std::u16string_view name) {
  KeyCall call(hkey, KEY_SET_VALUE, true);
  if (call.Error()) return call.Error();
  Statement s(call.Db(), "DELETE FROM vals WHERE key = ? AND folded = ?");
  s.Bind(1, call.Key().id).BindText16(2, AsciiUpper(name));
  if (s.Step() != SQLITE_DONE) return ERROR_REGISTRY_IO_FAILED;
  // Deleting nothing is no SQL error, so the row count tells whether the value existed.
  if (sqlite3_changes(call.Db()) == 0) return ERROR_FILE_NOT_FOUND;
  return call.Commit();
}

LONG RegDeleteKey(HKEY parent, std::u16string_view subkey) {
  std::vector<std::u16string> parts;
  if (!SplitKeyPath(subkey, &parts) || parts.empty()) return ERROR_INVALID_PARAMETER;
  // The right is checked on the parent handle even when the path goes several levels down.
  KeyCall call(parent, kWriteRights, true);
  if (call.Error()) return call.Error();
  KeyId id;
  if (LONG e = Walk(call.Db(), call.Key().id, parts, &id)) return e;
  // Subkeys and values go with it (foreign keys cascade).
  Statement s(call.Db(), "DELETE FROM keys WHERE id = ?");
  s.Bind(1, id);
  if (s.Step() != SQLITE_DONE) return ERROR_REGISTRY_IO_FAILED;
  return call.Commit();
}

LONG RegEnumKeyEx(HKEY hkey, DWORD index, char16_t* name, DWORD* name_chars) {
  if (name_chars == nullptr) return ERROR_INVALID_PARAMETER;
  KeyCall call(hkey, KEY_ENUMERATE_SUB_KEYS, false);
  if (call.Error()) return call.Error();
  // The index is a position among the keys present now, and each call is a transaction of its own.
  // After index 0 is deleted, the former index 1 is at 0, so a loop that deletes while counting up
  // skips keys.
  Statement s(call.Db(), "SELECT name FROM keys WHERE parent = ? ORDER BY id LIMIT 1 OFFSET ?");
  s.Bind(1, call.Key().id).Bind(2, index);
  int rc = s.Step();
  if (rc == SQLITE_DONE) return ERROR_NO_MORE_ITEMS;
  if (rc != SQLITE_ROW) return ERROR_REGISTRY_IO_FAILED;
  return CopyName(s.Text16(0), name, name_chars);
}

LONG RegEnumValue(HKEY hkey, DWORD index, char16_t* name, DWORD* name_chars, DWORD* type, void* data,
                  DWORD* data_size) {
  if (name_chars == nullptr || (data != nullptr && data_size == nullptr)) return ERROR_INVALID_PARAMETER;
  KeyCall call(hkey, KEY_QUERY_VALUE, false);
  if (call.Error()) return call.Error();
  Statement s(call.Db(), "SELECT name, type, data FROM vals WHERE key = ? ORDER BY rowid LIMIT 1 OFFSET ?");
  s.Bind(1, call.Key().id).Bind(2, index);
  int rc = s.Step();
  if (rc == SQLITE_DONE) return ERROR_NO_MORE_ITEMS;
  if (rc != SQLITE_ROW) return ERROR_REGISTRY_IO_FAILED;
  // The name comes first: if it does not fit, type and data stay untouched. If only the data do
  // not fit, name_chars already holds the length without NUL, so the caller must set the room
  // again before retrying.
  if (LONG e = CopyName(s.Text16(0), name, name_chars)) return e;
  if (type) *type = static_cast<DWORD>(s.Int(1));
  return CopyData(s.Blob(2), data, data_size);
}

LONG RegQueryInfoKey(HKEY hkey, DWORD* subkeys, DWORD* max_subkey_chars, DWORD* values, DWORD* max_value_name_chars,
                     DWORD* max_value_bytes) {
  KeyCall call(hkey, KEY_QUERY_VALUE, false);
  if (call.Error()) return call.Error();
  // Names are stored as UTF-16 blobs, whose length counts bytes: "Software" has 16 bytes, giving 8
  // characters. The NUL is not counted, so a buffer needs one more. With no rows max is null,
  // which ifnull turns into 0.
  Statement k(call.Db(), "SELECT count(*), ifnull(max(length(name)), 0) / 2 FROM keys WHERE parent = ?");
  k.Bind(1, call.Key().id);
  Statement v(call.Db(),
              "SELECT count(*), ifnull(max(length(name)), 0) / 2, ifnull(max(length(data)), 0) FROM vals "
              "WHERE key = ?");
  v.Bind(1, call.Key().id);
  // Both statements run in the same read transaction, so the counts describe one state of the key.
  if (k.Step() != SQLITE_ROW || v.Step() != SQLITE_ROW) return ERROR_REGISTRY_IO_FAILED;
  if (subkeys) *subkeys = static_cast<DWORD>(k.Int(0));
  if (max_subkey_chars) *max_subkey_chars = static_cast<DWORD>(k.Int(1));
  if (values) *values = static_cast<DWORD>(v.Int(0));
  if (max_value_name_chars) *max_value_name_chars = static_cast<DWORD>(v.Int(1));
  if (max_value_bytes) *max_value_bytes = static_cast<DWORD>(v.Int(2));
  return ERROR_SUCCESS;
}

LONG RegFlushKey(HKEY hkey) {
  // Every change is committed when it is made.
  LONG err = 0;
  // Checks just the handle, not the key's row, so a handle whose key was deleted still gives
  // success here.
  return Lookup(hkey, &err) ? ERROR_SUCCESS : err;
}

}  // namespace ce
