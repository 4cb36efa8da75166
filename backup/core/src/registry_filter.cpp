/*
 * Decides which registry keys and values belong to the user part and which are never dumped.
 * LoadRegistryFilterLists takes two lists from a comma-separated file, or built-in ones if that
 * file is not usable, and MatchRegistryFilter looks up a key or value in one of them. Lines that
 * break the format are dropped without an error.
 */
#include "mirrel/registry_filter.h"

#include "ce/registry.h"
#include "ce/text.h"
#include "mirrel/dump_record.h"

namespace mirrel {

namespace {

constexpr std::size_t kFieldMax = 127;
constexpr std::size_t kFieldsMax = 5;
constexpr ce::DWORD kClassesRoot = 0x80000000, kCurrentUser = 0x80000001, kLocalMachine = 0x80000002,
                    kUsers = 0x80000003;

bool BeginsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

void ParseLine(const std::vector<std::string>& fields, RegistryFilterLists* lists) {
  // The fields are list, root, key path and value name; a fifth is accepted but not read.
  if (fields.size() < 4 || fields.size() > kFieldsMax) return;
  for (const auto& f : fields) {
    if (f.size() > kFieldMax) return;
  }
  // Only the beginning is compared, so longer words starting with ALL or USER count as well.
  std::vector<RegistryFilterEntry>* list = BeginsWith(fields[0], "ALL")    ? &lists->always
                                           : BeginsWith(fields[0], "USER") ? &lists->user
                                                                           : nullptr;
  if (!list || list->size() >= kFilterListMax) return;
  ce::DWORD root = 0;
  if (BeginsWith(fields[1], "HKEY_CURRENT_USER")) root = kCurrentUser;
  if (BeginsWith(fields[1], "HKEY_USERS")) root = kUsers;
  if (BeginsWith(fields[1], "HKEY_LOCAL_MACHINE")) root = kLocalMachine;
  if (BeginsWith(fields[1], "HKEY_CLASSES_ROOT")) root = kClassesRoot;
  if (root == 0) return;
  auto path = ce::Cp932ToUtf16(fields[2]);
  // NULL gives an empty value name, which covers the key and all its values.
  auto value = fields[3] == "NULL" ? std::optional<std::u16string>(u"") : ce::Cp932ToUtf16(fields[3]);
  if (!path || !value) return;
  list->push_back({root, *path, *value});
}

}  // namespace

RegistryFilterLists BuiltInFilterLists() {
  return RegistryFilterLists{
      .always = {{kLocalMachine, u"Platform", u"Build"},
                 {kLocalMachine, u"HARDWARE\\DEVICEMAP\\TOUCH", u"CalibrationData"}},
      .user = {{kCurrentUser, u"ControlPanel\\Owner", u""}},
  };
}

RegistryFilterLists ParseRegistryFilterFile(std::string_view bytes) {
  RegistryFilterLists lists;
  std::vector<std::string> fields(1);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\r') {
      // Lines are taken at their CR, so text after the last CR is not parsed.
      ++i;  // the byte after the CR
      ParseLine(fields, &lists);
      fields.assign(1, std::string());
    } else if (c == ',') {
      // Allows one field more than kFieldsMax, so that ParseLine sees a sixth and drops the line.
      // The length test below likewise lets in a 128th character to mark a field as too long.
      if (fields.size() <= kFieldsMax) fields.emplace_back();
    } else if (fields.back().size() <= kFieldMax) {
      fields.back().push_back(c);
    }
  }
  return lists;
}

RegistryFilterLists LoadRegistryFilterLists() {
  const auto bytes = ReadWholeFile(kFilterFileName);
  if (bytes) {
    RegistryFilterLists file =
        ParseRegistryFilterFile(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    // One empty list discards the file's other list too; the two sources are not mixed.
    if (!file.always.empty() && !file.user.empty()) return file;
  }
  return BuiltInFilterLists();
}

bool MatchRegistryFilter(const std::vector<RegistryFilterEntry>& list, ce::DWORD root, std::u16string_view key_path,
                         const std::u16string* value_name) {
  if (key_path.empty()) return false;
  for (const auto& e : list) {
    // The whole path must be equal, so an entry does not reach the subkeys below its key.
    if (e.root != root || !ce::EqualsNoCase(key_path, e.key_path)) continue;
    if (e.value_name.empty() || (value_name && ce::EqualsNoCase(*value_name, e.value_name))) return true;
  }
  return false;
}

}  // namespace mirrel
