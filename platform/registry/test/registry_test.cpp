/*
 * Exercises the registry API against database files on disk, from key names and value data to
 * refused stores and several processes writing at once. Tests that use the store construct a
 * TempTerminal before their first registry call, and Terminal::Current() then names the database
 * file. Tests that plant a file of their own do so before that first call, since an open
 * connection would be reused without looking at the file again. Forked children report through
 * exit codes, which the parent checks.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "ce/registry.h"
#include "ce/store_file.h"
#include "ce/registry_text.h"
#include "ce/terminal.h"
#include "ce/testing/temp_terminal.h"

namespace {

using ce::DWORD;
using ce::HKEY;

// A key handle closed at the end of the scope.
struct Key {
  // Stays null until a call fills it, and null is not closed. A test that closes the handle itself
  // must set it back to null, or the destructor closes it again.
  HKEY h = nullptr;
  ~Key() {
    if (h) ce::RegCloseKey(h);
  }
};

TEST(Registry, RootsAreThePlatformsPredefinedHandles) {
  // Compared at full pointer width, so on a 64-bit build a sign-extended 0xFFFFFFFF80000000 would
  // fail.
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(HKEY_CLASSES_ROOT), 0x80000000u);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(HKEY_CURRENT_USER), 0x80000001u);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(HKEY_LOCAL_MACHINE), 0x80000002u);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(HKEY_USERS), 0x80000003u);
}

TEST(Registry, KeyNamesIgnoreCaseAndALeadingBackslash) {
  ce::test::TempTerminal term;
  Key k;
  DWORD disposition = 0;
  ASSERT_EQ(ce::RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"\\Drivers\\BuiltIn\\qvr", 0, &k.h, &disposition), 0);
  EXPECT_EQ(disposition, ce::REG_CREATED_NEW_KEY);
  Key again;
  // Differs from the first path in case, in the missing leading backslash and in the added
  // trailing one, yet must open the same key.
  ASSERT_EQ(ce::RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"drivers\\BUILTIN\\Qvr\\", 0, &again.h, &disposition), 0);
  EXPECT_EQ(disposition, ce::REG_OPENED_EXISTING_KEY);
  const DWORD v = 42;
  ASSERT_EQ(ce::RegSetValueEx(k.h, u"PowerKeyHold", ce::REG_DWORD, &v, 4), 0);
  DWORD got = 0, size = 4, type = 0;
  // Reading through the second handle what the first one wrote shows that both stand for one key.
  ASSERT_EQ(ce::RegQueryValueEx(again.h, u"powerkeyhold", &type, &got, &size), 0);
  EXPECT_EQ(got, 42u);
  // The stored spelling is kept.
  char16_t name[64];
  DWORD chars = 64;
  Key parent;
  ASSERT_EQ(ce::RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"DRIVERS\\builtin", ce::KEY_READ, &parent.h), 0);
  ASSERT_EQ(ce::RegEnumKeyEx(parent.h, 0, name, &chars), 0);
  EXPECT_EQ(std::u16string(name, chars), u"qvr");
  Key missing;
  EXPECT_EQ(ce::RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Drivers\\None", 0, &missing.h), ce::ERROR_FILE_NOT_FOUND);
  // The doubled backslash leaves an empty name in the middle of the path, which is a bad
  // parameter, not a missing key.
  EXPECT_EQ(ce::RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Drivers\\\\BuiltIn", 0, &missing.h), ce::ERROR_INVALID_PARAMETER);
  // A name of 256 characters is refused for its length before it could count as not found.
  EXPECT_EQ(ce::RegOpenKeyEx(HKEY_LOCAL_MACHINE, std::u16string(256, u'k'), 0, &missing.h),
            ce::ERROR_INVALID_PARAMETER);
  // The failed opens must leave the handle null, or Key would close something that was never
  // opened.
  EXPECT_EQ(missing.h, nullptr);
}

// The exact bytes to set and to expect back; strings are spelled out as little-endian UTF-16 units
// with their NUL.
struct ValueCase {
  DWORD type;
  std::vector<ce::BYTE> data;
};

// Writes each case, then reads it three ways: size only, into a buffer one byte too small, and
// into one eight bytes too large. Neither an unknown type such as 0x1234 nor empty data may be
// altered on the way.
TEST(Registry, ValuesKeepTheirTypeAndSize) {
  ce::test::TempTerminal term;
  Key k;
  ASSERT_EQ(ce::RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\ORVIK\\KIRP", 0, &k.h, nullptr), 0);
  const ValueCase cases[] = {
      {ce::REG_NONE, {}},
      {ce::REG_SZ, {'C', 0, 'O', 0, 'M', 0, '1', 0, 0, 0}},
      {ce::REG_EXPAND_SZ, {'%', 0, 0, 0}},
      {ce::REG_BINARY, {0, 1, 2, 0xFF}},
      {ce::REG_DWORD, {0x00, 0xC2, 0x01, 0x00}},
      {ce::REG_MULTI_SZ, {'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0}},
      {0x1234, {9, 8, 7}},
      {ce::REG_SZ, {}},  // empty data
      {ce::REG_BINARY, std::vector<ce::BYTE>(20000, 0x5A)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(&c - cases));
    // The distance from the array's start is the case number, giving V0 to V8. One character holds
    // it, so more than ten cases would need another scheme.
    const std::u16string name = u"V" + std::u16string(1, static_cast<char16_t>(u'0' + (&c - cases)));
    // Null data is accepted as long as the size is 0; the "Bad" call below shows it refused with
    // size 4.
    ASSERT_EQ(ce::RegSetValueEx(k.h, name, c.type, c.data.empty() ? nullptr : c.data.data(),
                                static_cast<DWORD>(c.data.size())),
              0);
    DWORD type = 99, size = 0;
    ASSERT_EQ(ce::RegQueryValueEx(k.h, name, &type, nullptr, &size), 0);  // type and size only
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(size, c.data.size());
    if (!c.data.empty()) {
      std::vector<ce::BYTE> small(c.data.size() - 1, 0xEE);
      DWORD small_size = static_cast<DWORD>(small.size());
      EXPECT_EQ(ce::RegQueryValueEx(k.h, name, &type, small.data(), &small_size), ce::ERROR_MORE_DATA);
      EXPECT_EQ(small_size, c.data.size());  // the size needed
    }
    // The spare bytes prove that the size returned is that of the data and not of the buffer.
    std::vector<ce::BYTE> buf(c.data.size() + 8, 0xEE);
    size = static_cast<DWORD>(buf.size());
    ASSERT_EQ(ce::RegQueryValueEx(k.h, name, &type, buf.data(), &size), 0);
    EXPECT_EQ(size, c.data.size());
    EXPECT_TRUE(std::equal(c.data.begin(), c.data.end(), buf.begin()));
  }
  EXPECT_EQ(ce::RegQueryValueEx(k.h, u"Missing", nullptr, nullptr, nullptr), ce::ERROR_FILE_NOT_FOUND);
  DWORD v = 1;
  EXPECT_EQ(ce::RegSetValueEx(k.h, u"Bad", ce::REG_DWORD, nullptr, 4), ce::ERROR_INVALID_PARAMETER);
  // A data buffer without a size gives the call no way to know its room, so it is refused even
  // though V4 exists.
  EXPECT_EQ(ce::RegQueryValueEx(k.h, u"V4", nullptr, &v, nullptr), ce::ERROR_INVALID_PARAMETER);
  // The default value has the empty name.
  ASSERT_EQ(ce::RegSetValueEx(k.h, u"", ce::REG_DWORD, &v, 4), 0);
  EXPECT_EQ(ce::RegQueryValueEx(k.h, u"", nullptr, nullptr, nullptr), 0);
}

TEST(Registry, EnumerationInInsertionOrder) {
  ce::test::TempTerminal term;
  Key k;
  ASSERT_EQ(ce::RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"Order", 0, &k.h, nullptr), 0);
  // The names are picked so that sorting would show: by bytes they would come as Mid, Zeta, alpha,
  // and without case as alpha, Mid, Zeta.
  for (const char16_t* sub : {u"Zeta", u"alpha", u"Mid"}) {
    Key s;
    ASSERT_EQ(ce::RegCreateKeyEx(k.h, sub, 0, &s.h, nullptr), 0);
  }
  const DWORD one = 1, two = 2;
  for (const char16_t* val : {u"Second", u"first", u"Third"})
    ASSERT_EQ(ce::RegSetValueEx(k.h, val, ce::REG_DWORD, &one, 4), 0);
  ASSERT_EQ(ce::RegSetValueEx(k.h, u"SECOND", ce::REG_DWORD, &two, 4), 0);  // keeps its place and name

  std::vector<std::u16string> keys, values;
  char16_t name[256];
  for (DWORD i = 0;; ++i) {
    // The count goes in as the room in the buffer and comes out as the name's length, so it must
    // be set again each round.
    DWORD chars = 256;
    ce::LONG rc = ce::RegEnumKeyEx(k.h, i, name, &chars);
    if (rc == ce::ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(rc, 0);
    keys.emplace_back(name, chars);
  }
  std::vector<DWORD> data;
  for (DWORD i = 0;; ++i) {
    DWORD chars = 256, type = 0, d = 0, size = 4;
    ce::LONG rc = ce::RegEnumValue(k.h, i, name, &chars, &type, &d, &size);
    if (rc == ce::ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(rc, 0);
    values.emplace_back(name, chars);
    data.push_back(d);
  }
  EXPECT_EQ(keys, (std::vector<std::u16string>{u"Zeta", u"alpha", u"Mid"}));
  EXPECT_EQ(values, (std::vector<std::u16string>{u"Second", u"first", u"Third"}));
  EXPECT_EQ(data, (std::vector<DWORD>{2, 1, 1}));

  DWORD chars = 3;  // "Zeta" needs 5 with its NUL
  EXPECT_EQ(ce::RegEnumKeyEx(k.h, 0, name, &chars), ce::ERROR_MORE_DATA);
  // The length comes back without the NUL, so a caller has to add one before trying again: 4 for
  // "Zeta", which needs room for 5.
  EXPECT_EQ(chars, 4u);
  DWORD vchars = 256, size = 2, d = 0;
  // The name fits here but only 2 of the 4 data bytes do; the size needed is still reported.
  EXPECT_EQ(ce::RegEnumValue(k.h, 0, name, &vchars, nullptr, &d, &size), ce::ERROR_MORE_DATA);
  EXPECT_EQ(size, 4u);

  DWORD subkeys, max_sub, nvalues, max_name, max_data;
  ASSERT_EQ(ce::RegQueryInfoKey(k.h, &subkeys, &max_sub, &nvalues, &max_name, &max_data), 0);
  EXPECT_EQ(subkeys, 3u);
  // The longest subkey name is "alpha" with 5 characters and the longest value name "Second" with
  // 6, both counted without the NUL.
  EXPECT_EQ(max_sub, 5u);
  EXPECT_EQ(nvalues, 3u);
  EXPECT_EQ(max_name, 6u);
  EXPECT_EQ(max_data, 4u);

  // A deleted value leaves the others in order; set again, it comes last.
  ASSERT_EQ(ce::RegDeleteValue(k.h, u"second"), 0);
  EXPECT_EQ(ce::RegDeleteValue(k.h, u"second"), ce::ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(ce::RegSetValueEx(k.h, u"Second", ce::REG_DWORD, &one, 4), 0);
  DWORD c2 = 256;
  // Index 2 is the last of three: "first" and "Third" have moved up to 0 and 1.
  ASSERT_EQ(ce::RegEnumValue(k.h, 2, name, &c2, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(std::u16string(name, c2), u"Second");
}

// Holds one handle inside the branch to be deleted and one above it, then checks what each still
// answers after the delete.
TEST(Registry, RecursiveDeleteAndStaleHandles) {
  ce::test::TempTerminal term;
  Key deep, top;
  ASSERT_EQ(ce::RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"A\\B\\C\\D", 0, &deep.h, nullptr), 0);
  const DWORD v = 7;
  ASSERT_EQ(ce::RegSetValueEx(deep.h, u"x", ce::REG_DWORD, &v, 4), 0);
  ASSERT_EQ(ce::RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"A", 0, &top.h), 0);
  // Removes B together with C and D below it, although B is not empty.
  EXPECT_EQ(ce::RegDeleteKey(HKEY_LOCAL_MACHINE, u"a\\b"), 0);
  Key gone;
  EXPECT_EQ(ce::RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"A\\B\\C", 0, &gone.h), ce::ERROR_FILE_NOT_FOUND);
  // A path into the deleted branch is merely not found, but a handle held from before reports that
  // its key was deleted, for reads and writes alike.
  EXPECT_EQ(ce::RegQueryValueEx(deep.h, u"x", nullptr, nullptr, nullptr), ce::ERROR_KEY_DELETED);
  EXPECT_EQ(ce::RegSetValueEx(deep.h, u"y", ce::REG_DWORD, &v, 4), ce::ERROR_KEY_DELETED);
  // Starts at 9 so that the 0 expected below must come from the call.
  DWORD subkeys = 9;
  ASSERT_EQ(ce::RegQueryInfoKey(top.h, &subkeys, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(subkeys, 0u);
  EXPECT_EQ(ce::RegDeleteKey(HKEY_LOCAL_MACHINE, u"A\\B"), ce::ERROR_FILE_NOT_FOUND);
  // An empty subkey would mean the root itself, which cannot be deleted this way.
  EXPECT_EQ(ce::RegDeleteKey(HKEY_LOCAL_MACHINE, u""), ce::ERROR_INVALID_PARAMETER);
  // A key made after the delete is not what the old handle stands for.
  Key fresh;
  // The same path gets a new row with a new id, so the old handle must go on failing instead of
  // finding the new key.
  ASSERT_EQ(ce::RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"A\\B\\C\\D", 0, &fresh.h, nullptr), 0);
  EXPECT_EQ(ce::RegQueryValueEx(deep.h, u"x", nullptr, nullptr, nullptr), ce::ERROR_KEY_DELETED);
  EXPECT_EQ(ce::RegCloseKey(deep.h), 0);
  EXPECT_EQ(ce::RegCloseKey(deep.h), ce::ERROR_INVALID_HANDLE);
  // Already closed above; null keeps the destructor from closing it once more.
  deep.h = nullptr;
  // Closing a predefined root succeeds, so callers need not tell roots from opened handles.
  EXPECT_EQ(ce::RegCloseKey(HKEY_LOCAL_MACHINE), 0);
  // An invented handle value has to come back as an error, not be followed as a pointer.
  EXPECT_EQ(ce::RegQueryValueEx(reinterpret_cast<HKEY>(0x1234567), u"x", nullptr, nullptr, nullptr),
            ce::ERROR_INVALID_HANDLE);
}

// Rights belong to the handle, not to the key: three handles to the same key differ in what they
// may do.
TEST(Registry, AKeyOpenedForReadingRefusesWrites) {
  ce::test::TempTerminal term;
  Key setup;
  ASSERT_EQ(ce::RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"Platform", 0, &setup.h, nullptr), 0);
  const DWORD build = 4139;
  ASSERT_EQ(ce::RegSetValueEx(setup.h, u"Build", ce::REG_DWORD, &build, 4), 0);
  Key r;
  ASSERT_EQ(ce::RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Platform", ce::KEY_READ, &r.h), 0);
  DWORD v = 0, size = 4;
  EXPECT_EQ(ce::RegQueryValueEx(r.h, u"Build", nullptr, &v, &size), 0);
  EXPECT_EQ(ce::RegSetValueEx(r.h, u"Build", ce::REG_DWORD, &v, 4), ce::ERROR_ACCESS_DENIED);
  EXPECT_EQ(ce::RegDeleteValue(r.h, u"Build"), ce::ERROR_ACCESS_DENIED);
  Key sub;
  EXPECT_EQ(ce::RegCreateKeyEx(r.h, u"New", 0, &sub.h, nullptr), ce::ERROR_ACCESS_DENIED);
  // No subkey "New" exists, so this answer shows that rights are checked before the name is looked
  // up.
  EXPECT_EQ(ce::RegDeleteKey(r.h, u"New"), ce::ERROR_ACCESS_DENIED);
  Key w;
  ASSERT_EQ(ce::RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Platform", ce::KEY_WRITE, &w.h), 0);
  // Write access does not include reading, even for a value that the same handle may replace.
  EXPECT_EQ(ce::RegQueryValueEx(w.h, u"Build", nullptr, &v, &size), ce::ERROR_ACCESS_DENIED);
  EXPECT_EQ(ce::RegSetValueEx(w.h, u"Build", ce::REG_DWORD, &build, 4), 0);
}

TEST(Registry, ADamagedDatabaseIsAnErrorNotACrashAndIsNeverWritten) {
  ce::test::TempTerminal term;
  const auto file = ce::Terminal::Current().RegistryDb();
  const std::string damaged(4096, 'x');
  // The temporary stream closes at the end of this statement, so the bytes are on file before the
  // first registry call opens it.
  std::ofstream(file) << damaged;
  Key k;
  EXPECT_EQ(ce::RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"Software", 0, &k.h, nullptr), ce::ERROR_BADDB);
  // A failed open is not remembered, so this call tries the file again and must reach the same
  // error.
  EXPECT_EQ(ce::RegQueryValueEx(HKEY_LOCAL_MACHINE, u"x", nullptr, nullptr, nullptr), ce::ERROR_BADDB);
  EXPECT_EQ(k.h, nullptr);
  const auto problem = ce::RegistryStoreProblem();
  ASSERT_TRUE(problem);
  EXPECT_EQ(*problem, file.string() + " is not an SQLite database: its first bytes are not a database header");
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), damaged);
  // Set-up switches the database to a WAL journal, so a "-wal" file here would be a sign that it
  // had begun.
  EXPECT_FALSE(std::filesystem::exists(file.string() + "-wal"));
}

// An SQLite file made by hand at `file`, holding what `sql` makes.
void MakeSqliteFile(const std::filesystem::path& file, const char* sql) {
  // sqlite3_open would add to a file already there, so it is removed first. The ASSERT below
  // leaves only this helper, not the test that called it.
  std::filesystem::remove(file);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// Read in binary and whole, so that two calls can be compared to show that a file did not change.
std::string Bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The tables of the registry as this system makes them.
constexpr const char* kRegistryTables = R"sql(
CREATE TABLE keys(id INTEGER PRIMARY KEY AUTOINCREMENT, parent INTEGER REFERENCES keys(id) ON DELETE CASCADE,
  name BLOB NOT NULL, folded BLOB NOT NULL, UNIQUE(parent, folded));
CREATE TABLE vals(key INTEGER NOT NULL REFERENCES keys(id) ON DELETE CASCADE, name BLOB NOT NULL,
  folded BLOB NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL, UNIQUE(key, folded));
)sql";

// A registry.db that is a sound SQLite file but not a registry of this
// system's version is refused as a damaged one is: every call fails with
// ERROR_BADDB, the problem names the file, and nothing is written to it.
TEST(Registry, AStoreOfAnotherKindOrVersionIsRefusedAndNeverWritten) {
  const std::string tables = kRegistryTables;
  // A label for the trace, the SQL that makes the file, and the message expected after the file's
  // name.
  struct Case {
    const char* what;
    std::string sql;
    const char* said;
  };
  // The cases reach different refusals in SchemaProblem, which looks at the application id, then
  // the version, then the tables. The object store's mark is therefore reported although that file
  // has no tables. In the missing column case "keys" lacks its constraints but still passes,
  // because only names, types, NOT NULL and primary keys are compared. In the last case 1330795079
  // is 0x4F525247, the registry's own id, so just the version is wrong.
  const Case cases[] = {
      {"another program's database", "CREATE TABLE notes(id INTEGER PRIMARY KEY, text TEXT);",
       "is not a registry store: it has no table \"keys\""},
      {"a column missing",
       "CREATE TABLE keys(id INTEGER PRIMARY KEY AUTOINCREMENT, parent INTEGER, name BLOB NOT NULL, folded BLOB NOT "
       "NULL); CREATE TABLE vals(key INTEGER NOT NULL, name BLOB NOT NULL, folded BLOB NOT NULL, type INTEGER NOT "
       "NULL);",
       "is not a registry store of version 1: its table \"vals\" has the columns (key INTEGER NOT NULL, name BLOB NOT "
       "NULL, folded BLOB NOT NULL, type INTEGER NOT NULL), not (key INTEGER NOT NULL, name BLOB NOT NULL, folded "
       "BLOB NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL)"},
      {"a table of something else beside the registry's", tables + "CREATE TABLE notes(text TEXT);",
       "is not a registry store: it has a table \"notes\" of another kind"},
      {"another kind's mark", tables + "PRAGMA application_id = 1234;",
       "is not a registry store: it is an SQLite database of another kind (application id 0x000004D2)"},
      {"the object store's mark", "PRAGMA application_id = 1330794323;",
       "is not a registry store: it is an SQLite database of another kind (application id 0x4F524F53)"},
      {"a later version", tables + "PRAGMA application_id = 1330795079; PRAGMA user_version = 2;",
       "is a registry store of version 2, not the version 1 that this system keeps"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ce::test::TempTerminal term;
    const auto file = ce::Terminal::Current().RegistryDb();
    MakeSqliteFile(file, c.sql.c_str());
    const std::string before = Bytes(file);
    Key k;
    EXPECT_EQ(ce::RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"Software", 0, &k.h, nullptr), ce::ERROR_BADDB);
    EXPECT_EQ(ce::RegQueryValueEx(HKEY_LOCAL_MACHINE, u"x", nullptr, nullptr, nullptr), ce::ERROR_BADDB);
    EXPECT_EQ(ce::RegistryStoreProblem(), file.string() + " " + c.said);
    // Compares every byte, so even a mark or a page count written during the refused open would
    // show.
    EXPECT_EQ(Bytes(file), before);
    EXPECT_FALSE(std::filesystem::exists(file.string() + "-wal"));
  }
}

// A registry made before stores carried their kind and version is taken as
// it is (its keys kept) and carries them from then on; so does a blank
// SQLite file, set up as a new registry.
TEST(Registry, ARegistryWithoutItsMarksIsTakenByItsTables) {
  for (const bool blank : {false, true}) {
    SCOPED_TRACE(blank ? "a blank file" : "an older registry");
    ce::test::TempTerminal term;
    const auto file = ce::Terminal::Current().RegistryDb();
    // Making and dropping a table gets SQLite to write a header, since a file of 0 bytes would be
    // refused as empty. In the older registry, row 3 is the local machine root, named just "H" to
    // show that roots are found by id, and row 9 is a key "Old" below it, folded to "OLD".
    MakeSqliteFile(file, blank ? "CREATE TABLE t(x); DROP TABLE t;"
                               : (std::string(kRegistryTables) +
                                  "INSERT INTO keys VALUES (3, NULL, X'4800', X'4800');"
                                  "INSERT INTO keys VALUES (9, 3, X'4F006C006400', X'4F004C004400');")
                                     .c_str());
    // This call opens the store, which sets up missing tables and roots and writes the marks
    // checked below.
    EXPECT_EQ(ce::RegistryStoreProblem(), std::nullopt);
    Key k;
    EXPECT_EQ(ce::RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Old", 0, &k.h), blank ? ce::ERROR_FILE_NOT_FOUND : 0);
    sqlite3* db = nullptr;
    // A connection of the test's own sees only what was committed, so the marks must really be in
    // the database.
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT * FROM pragma_application_id, pragma_user_version", -1, &s, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int64(s, 0), 0x4F525247);
    EXPECT_EQ(sqlite3_column_int64(s, 1), 1);
    sqlite3_finalize(s);
    sqlite3_close(db);
  }
}

// Gives the child's exit code, or -1 when a signal ended it; exit codes are not negative, so a
// crash cannot pass for one.
int WaitChild(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The parent opens the store before it forks. Each child has another process id, so Connection::Of
// opens a new connection for it instead of using the inherited one, which SQLite does not allow
// across a fork.
TEST(Registry, ProcessesShareTheRegistry) {
  ce::test::TempTerminal term;
  Key k;
  ASSERT_EQ(ce::RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\ORVIK\\KIRP", 0, &k.h, nullptr), 0);
  // A value written by one process is read by another.
  pid_t writer = ::fork();
  // The child leaves by _exit, so it neither runs the parent's destructors nor goes on with the
  // tests. Code 1 means that the key could not be opened, 2 that the value could not be set.
  if (writer == 0) {
    HKEY h = nullptr;
    if (ce::RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\ORVIK\\KIRP", ce::KEY_ALL_ACCESS, &h) != 0) ::_exit(1);
    // sizeof counts the NUL: six units of two bytes, 12 in all.
    const char16_t port[] = u"COM1:";
    ::_exit(ce::RegSetValueEx(h, u"DEVNM", ce::REG_SZ, port, sizeof(port)) == 0 ? 0 : 2);
  }
  ASSERT_EQ(WaitChild(writer), 0);
  std::vector<ce::BYTE> data;
  DWORD type = 0;
  // The parent's handle dates from before the fork and must still see what the child wrote later.
  ASSERT_EQ(ce::ReadRegistryValue(k.h, u"DEVNM", &type, &data), 0);
  EXPECT_EQ(type, ce::REG_SZ);
  EXPECT_EQ(ce::FormatRegistryData(type, data), "COM1:");

  // Several processes writing at once all get through.
  constexpr int kWriters = 4, kEach = 25;
  std::vector<pid_t> pids;
  for (int w = 0; w < kWriters; ++w) {
    pid_t pid = ::fork();
    if (pid == 0) {
      HKEY h = nullptr;
      // Every writer asks to create the same key, so they compete for it as well as for the
      // values.
      if (ce::RegCreateKeyEx(HKEY_CURRENT_USER, u"Busy", 0, &h, nullptr) != 0) ::_exit(1);
      for (int i = 0; i < kEach; ++i) {
        DWORD v = static_cast<DWORD>(w * 1000 + i);
        // Names run from W0_A to W3_Y. No two writers share one, so a lost write would lower the
        // count checked at the end.
        std::u16string name = u"W" + std::u16string(1, static_cast<char16_t>(u'0' + w)) + u"_" +
                              std::u16string(1, static_cast<char16_t>(u'A' + i));
        if (ce::RegSetValueEx(h, name, ce::REG_DWORD, &v, 4) != 0) ::_exit(2);
      }
      ::_exit(0);
    }
    pids.push_back(pid);
  }
  // All writers must have ended before the values are counted. EXPECT rather than ASSERT keeps
  // waiting for the rest when one has failed.
  for (pid_t pid : pids) EXPECT_EQ(WaitChild(pid), 0);
  Key busy;
  ASSERT_EQ(ce::RegOpenKeyEx(HKEY_CURRENT_USER, u"Busy", 0, &busy.h), 0);
  DWORD values = 0;
  ASSERT_EQ(ce::RegQueryInfoKey(busy.h, nullptr, nullptr, &values, nullptr, nullptr), 0);
  // Four writers with 25 values each make 100.
  EXPECT_EQ(values, static_cast<DWORD>(kWriters * kEach));
}

}  // namespace
