/*
 * Flattens a registry key into a list of strings by walking it depth first, and turns such a list
 * back into keys and values. Each key's own item comes before its values and subkeys, so the
 * restoring needs one pass from front to back. Restoring creates and sets but deletes nothing, so
 * running it again over a restored key gives the same result.
 */
#include "registry_snapshot.h"

#include <charconv>

#include "ce/registry_text.h"
#include "ce/text.h"
#include "journal_records.h"

namespace ce::journal {

namespace {

// The snapshot's top key has an empty relative path and must not get a trailing backslash.
std::u16string Below(const std::u16string& key, const std::u16string& relative) {
  return relative.empty() ? key : key + u"\\" + relative;
}

void Snapshot(HKEY key, const std::u16string& relative, std::vector<std::string>* fields) {
  fields->push_back("k");
  fields->push_back(Utf16ToUtf8(relative));
  for (DWORD i = 0;; ++i) {
    char16_t name[256] = {};
    // `chars` goes in as the buffer's size and comes back as the name's length, so it is set anew
    // for each value.
    DWORD chars = 256, type = 0, size = 0;
    if (RegEnumValue(key, i, name, &chars, &type, nullptr, &size) != ERROR_SUCCESS) break;
    std::vector<BYTE> data;
    const std::u16string value_name(name, chars);
    if (ReadRegistryValue(key, value_name, &type, &data) != ERROR_SUCCESS) continue;
    fields->insert(fields->end(), {"v", Utf16ToUtf8(relative), Utf16ToUtf8(value_name), std::to_string(type),
                                   ToHex(data.data(), data.size())});
  }
  for (DWORD i = 0;; ++i) {
    char16_t name[256] = {};
    DWORD chars = 256;
    if (RegEnumKeyEx(key, i, name, &chars) != ERROR_SUCCESS) break;
    const std::u16string sub(name, chars);
    HKEY child = nullptr;
    if (RegOpenKeyEx(key, sub, 0, &child) != ERROR_SUCCESS) continue;
    Snapshot(child, relative.empty() ? sub : relative + u"\\" + sub, fields);
    RegCloseKey(child);
  }
}

}  // namespace

// When the key cannot be opened, `fields` is left as it was.
bool SnapshotKey(HKEY root, const std::u16string& key, std::vector<std::string>* fields) {
  HKEY k = nullptr;
  if (RegOpenKeyEx(root, key, 0, &k) != ERROR_SUCCESS) return false;
  Snapshot(k, u"", fields);
  RegCloseKey(k);
  return true;
}

void RestoreKey(HKEY root, const std::u16string& key, const std::vector<std::string>& fields, std::size_t first) {
  // The items differ in length, so each branch moves on by its own: 2 fields for a key, 5 for a
  // value.
  for (std::size_t i = first; i < fields.size();) {
    HKEY k = nullptr;
    if (fields[i] == "k" && i + 1 < fields.size()) {
      if (RegCreateKeyEx(root, Below(key, Utf8ToUtf16(fields[i + 1])), 0, &k, nullptr) == ERROR_SUCCESS) RegCloseKey(k);
      i += 2;
    } else if (fields[i] == "v" && i + 4 < fields.size()) {
      DWORD type = 0;
      std::from_chars(fields[i + 3].data(), fields[i + 3].data() + fields[i + 3].size(), type);
      const auto data = FromHex(fields[i + 4]);
      if (RegCreateKeyEx(root, Below(key, Utf8ToUtf16(fields[i + 1])), 0, &k, nullptr) == ERROR_SUCCESS) {
        RegSetValueEx(k, Utf8ToUtf16(fields[i + 2]), type, data.data(), static_cast<DWORD>(data.size()));
        RegCloseKey(k);
      }
      i += 5;
    } else {
      return;  // not a snapshot written by this journal
    }
  }
}

}  // namespace ce::journal
