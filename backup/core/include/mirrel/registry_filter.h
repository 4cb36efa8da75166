// Which registry keys and values a dump leaves out or keeps: the "always"
// list (left out of every dump) and the "user" list (the only keys of the
// user part, and left out of the system part). Built in, or read from the
// filter file MIRRELREG.dat.
//
// The file: 8-bit text in the system code page; each line ends with CR and
// the byte after it (LF) is dropped; a last line without CR is not read.
// Fields are separated by ",", each at most 127 bytes: 1 the list ("ALL..."
// or "USER...", any other line is passed over), 2 the root by name
// ("HKEY_CURRENT_USER", "HKEY_USERS", "HKEY_LOCAL_MACHINE",
// "HKEY_CLASSES_ROOT"; the field begins with it), 3 the key path, 4 the
// value name or "NULL" for the whole key; a fifth field is not used. A line
// with a longer field, more fields or text that does not convert is passed
// over, and so is a line beyond a list's 31 entries.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ce/types.h"

namespace mirrel {

struct RegistryFilterEntry {
  ce::DWORD root = 0;
  std::u16string key_path;
  std::u16string value_name;  // empty: the whole key
};

struct RegistryFilterLists {
  std::vector<RegistryFilterEntry> always;
  std::vector<RegistryFilterEntry> user;
};

inline constexpr std::size_t kFilterListMax = 31;
inline constexpr const char16_t* kFilterFileName = u"MIRRELREG.dat";

RegistryFilterLists BuiltInFilterLists();
// The file lists of a filter file's bytes.
RegistryFilterLists ParseRegistryFilterFile(std::string_view bytes);
// The lists in force: the file's, when the file gives each list at least one
// entry; else the built-in lists.
RegistryFilterLists LoadRegistryFilterLists();

// True when an entry of `list` matches: same root, a key path that is not
// empty and equals the entry's (without regard to case), and the entry names
// no value or names the value given (without regard to case). Key records
// are tested without a value name.
bool MatchRegistryFilter(const std::vector<RegistryFilterEntry>& list, ce::DWORD root, std::u16string_view key_path,
                         const std::u16string* value_name);

}  // namespace mirrel
