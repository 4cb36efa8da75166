// A registry key with its subkeys and values written into journal fields, so
// that a deleted key can be made again as it was.
#pragma once
#include <string>
#include <vector>

#include "ce/registry.h"

namespace ce::journal {

// Appends the key's items to `fields`: "k" and the subkey path (relative,
// empty for the key itself) for each key, "v", the subkey path, the value's
// name, type and data in hex for each value. False when the key is missing.
bool SnapshotKey(HKEY root, const std::u16string& key, std::vector<std::string>* fields);
// Makes the keys and values of a snapshot again (items from `first` on).
void RestoreKey(HKEY root, const std::u16string& key, const std::vector<std::string>& fields, std::size_t first);

}  // namespace ce::journal
