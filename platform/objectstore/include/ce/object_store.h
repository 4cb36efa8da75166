// The object store: the terminal's databases of records, kept in its
// objectstore.db (SQLite, WAL, one transaction per change) and shared by its
// processes.
//
// A database has an object id, a name (1 to 31 characters, unique, compared
// without regard to ASCII case), a type number and up to four sort orders. A
// record belongs to one database and holds typed properties, each named by a
// property id whose high word is the property's number and low word its type
// (PROPID). Records and databases share one space of object ids; ids are
// never reused.
//
// A database is read and written through a handle from CeOpenDatabase
// (closed with CloseHandle). The handle walks the records in one order: the
// order in which they were made, or one of the database's sort orders; its
// position starts at the first record and moves with CeSeekDatabase, or after
// each read when the handle was opened with CEDB_AUTOINCREMENT. While any
// process of the terminal holds a handle to a database, the database cannot
// be deleted (ERROR_SHARING_VIOLATION); a process that ends lets go of its
// handles, however it ends.
//
// Calls answer as the platform's do: an object id, a handle or TRUE, or 0
// (InvalidHandle()) with the last error: 2 a database that is not there, 32
// a database open elsewhere, 87 a bad argument, an unknown id or a record too
// large, 122 a buffer too small, 183 a name in use, 259 no (further) record
// or database, 1009 objectstore.db is damaged (nothing is written to it),
// 1016 objectstore.db cannot be read or written. A store file that is
// damaged, or is not an object store of this system's version (another
// SQLite database, a table or column missing), counts as damaged.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ce/clock.h"
#include "ce/handle.h"
#include "ce/types.h"

