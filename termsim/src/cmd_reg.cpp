// termsim reg DIR get|set|del KEY [VALUE [TYPE DATA]]: reads and writes the
// terminal's registry.
//
//   get KEY                 lists the key's subkeys ("name\") and values ("name<TAB>type<TAB>data")
//   get KEY VALUE           prints the value's data
//   set KEY                 makes the key (and the keys above it)
//   set KEY VALUE TYPE DATA sets the value (TYPE: REG_SZ, REG_DWORD, ... or a number)
//   del KEY                 deletes the key with everything below it
//   del KEY VALUE           deletes the value
// KEY is "HKLM\Software\..." (also HKCU, HKCR, HKU or the long root names).
#include <cstdio>

#include "ce/registry.h"
#include "ce/registry_text.h"
#include "ce/text.h"
#include "command.h"

namespace {

// Carries out one registry request per call. The key path is parsed first, then the verb picks
// Get, Set or Del, and the terminal is selected before the chosen function runs with the arguments
// that follow the key. Malformed command lines exit with 2, while failed registry calls go through
// Fail and exit with 1. Opened keys are held in a Key, so early returns close them too.
constexpr const char* kUsage = "usage: termsim reg DIR get|set|del KEY [VALUE [TYPE DATA]]";

// Returns 1 so that a caller can report and leave in one statement. Not-found is the one error put
// into words; others show just their number.
int Fail(const std::string& what, ce::LONG error) {
  termsim::Complain(what + (error == ce::ERROR_FILE_NOT_FOUND ? ": not found" : "") + " (error " +
                    std::to_string(error) + ")");
  return 1;
}

// Owns one open registry key for the length of a scope; a handle still null, as after a failed
// open, is not closed.
class Key {
 public:
  ~Key() {
    if (key_) ce::RegCloseKey(key_);
  }
  // The call that receives this pointer overwrites the handle without closing an earlier one, so
  // use it for one open or create per object.
  ce::HKEY* Out() { return &key_; }
  ce::HKEY get() const { return key_; }

