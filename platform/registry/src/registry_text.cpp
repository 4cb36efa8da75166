/*
 * Turns registry paths, types and data from text into binary form and back, and reads a whole
 * value through the registry API. The parsers return nothing for input they refuse, while the
 * formatter falls back to hex bytes when data does not fit its type. Strings are UTF-8 on the text
 * side and little-endian UTF-16 on the registry side.
 */
#include "ce/registry_text.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "ce/last_error.h"
#include "ce/text.h"

namespace ce {

namespace {

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// Base 0 lets strtoull read "0x1F" as 31 and "010" as octal 8. Signs and a leading space are
// refused beforehand because strtoull accepts them, and "-1" would wrap to a huge number.
std::optional<std::uint64_t> ParseNumber(std::string_view text, std::uint64_t max) {
  std::string s(text);
  if (s.empty() || s[0] == '-' || s[0] == '+' || s[0] == ' ') return std::nullopt;
  char* end = nullptr;
  errno = 0;
  unsigned long long v = std::strtoull(s.c_str(), &end, 0);
  if (errno != 0 || end == nullptr || *end != '\0' || v > max) return std::nullopt;
  return v;
}

// Writes the low byte of each unit first and ends with a NUL unit: "A" becomes 41 00 00 00.
void AppendUtf16(std::vector<BYTE>* out, std::u16string_view text) {
  for (char16_t c : text) {
    out->push_back(static_cast<BYTE>(c & 0xFF));
    out->push_back(static_cast<BYTE>(c >> 8));
  }
  out->push_back(0);
  out->push_back(0);
}

std::u16string Units(const std::vector<BYTE>& data) {
  std::u16string out;
  // Testing i + 1 drops an odd last byte and, unlike size() - 1, does not wrap on empty data.
  for (std::size_t i = 0; i + 1 < data.size(); i += 2) out.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  return out;
}

std::string Hex(const std::vector<BYTE>& data) {
  std::string out;
  char b[4];
  for (std::size_t i = 0; i < data.size(); ++i) {
    std::snprintf(b, sizeof(b), "%02x", data[i]);
    if (i) out += ' ';
    out += b;
  }
  return out;
}

struct TypeName {
  DWORD type;
  const char* name;
};
constexpr TypeName kTypeNames[] = {{REG_NONE, "REG_NONE"},     {REG_SZ, "REG_SZ"},
                                   {REG_EXPAND_SZ, "REG_EXPAND_SZ"}, {REG_BINARY, "REG_BINARY"},
                                   {REG_DWORD, "REG_DWORD"},   {REG_MULTI_SZ, "REG_MULTI_SZ"}};

}  // namespace

std::optional<RegistryKeyPath> ParseRegistryKeyPath(std::string_view text) {
  std::size_t cut = text.find('\\');
  const std::string root = Upper(text.substr(0, cut));
  // A root name without a backslash is valid and gives an empty subkey, meaning the root itself.
  std::string_view rest = cut == std::string_view::npos ? std::string_view() : text.substr(cut + 1);
  RegistryKeyPath out;
  if (root == "HKLM" || root == "HKEY_LOCAL_MACHINE")
    out.root = HKEY_LOCAL_MACHINE;
  else if (root == "HKCU" || root == "HKEY_CURRENT_USER")
    out.root = HKEY_CURRENT_USER;
  else if (root == "HKCR" || root == "HKEY_CLASSES_ROOT")
    out.root = HKEY_CLASSES_ROOT;
  else if (root == "HKU" || root == "HKEY_USERS")
    out.root = HKEY_USERS;
  else
    return std::nullopt;
  auto subkey = Utf8ToUtf16Strict(rest);
  if (!subkey) return std::nullopt;
  out.subkey = *subkey;
  return out;
}

std::optional<DWORD> ParseRegistryType(std::string_view text) {
  std::string up = Upper(text);
  for (const auto& t : kTypeNames) {
    std::string_view full = t.name;
    // Dropping the four characters of "REG_" lets "dword" match as well as "reg_dword".
    if (up == full || up == full.substr(4)) return t.type;
  }
  // Types without a name are taken as numbers, so the hex form from RegistryTypeName can be read
  // back.
  if (auto n = ParseNumber(text, 0xFFFFFFFFu)) return static_cast<DWORD>(*n);
  return std::nullopt;
}

std::string RegistryTypeName(DWORD type) {
  for (const auto& t : kTypeNames)
    if (t.type == type) return t.name;
  char b[16];
  std::snprintf(b, sizeof(b), "0x%x", type);
  return b;
}

std::optional<std::vector<BYTE>> ParseRegistryData(DWORD type, std::string_view text) {
  std::vector<BYTE> out;
  switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ: {
      auto wide = Utf8ToUtf16Strict(text);
      if (!wide) return std::nullopt;
      AppendUtf16(&out, *wide);
      return out;
    }
    case REG_MULTI_SZ: {
      auto wide = Utf8ToUtf16Strict(text);
      if (!wide) return std::nullopt;
      std::u16string_view rest = *wide;
      while (!rest.empty()) {
        // The separator is a typed backslash and zero, two characters, hence cut + 2. The text
        // a\0b becomes a, NUL, b, NUL and the closing NUL. A separator at the very end adds no
        // empty string, because the loop stops once nothing is left.
        std::size_t cut = rest.find(u"\\0");
        AppendUtf16(&out, rest.substr(0, cut));
        if (cut == std::u16string_view::npos) break;
        rest.remove_prefix(cut + 2);
      }
      out.push_back(0);
      out.push_back(0);
      return out;
    }
    case REG_DWORD: {
      auto n = ParseNumber(text, 0xFFFFFFFFu);
      if (!n) return std::nullopt;
      // Low byte first: 115200 is 0x1C200 and gives 00 C2 01 00.
      for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(*n >> (8 * i)));
      return out;
    }
    default: {
      std::string digits;
      for (char c : text) {
        // Separators are dropped before the digits are paired, so "0 1" is the single byte 01, not
        // two bytes.
        if (c == ' ' || c == '\t' || c == ',') continue;
        if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
        digits += c;
      }
      if (digits.size() % 2) return std::nullopt;
      for (std::size_t i = 0; i < digits.size(); i += 2)
        out.push_back(static_cast<BYTE>(std::strtoul(digits.substr(i, 2).c_str(), nullptr, 16)));
      return out;
    }
  }
}

