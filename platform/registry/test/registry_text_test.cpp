/*
 * Checks the text forms of registry keys, types and data. Key paths are split into a root and a
 * subkey; data text is parsed into stored bytes and those bytes are formatted again, so one table
 * row covers both directions. Input that must be refused is checked apart from the table.
 */
#include <gtest/gtest.h>

#include "ce/registry_text.h"

namespace {

TEST(RegistryText, KeyPaths) {
  auto p = ce::ParseRegistryKeyPath("HKLM\\Drivers\\BuiltIn\\qvr");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->root, HKEY_LOCAL_MACHINE);
  EXPECT_EQ(p->subkey, u"Drivers\\BuiltIn\\qvr");
  p = ce::ParseRegistryKeyPath("hkey_current_user");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->root, HKEY_CURRENT_USER);
  EXPECT_EQ(p->subkey, u"");
  EXPECT_EQ(ce::ParseRegistryKeyPath("HKCR\\x")->root, HKEY_CLASSES_ROOT);
  EXPECT_EQ(ce::ParseRegistryKeyPath("HKU")->root, HKEY_USERS);
  EXPECT_FALSE(ce::ParseRegistryKeyPath("HKXX\\Software"));
  EXPECT_FALSE(ce::ParseRegistryKeyPath("Software\\ORVIK"));
}

struct DataCase {
  const char* type;
  const char* text;
  std::vector<ce::BYTE> bytes;
  const char* shown;  // how it is shown again
};

TEST(RegistryText, ValuesBothWays) {
  // Strings are stored as UTF-16, low byte first, with a closing zero unit: U+FF92 becomes 92 FF
  // 00 00. 115200 is 0x0001C200, hence 00 C2 01 00. A multi-string separates its items with a
  // backslash and a 0 in the text, and its bytes end with one more zero unit.
  const DataCase cases[] = {
      {"REG_SZ", "COM1:", {'C', 0, 'O', 0, 'M', 0, '1', 0, ':', 0, 0, 0}, "COM1:"},
      {"sz", "", {0, 0}, ""},
      {"expand_sz", "\xef\xbe\x92", {0x92, 0xFF, 0, 0}, "\xef\xbe\x92"},
      {"REG_DWORD", "115200", {0x00, 0xC2, 0x01, 0x00}, "115200"},
      {"dword", "0xFFFFFFFF", {0xFF, 0xFF, 0xFF, 0xFF}, "4294967295"},
      {"REG_MULTI_SZ", "a\\0bc", {'a', 0, 0, 0, 'b', 0, 'c', 0, 0, 0, 0, 0}, "a\\0bc"},
      {"REG_BINARY", "01 ff 2A", {0x01, 0xFF, 0x2A}, "01 ff 2a"},
      {"REG_NONE", "", {}, ""},
      {"0x1234", "0a0b", {0x0A, 0x0B}, "0a 0b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.text);
    auto type = ce::ParseRegistryType(c.type);
    ASSERT_TRUE(type);
    auto data = ce::ParseRegistryData(*type, c.text);
    ASSERT_TRUE(data);
    EXPECT_EQ(*data, c.bytes);
    EXPECT_EQ(ce::FormatRegistryData(*type, *data), c.shown);
  }
  EXPECT_EQ(ce::RegistryTypeName(ce::REG_MULTI_SZ), "REG_MULTI_SZ");
  EXPECT_EQ(ce::RegistryTypeName(0x1234), "0x1234");
  EXPECT_FALSE(ce::ParseRegistryType("REG_QWORDS"));
  // One above the largest 32-bit value, so it must be refused and not wrap to 0.
  EXPECT_FALSE(ce::ParseRegistryData(ce::REG_DWORD, "4294967296"));
  EXPECT_FALSE(ce::ParseRegistryData(ce::REG_DWORD, "-1"));
  EXPECT_FALSE(ce::ParseRegistryData(ce::REG_DWORD, "12abc"));
  EXPECT_FALSE(ce::ParseRegistryData(ce::REG_BINARY, "0g"));
  EXPECT_FALSE(ce::ParseRegistryData(ce::REG_BINARY, "abc"));
  EXPECT_FALSE(ce::ParseRegistryData(ce::REG_SZ, "\xff"));
  // Data that do not fit their type are shown as bytes.
  EXPECT_EQ(ce::FormatRegistryData(ce::REG_DWORD, {1, 2}), "01 02");
  // One byte is only half a UTF-16 unit, so it comes out as hex: 'a' is 0x61.
  EXPECT_EQ(ce::FormatRegistryData(ce::REG_SZ, {'a'}), "61");
}

}  // namespace
