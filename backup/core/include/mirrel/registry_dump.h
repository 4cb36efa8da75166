// The registry dump $CopyStart.$$$: written on the sending terminal from the
// chosen roots (less what the filter lists leave out), read and restored on
// the receiving one.
//
// The file: "Header"; then, when a registry item is chosen, "RegHd" (param1
// the number of keys of depth 0 and 1, for progress) and in walk order one
// "RegKey" per key (root, depth, position; the key path in UTF-16 with its
// NUL) and a "RegVnm" "RegVdt" pair per value (type, depth, position; the
// name with its NUL; then the data, 0 to 8192 bytes); then "Eof". Under the
// user part every value has a "RegKey" of its own in front of it.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "mirrel/copy_result.h"
#include "mirrel/paths.h"
#include "mirrel/progress.h"

namespace mirrel {

// Writes the dump: kCopyDone, kCopyCancelled or kSendFailed.
CopyResult WriteRegistryDump(const Paths& paths, const SelectionFlags& selection, Progress& progress);

// A registry dump as read: every record checked before anything is restored.
struct RegistryDumpItem {
  enum Kind { kHead, kKey, kValue } kind = kKey;
  ce::DWORD root = 0;   // kKey
  ce::DWORD depth = 0;  // kKey
  std::u16string path;  // kKey; kValue: its key's
  ce::DWORD total = 0;  // kHead
  ce::DWORD type = 0;   // kValue
  std::u16string name;  // kValue
  std::vector<std::uint8_t> data;
};
struct RegistryDump {
  std::vector<RegistryDumpItem> items;
};

// Reads a dump's bytes: nothing when anything in it is not sound (no
// "Header" with the version first, a record cut short, a tag without NUL or
// of another name, a length or root out of range, a path or name without its
// NUL or with one inside, a key path that the registry would refuse, a value
// without its key or its data, no "Eof").
std::optional<RegistryDump> ParseRegistryDump(std::span<const std::uint8_t> bytes);

// Restores the dump: kCopyDone, kCopyCancelled or kReceiveFailed. A dump that
// cannot be read, or is not sound, changes nothing. *registry_changed is set
// when a key record was restored.
CopyResult RestoreRegistry(const Paths& paths, Progress& progress, bool* registry_changed);

}  // namespace mirrel
