/*
 * Gives the backup tests their ground: a temporary terminal is made the current one, and the file
 * and registry calls then act on whichever terminal is current. Dump bytes collect in one buffer,
 * and structured records go through the same raw append as loose bytes, so a test can mix sound
 * records with broken ones. A registry is flattened by a recursive walk into text lines, sorted
 * before they are handed out because the comparison works on sorted ranges. A test with two
 * terminals has to read what it needs from the first before it makes the second.
 */
#include "backup_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "ce/file.h"
#include "ce/registry_text.h"
#include "ce/terminal.h"
#include "ce/text.h"
#include "mirrel/dump_record.h"

namespace mirrel::test {

// Use() has to run before CreateDirectory, or \Windows would be made on the terminal that was
// current before. The check is an EXPECT because a fatal ASSERT returns from its function and
// cannot stand in a constructor.
BackupTerminal::BackupTerminal() : paths_(MakePaths(u"\\Windows\\Mirrel.exe")) {
  Use();
  EXPECT_TRUE(ce::CreateDirectory(u"\\Windows"));
}

void BackupTerminal::Use() const { ce::Terminal::SetCurrent(temp_.Root()); }

DumpBuilder& DumpBuilder::Record(std::string_view tag, ce::DWORD p1, ce::DWORD p2, ce::DWORD p3,
                                 const std::vector<std::uint8_t>& payload) {
  std::vector<std::uint8_t> header(kDumpHeaderSize, 0);
  // A tag longer than the field is cut and then has no NUL; a shorter one is ended by the zeros
  // already there.
  std::copy(tag.begin(), tag.begin() + std::min(tag.size(), kDumpTagSize), header.begin());
  const ce::DWORD words[] = {static_cast<ce::DWORD>(payload.size()), p1, p2, p3};
  for (int w = 0; w < 4; ++w) {
    // The four words start at byte 16, low byte first: a payload of 300 bytes (0x12C) puts 2C 01
    // 00 00 at bytes 16 to 19, and p1 follows at byte 20.
    for (int b = 0; b < 4; ++b) header[16 + 4 * w + b] = static_cast<std::uint8_t>(words[w] >> (8 * b));
  }
  Raw(header);
  return Raw(payload);
}

DumpBuilder& DumpBuilder::Header() {
  std::vector<std::uint8_t> version(kVersionPayloadSize, 0);
  std::copy(kDumpVersion.begin(), kDumpVersion.end(), version.begin());
  return Record(kTagHeader, version);
}

DumpBuilder& DumpBuilder::Raw(const std::vector<std::uint8_t>& bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}

DumpBuilder& DumpBuilder::U16(ce::WORD v) { return Raw({static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)}); }

DumpBuilder& DumpBuilder::U32(ce::DWORD v) {
  return Raw({static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
              static_cast<std::uint8_t>(v >> 24)});
}

std::vector<std::uint8_t> Text16(std::u16string_view text) { return Text16Payload(text); }

std::string SampleDatabases() {
  // The first record's eleven properties and their lengths enter the image size that
  // RecordImagesComeBackAsTheyWereRead works out, so a change here has to be carried over there.
  return "database \"Parts\" type 0x00000010\n"
    "sort 0x0001001F 0x00000002\n"
    "sort 0x00040003 0x00000005\n"
    "record\n"
    "STRING 0x0001 \"Bolt \xE3\x82\xBD \\\"M3\\\"\"\n"
    "I2 0x0002 -5\n"
    "UI2 0x0003 65535\n"
    "I4 0x0004 -70000\n"
    "UI4 0x0005 4000000000\n"
    "R8 0x0006 0.1\n"
    "BOOL 0x0007 1\n"
    "FILETIME 0x0008 0x01C5A1B2C3D4E5F6\n"
    "BLOB 0x0009 00ff7e5c\n"
    "BLOB 0x000A -\n"
    "STRING 0x000B \"\"\n"
    "record\n"
    "I4 0x0004 7\n"
    "record\n"
    "STRING 0x0001 \"nut\"\n"
    "database \"Empty\" type 0x00000000\n"
    "sort 0x00020002 0x00000001\n"
    "database \"Notes\" type 0x00000003\n"
    "record\n"
    "BLOB 0x0001 " +
    std::string(2 * 3000, 'a') + "\n";
}