std::string FormatRegistryData(DWORD type, const std::vector<BYTE>& data) {
  switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ: {
      if (data.size() % 2) break;
      std::u16string units = Units(data);
      // Text ends at the first NUL; data without one is shown whole.
      return Utf16ToUtf8(units.substr(0, units.find(u'\0')));
    }
    case REG_MULTI_SZ: {
      if (data.size() % 2) break;
      // All closing NULs go first, so only those between strings become separators: a, NUL, b,
      // NUL, NUL is shown as a\0b.
      std::u16string units = Units(data);
      while (!units.empty() && units.back() == u'\0') units.pop_back();
      std::string out;
      std::size_t pos = 0;
      for (;;) {
        std::size_t cut = units.find(u'\0', pos);
        out += Utf16ToUtf8(std::u16string_view(units).substr(pos, cut == std::u16string::npos ? cut : cut - pos));
        if (cut == std::u16string::npos) break;
        out += "\\0";
        pos = cut + 1;
      }
      return out;
    }
    case REG_DWORD:
      if (data.size() != 4) break;
      // The top byte is widened to DWORD before the shift, which keeps it out of an int's sign
      // bit.
      return std::to_string(static_cast<DWORD>(data[0] | (data[1] << 8) | (data[2] << 16) |
                                               (static_cast<DWORD>(data[3]) << 24)));
    default:
      break;
  }
  return Hex(data);
}

// Asks for the size, then reads into a buffer of that size. Another writer may change the value
// between the two calls, so ERROR_MORE_DATA starts both again; other errors go to the caller.
LONG ReadRegistryValue(HKEY key, std::u16string_view name, DWORD* type, std::vector<BYTE>* data) {
  DWORD size = 0;
  for (;;) {
    LONG err = RegQueryValueEx(key, name, type, nullptr, &size);
    if (err) return err;
    data->assign(size, 0);
    DWORD got = size;
    err = RegQueryValueEx(key, name, type, data->data(), &got);
    if (err == ERROR_MORE_DATA) {  // it grew meanwhile
      size = got;
      continue;
    }
    if (err) return err;
    // The value may also have shrunk meanwhile, so the buffer is cut to what was read.
    data->resize(got);
    return ERROR_SUCCESS;
  }
}

}  // namespace ce