 private:
  ce::HKEY key_ = nullptr;
};

// Walks the subkeys by index until the registry reports no more items, then the values the same
// way. Another error ends the listing with 1, after the lines already printed.
int List(ce::HKEY key) {
  for (ce::DWORD i = 0;; ++i) {
    char16_t name[256];
    // Goes in as the buffer's capacity and comes back as the name's length, so it must be set
    // afresh in each round.
    ce::DWORD chars = 256;
    ce::LONG r = ce::RegEnumKeyEx(key, i, name, &chars);
    if (r == ce::ERROR_NO_MORE_ITEMS) break;
    if (r != ce::ERROR_SUCCESS) return Fail("cannot list the key", r);
    std::printf("%s\\\n", ce::Utf16ToUtf8(std::u16string_view(name, chars)).c_str());
  }
  for (ce::DWORD i = 0;; ++i) {
    // Value names may be far longer than key names: up to 16383 characters, plus the terminating
    // null.
    char16_t name[16384];
    ce::DWORD chars = 16384;
    ce::LONG r = ce::RegEnumValue(key, i, name, &chars, nullptr, nullptr, nullptr);
    if (r == ce::ERROR_NO_MORE_ITEMS) break;
    if (r != ce::ERROR_SUCCESS) return Fail("cannot list the key", r);
    std::u16string value_name(name, chars);
    ce::DWORD type = 0;
    std::vector<ce::BYTE> data;
    // The enumeration above asked for the name alone, so type and data are fetched here by that
    // name.
    r = ce::ReadRegistryValue(key, value_name, &type, &data);
    if (r != ce::ERROR_SUCCESS) return Fail("cannot read " + ce::Utf16ToUtf8(value_name), r);
    std::printf("%s\t%s\t%s\n", ce::Utf16ToUtf8(value_name).c_str(), ce::RegistryTypeName(type).c_str(),
                ce::FormatRegistryData(type, data).c_str());
  }
  return 0;
}

int Get(const ce::RegistryKeyPath& path, const std::vector<std::string>& rest) {
  if (rest.size() > 1) {
    termsim::Complain(kUsage);
    return 2;
  }
  Key key;
  ce::LONG r = ce::RegOpenKeyEx(path.root, path.subkey, ce::KEY_READ, key.Out());
  if (r != ce::ERROR_SUCCESS) return Fail("cannot open the key", r);
  if (rest.empty()) return List(key.get());
  ce::DWORD type = 0;
  std::vector<ce::BYTE> data;
  r = ce::ReadRegistryValue(key.get(), ce::Utf8ToUtf16(rest[0]), &type, &data);
  if (r != ce::ERROR_SUCCESS) return Fail("cannot read " + rest[0], r);
  std::printf("%s\n", ce::FormatRegistryData(type, data).c_str());
  return 0;
}

// Takes either nothing after the key, which just makes the key, or exactly a name, a type and
// data.
int Set(const ce::RegistryKeyPath& path, const std::vector<std::string>& rest) {
  if (rest.size() != 0 && rest.size() != 3) {
    termsim::Complain(kUsage);
    return 2;
  }
  // Type and data are parsed before the key is created, so a mistyped value leaves no new key
  // behind. Both stay empty when only a key is made.
  std::optional<ce::DWORD> type;
  std::optional<std::vector<ce::BYTE>> data;
  if (!rest.empty()) {
    type = ce::ParseRegistryType(rest[1]);
    if (!type) {
      termsim::Complain("unknown value type \"" + rest[1] + "\"");
      return 2;
    }
    data = ce::ParseRegistryData(*type, rest[2]);
    if (!data) {
      termsim::Complain("\"" + rest[2] + "\" is no " + ce::RegistryTypeName(*type) + " value");
      return 2;
    }
  }
  Key key;
  ce::DWORD disposition = 0;
  // Opens the key if it already exists, so setting a second value in it works the same way; the
  // disposition is not looked at.
  ce::LONG r = ce::RegCreateKeyEx(path.root, path.subkey, ce::KEY_ALL_ACCESS, key.Out(), &disposition);
  if (r != ce::ERROR_SUCCESS) return Fail("cannot make the key", r);
  if (rest.empty()) return 0;
  r = ce::RegSetValueEx(key.get(), ce::Utf8ToUtf16(rest[0]), *type, data->data(), static_cast<ce::DWORD>(data->size()));
  return r == ce::ERROR_SUCCESS ? 0 : Fail("cannot set " + rest[0], r);
}

int Del(const ce::RegistryKeyPath& path, const std::vector<std::string>& rest) {
  if (rest.size() > 1) {
    termsim::Complain(kUsage);
    return 2;
  }
  if (rest.empty()) {
    // A path such as HKLM alone has an empty subkey; it is refused here, before the recursive
    // delete.
    if (path.subkey.empty()) {
      termsim::Complain("a root key cannot be deleted");
      return 2;
    }
    ce::LONG r = ce::RegDeleteKey(path.root, path.subkey);
    return r == ce::ERROR_SUCCESS ? 0 : Fail("cannot delete the key", r);
  }
  Key key;
  ce::LONG r = ce::RegOpenKeyEx(path.root, path.subkey, ce::KEY_ALL_ACCESS, key.Out());
  if (r != ce::ERROR_SUCCESS) return Fail("cannot open the key", r);
  r = ce::RegDeleteValue(key.get(), ce::Utf8ToUtf16(rest[0]));
  return r == ce::ERROR_SUCCESS ? 0 : Fail("cannot delete " + rest[0], r);
}

int RunReg(const std::vector<std::string>& args) {
  if (args.size() < 3) {
    termsim::Complain(kUsage);
    return 2;
  }
  auto path = ce::ParseRegistryKeyPath(args[2]);
  if (!path) {
    termsim::Complain("\"" + args[2] + "\" is no registry key (begin with HKLM, HKCU, HKCR or HKU)");
    return 2;
  }
  const std::string& verb = args[1];
  // Stays null for an unknown verb. The comparison is case-sensitive, so "GET" ends in the usage
  // text.
  int (*action)(const ce::RegistryKeyPath&, const std::vector<std::string>&) =
      verb == "get" ? Get : verb == "set" ? Set : verb == "del" ? Del : nullptr;
  if (!action) {
    termsim::Complain(kUsage);
    return 2;
  }
  if (!termsim::UseTerminal(args[0])) return 2;
  // The size check above guarantees three arguments, so this range is valid and is empty when
  // nothing follows the key.
  return action(*path, {args.begin() + 3, args.end()});
}

}  // namespace

TERMSIM_COMMAND("reg", "DIR get|set|del KEY [VALUE [TYPE DATA]]",
                "reads and writes the terminal's registry: get lists a key or prints a value, set makes a key or "
                "sets a value (TYPE REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ with \\0 between strings, REG_DWORD, "
                "REG_BINARY as hex bytes, or a number), del deletes a key (with all below it) or a value",
                RunReg);