void WriteFileBytes(std::u16string_view path, const std::vector<std::uint8_t>& bytes) {
  ce::UniqueHandle f(ce::CreateFile(path, ce::GENERIC_WRITE, 0, ce::CREATE_ALWAYS, 0));
  ASSERT_TRUE(f) << ce::Utf16ToUtf8(path);
  ce::DWORD written = 0;
  ASSERT_TRUE(ce::WriteFile(f.get(), bytes.data(), static_cast<ce::DWORD>(bytes.size()), &written));
}

std::vector<std::uint8_t> ReadFileBytes(std::u16string_view path) {
  // A file that cannot be read gives the same empty result as an empty file.
  return ReadWholeFile(path).value_or(std::vector<std::uint8_t>{});
}

namespace {

void ListKey(ce::HKEY key, const std::string& path, std::vector<std::string>* lines) {
  lines->push_back("KEY " + path);
  for (ce::DWORD i = 0;; ++i) {
    char16_t name[16384];
    // The call overwrites chars with the name's length, so the full buffer size is set again for
    // each value.
    ce::DWORD chars = 16384;
    if (ce::RegEnumValue(key, i, name, &chars, nullptr, nullptr, nullptr) != ce::ERROR_SUCCESS) break;
    ce::DWORD type = 0;
    std::vector<ce::BYTE> data;
    const std::u16string value(name, chars);
    ASSERT_EQ(ce::ReadRegistryValue(key, value, &type, &data), ce::ERROR_SUCCESS);
    std::string hex;
    for (ce::BYTE b : data) {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%02x", b);
      hex += buf;
    }
    lines->push_back("VALUE " + path + "\t" + ce::Utf16ToUtf8(value) + "\t" + std::to_string(type) + "\t" + hex);
  }
  for (ce::DWORD i = 0;; ++i) {
    char16_t name[256];
    ce::DWORD chars = 256;
    if (ce::RegEnumKeyEx(key, i, name, &chars) != ce::ERROR_SUCCESS) break;
    ce::HKEY sub = nullptr;
    const std::u16string sub_name(name, chars);
    ASSERT_EQ(ce::RegOpenKeyEx(key, sub_name, 0, &sub), ce::ERROR_SUCCESS);
    // The root has an empty path, so its subkeys get no leading backslash: "Software", then
    // "Software\Test".
    ListKey(sub, path.empty() ? ce::Utf16ToUtf8(sub_name) : path + "\\" + ce::Utf16ToUtf8(sub_name), lines);
    ce::RegCloseKey(sub);
  }
}

}  // namespace

std::vector<std::string> RegistryLines(ce::HKEY root) {
  std::vector<std::string> lines;
  ListKey(root, "", &lines);
  std::sort(lines.begin(), lines.end());
  return lines;
}

::testing::AssertionResult SameLines(const std::vector<std::string>& got, const std::vector<std::string>& expected) {
  std::vector<std::string> missing, extra;
  // Both listings must be sorted. A line found twice on one side and once on the other still
  // counts as a difference.
  std::set_difference(expected.begin(), expected.end(), got.begin(), got.end(), std::back_inserter(missing));
  std::set_difference(got.begin(), got.end(), expected.begin(), expected.end(), std::back_inserter(extra));
  if (missing.empty() && extra.empty()) return ::testing::AssertionSuccess();
  auto result = ::testing::AssertionFailure();
  for (const auto& l : missing) result << "missing: " << l.substr(0, 120) << "\n";
  for (const auto& l : extra) result << "extra:   " << l.substr(0, 120) << "\n";
  return result;
}

}  // namespace mirrel::test
