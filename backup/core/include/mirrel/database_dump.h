// The database dump $DBStart.$$$: every object-store database of the sending
// terminal, restored under its name on the receiving one.
//
// The file: "Header"; then, when the database item is chosen, one block per
// database: a "DBaseName" record (payload: the name, 32 UTF-16LE characters
// NUL-padded) followed by unframed data: the type (u32), the number of sort
// orders (u16, 0 to 4), the sort orders (u32 property id, u32 flags each),
// the records and an end mark (u16 0). A record: its property count (u16, 1
// or more), its size s (u32) and s bytes: 16 bytes per property (u32
// property id, u16 length, u16 flags, 8 bytes of value) and then the strings
// (UTF-16LE with their NUL) and blobs; a string's value holds its offset in
// the record, a blob's value its byte count and offset. Then "Eof".
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ce/object_store.h"
#include "mirrel/copy_result.h"
#include "mirrel/paths.h"
#include "mirrel/progress.h"

namespace mirrel {

// Writes the dump: kCopyDone or kSendFailed. A database that cannot be opened
// is left out; a record that cannot be read fails the dump.
CopyResult WriteDatabaseDump(const Paths& paths, const SelectionFlags& selection, Progress& progress);

// A record as a dump carries it. Strings and blobs are held apart (`data`,
// one per value, empty for the other types); Bind gives the values with their
// pointers set into them, for as long as the image is not changed or moved.
struct RecordImage {
  std::vector<ce::CEPROPVAL> values;
  std::vector<std::vector<std::uint8_t>> data;  // a string as UTF-16 units with its NUL, a blob's bytes
  std::vector<ce::CEPROPVAL> Bind();
};
// The bytes of a record image (the part after count and size) for a record
// read from the store; nothing when a value does not fit the format.
std::optional<std::vector<std::uint8_t>> PackRecordImage(const ce::CEPROPVAL* values, ce::WORD count);
// A record image's bytes read back; nothing when the count, a type, an offset,
// a length or a string's NUL is out of order, or the record would be too
// large for the store.
std::optional<RecordImage> UnpackRecordImage(ce::WORD count, std::span<const std::uint8_t> bytes);

struct DatabaseBlock {
  std::u16string name;
  ce::DWORD type = 0;
  std::vector<ce::SORTORDERSPEC> sorts;
  std::vector<RecordImage> records;
};
struct DatabaseDump {
  std::vector<DatabaseBlock> blocks;
};
// Reads a dump's bytes: nothing when anything in it is not sound (no "Header"
// with the version first, a record or block cut short, a tag without NUL, a
// name without its NUL or of no characters, more than 4 sort orders or one
// the store refuses, a bad record image, no "Eof"). A record of another tag
// is passed over with its payload.
std::optional<DatabaseDump> ParseDatabaseDump(std::span<const std::uint8_t> bytes);

// Restores every database of the dump: kCopyDone or kReceiveFailed. A dump
// that cannot be read, or is not sound, changes nothing.
CopyResult RestoreDatabases(const Paths& paths, Progress& progress);

// A database to write a block into: the database of that name deleted and
// made anew with the block's type and sort orders, or, when it cannot be
// deleted (open in another program), emptied and kept with its own. An open
// handle, or an invalid one.
ce::HANDLE OpenOrCreateDatabase(const std::u16string& name, ce::DWORD type, const std::vector<ce::SORTORDERSPEC>& sorts);
// Deletes every record of the named database; false when a record cannot be
// read or deleted.
bool EmptyDatabase(const std::u16string& name);

}  // namespace mirrel