namespace ce {

using CEOID = DWORD;
using CEPROPID = DWORD;

// Property types (the low word of a property id).
inline constexpr WORD CEVT_I2 = 2;
inline constexpr WORD CEVT_I4 = 3;
inline constexpr WORD CEVT_R8 = 5;
inline constexpr WORD CEVT_BOOL = 11;
inline constexpr WORD CEVT_UI2 = 18;
inline constexpr WORD CEVT_UI4 = 19;
inline constexpr WORD CEVT_LPWSTR = 31;
inline constexpr WORD CEVT_FILETIME = 64;
inline constexpr WORD CEVT_BLOB = 65;

constexpr CEPROPID PROPID(WORD number, WORD type) { return (static_cast<DWORD>(number) << 16) | type; }
constexpr WORD TypeFromPropID(CEPROPID propid) { return static_cast<WORD>(propid & 0xFFFF); }
// True for the nine types above.
bool IsPropertyType(WORD type);

struct CEBLOB {
  DWORD dwCount;
  BYTE* lpb;
};

union CEVALUNION {
  short iVal;
  WORD uiVal;
  LONG lVal;
  DWORD ulVal;
  FILETIME filetime;
  char16_t* lpwstr;  // NUL-terminated
  CEBLOB blob;
  BOOL boolVal;
  double dblVal;
};

// A property value. In a buffer that the store fills, strings and blobs lie
// in the same buffer behind the values and the pointers point there.
struct CEPROPVAL {
  CEPROPID propid;
  WORD wLenData;  // not used
  WORD wFlags;
  CEVALUNION val;
};
inline constexpr WORD CEDB_PROPNOTFOUND = 0x0100;  // read: the record has no such property
inline constexpr WORD CEDB_PROPDELETE = 0x0200;    // write: remove the property

// Limits: a string of at most kMaxPropertyData bytes with its NUL, a blob of
// at most that many bytes, and a record of at most kMaxRecordSize bytes,
// counted as 16 bytes a property plus its string or blob.
inline constexpr DWORD kMaxPropertyData = 65535;
inline constexpr DWORD kMaxRecordSize = 128 * 1024;
inline constexpr DWORD kPropertyValueSize = 16;

struct SORTORDERSPEC {
  CEPROPID propid;
  DWORD dwFlags;
};
inline constexpr DWORD CEDB_SORT_DESCENDING = 0x1;
inline constexpr DWORD CEDB_SORT_CASEINSENSITIVE = 0x2;
inline constexpr DWORD CEDB_SORT_UNKNOWNFIRST = 0x4;  // records without the property come first
inline constexpr DWORD CEDB_SORT_GENERICORDER = 0x8;  // accepted; strings compare by code unit anyway
inline constexpr WORD CEDB_MAXSORTORDER = 4;
inline constexpr int CEDB_MAXDBASENAMELEN = 32;  // characters with the NUL

inline constexpr DWORD CEDB_VALIDNAME = 0x1;
inline constexpr DWORD CEDB_VALIDTYPE = 0x2;
inline constexpr DWORD CEDB_VALIDSORTSPEC = 0x4;
inline constexpr DWORD CEDB_VALIDMODTIME = 0x8;

struct CEDBASEINFO {
  DWORD dwFlags;  // which fields are valid (CEDB_VALID...)
  char16_t szDbaseName[CEDB_MAXDBASENAMELEN];
  DWORD dwDbaseType;
  WORD wNumRecords;  // at most 65535 shown
  WORD wNumSortOrder;
  DWORD dwSize;  // bytes of its records, counted as for kMaxRecordSize
  FILETIME ftLastModified;
  SORTORDERSPEC rgSortSpecs[CEDB_MAXSORTORDER];
};

struct CERECORDINFO {
  CEOID oidParent;
};

inline constexpr WORD OBJTYPE_INVALID = 0;
inline constexpr WORD OBJTYPE_DATABASE = 3;
inline constexpr WORD OBJTYPE_RECORD = 4;

struct CEOIDINFO {
  WORD wObjType;
  CEDBASEINFO infDatabase;  // for a database
  CERECORDINFO infRecord;   // for a record
};

// Databases of a type (0: every type), in the order they were made.
HANDLE CeFindFirstDatabase(DWORD type);
CEOID CeFindNextDatabase(HANDLE find);  // 0 with 259 after the last
BOOL CeOidGetInfo(CEOID oid, CEOIDINFO* info);

// A new empty database; `sorts` may be null when `sort_count` is 0. A sort
// order on a blob property is refused (87).
CEOID CeCreateDatabase(std::u16string_view name, DWORD type, WORD sort_count, const SORTORDERSPEC* sorts);
// Deletes a database with its records; 32 while a handle to it is open.
BOOL CeDeleteDatabase(CEOID oid);

inline constexpr DWORD CEDB_AUTOINCREMENT = 0x1;
// Opens the database `*oid`, or, when `oid` is null or *oid is 0, the one
// named `name` (and stores its id in *oid). `sort` is 0 for the order in
// which records were made, or the property id of one of its sort orders.
HANDLE CeOpenDatabase(CEOID* oid, std::u16string_view name, CEPROPID sort, DWORD flags);

inline constexpr DWORD CEDB_SEEK_CEOID = 0x1;      // value: a record's id
inline constexpr DWORD CEDB_SEEK_BEGINNING = 0x2;  // value: an index from the first record
inline constexpr DWORD CEDB_SEEK_END = 0x4;        // value: records back from the last one (0 the last)
inline constexpr DWORD CEDB_SEEK_CURRENT = 0x8;    // value: a signed 32-bit step from the position
// With a sort order; value: the address of a CEPROPVAL of the sort property.
inline constexpr DWORD CEDB_SEEK_VALUESMALLER = 0x10;     // the last record before the value
inline constexpr DWORD CEDB_SEEK_VALUEFIRSTEQUAL = 0x20;  // the first record equal to it
inline constexpr DWORD CEDB_SEEK_VALUEGREATER = 0x40;     // the first record after it
inline constexpr DWORD CEDB_SEEK_VALUENEXTEQUAL = 0x80;   // the next record, when it equals the value
// Moves the position; the record's id (and its index in the handle's order
// in *index, when given), or 0 with 259 when there is no such record (the
// position stays).
CEOID CeSeekDatabase(HANDLE db, DWORD seek_type, std::uintptr_t value, DWORD* index);

inline constexpr DWORD CEDB_ALLOWREALLOC = 0x1;
// Reads the record at the position: every property (`prop_ids` null) or the
// `*prop_count` properties named (one missing gets CEDB_PROPNOTFOUND). The
// values and their data go into *buffer of *buffer_size bytes; with
// CEDB_ALLOWREALLOC a missing or small buffer is replaced by a new LocalAlloc
// block (the old one freed), which the caller frees with LocalFree; without
// it a small buffer gives 122 and the size needed. *prop_count tells how
// many values were read. Returns the record's id.
CEOID CeReadRecordProps(HANDLE db, DWORD flags, WORD* prop_count, const CEPROPID* prop_ids, BYTE** buffer,
                        DWORD* buffer_size);
// Writes properties into the record `record`, or into a new record when it is
// 0 (at least one property). Properties are replaced whole; CEDB_PROPDELETE
// removes one. Two values of one property id, an unknown type, a string or
// blob over the limits or a missing pointer are refused (87), and nothing of
// the call is written. Returns the record's id.
CEOID CeWriteRecordProps(HANDLE db, CEOID record, WORD prop_count, const CEPROPVAL* values);
BOOL CeDeleteRecord(HANDLE db, CEOID record);

// Several calls made as one change: while a thread has an ObjectStoreChange
// open, its calls on the store are parts of one transaction, and Commit
// makes them lasting all at once. A change that is not committed (the object
// destroyed first, the process ended or killed at any moment) leaves the
// store as it was before it, so a database replaced within one is found
// whole, the old one or the new one. A call that fails within it undoes only
// its own part. Other processes see none of it before the commit; their
// changes wait for its end (within the store's busy time-out of 30 s), and
// so do the calls of the process's other threads. One change at a time per
// thread, ended on the thread that made it.
class ObjectStoreChange {
 public:
  ObjectStoreChange();  // Begun() is false (with the last error) when the store cannot be used
  ~ObjectStoreChange();
  ObjectStoreChange(const ObjectStoreChange&) = delete;
  ObjectStoreChange& operator=(const ObjectStoreChange&) = delete;
  bool Begun() const { return begun_; }
  // False with the last error 1016 when the change cannot be made lasting
  // (it is then undone), or when it was not begun.
  bool Commit();

 private:
  bool End(bool commit);
  bool begun_ = false;
};

// What is wrong with the terminal's objectstore.db, as "<file> <what is
// wrong>"; nothing when it is sound (it is made when missing).
std::optional<std::string> ObjectStoreProblem();

// Test hook of this process: after `calls` more successful calls of one
// kind (CeOpenDatabase, CeReadRecordProps, CeWriteRecordProps), the next one
// fails with `error`, once; an error of 0 removes the fault.
enum class ObjectStoreCall { kOpen, kRead, kWrite };
void SetObjectStoreFaultForTest(ObjectStoreCall call, DWORD calls, DWORD error);

}  // namespace ce
