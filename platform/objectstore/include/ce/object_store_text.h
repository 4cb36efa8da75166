// The object store as text, for the terminal tool (`termsim db`) and the
// people and tests that make and compare databases. UTF-8, one item a line:
//
//   database "Parts" type 0x00000010
//   sort 0x0001001F 0x00000002
//   record
//   STRING 0x0001 "Bolt M3 \"zinc\""
//   I2 0x0002 -5
//   UI2 0x0003 5
//   I4 0x0004 -70000
//   UI4 0x0005 70000
//   R8 0x0006 1.25
//   BOOL 0x0007 1
//   FILETIME 0x0008 0x01C5A1B2C3D4E5F6
//   BLOB 0x0009 00ff7e      ("-" for an empty blob)
//
// A database line starts a database, its sort lines follow it (at most four),
// a record line starts a record of it, and each property line gives the
// property's type, number and value. Strings escape \" \\ \n \r \t and
// \uXXXX (any UTF-16 unit); other characters stand as they are. Lines that
// begin with '#' and empty lines are passed over. The dump lists databases
// in the order they were made and records in the order they were written, and
// leaves out object ids, so the dumps of two terminals compare as text.
#pragma once
#include <string>
#include <string_view>

namespace ce {

// One line per database: id, name, type, record count and sort orders.
bool ListObjectStoreText(std::string* text, std::string* error);
// Every database with its records.
bool DumpObjectStoreText(std::string* text, std::string* error);
// Makes the databases of a dump, each in place of a database of its name
// (which must not be open). Checks the whole text before it changes anything,
// and changes the store in one go: all of the databases, or none.
bool LoadObjectStoreText(std::string_view text, std::string* error);

}  // namespace ce
