// The registry dump written on one terminal and restored on another, its
// filter lists, its walk and the dumps it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "backup_test_support.h"
#include "ce/file.h"
#include "ce/registry.h"
#include "ce/text.h"
#include "mirrel/dump_record.h"
#include "mirrel/registry_dump.h"
#include "mirrel/registry_filter.h"
#include "mirrel/registry_walker.h"

namespace mirrel::test {
namespace {

using ce::DWORD;
using ce::HKEY;

// The predefined roots as plain numbers, the form in which dump records and filter entries hold
// them. In the decimal record lines below they appear as 2147483649 and 2147483650.
constexpr DWORD kHKCU = 0x80000001, kHKLM = 0x80000002;

// Creates the key and its missing parents first, so tests need no set-up order. An empty path
// writes to the root itself, and an empty name sets the key's default value.
void SetValue(HKEY root, std::u16string_view path, std::u16string_view name, DWORD type,
              const std::vector<std::uint8_t>& data) {
  HKEY key = nullptr;
  ASSERT_EQ(ce::RegCreateKeyEx(root, path, 0, &key, nullptr), ce::ERROR_SUCCESS);
  ASSERT_EQ(ce::RegSetValueEx(key, name, type, data.data(), static_cast<DWORD>(data.size())), ce::ERROR_SUCCESS);
  ce::RegCloseKey(key);
}
void MakeKey(HKEY root, std::u16string_view path) {
  HKEY key = nullptr;
  ASSERT_EQ(ce::RegCreateKeyEx(root, path, 0, &key, nullptr), ce::ERROR_SUCCESS);
  ce::RegCloseKey(key);
}
// Counts a failure to open for whatever reason as absence, which is enough for tests that make or
// delete the key themselves.
bool KeyExists(HKEY root, std::u16string_view path) {
  HKEY key = nullptr;
  if (ce::RegOpenKeyEx(root, path, 0, &key) != ce::ERROR_SUCCESS) return false;
  ce::RegCloseKey(key);
  return true;
}
std::vector<std::uint8_t> Sz(std::u16string_view s) { return Text16(s); }
// Low byte first, as the registry stores it: 0xDEADBEEF becomes EF BE AD DE.
std::vector<std::uint8_t> Dword(DWORD v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
          static_cast<std::uint8_t>(v >> 24)};
}

SelectionFlags Choose(std::initializer_list<int> indexes) {
  SelectionFlags s{};
  for (int i : indexes) s[i] = true;
  return s;
}

// The dump's records in order, as "tag p1 p2 p3 text" lines (text: a
// UTF-16 payload), for the tests that look at its layout.
std::vector<std::string> RecordLines(const std::vector<std::uint8_t>& bytes) {
  // Taking each payload moves the reader on to the next record head. If a payload is cut short the
  // listing ends there, so dumps that stop early can still be looked at up to that point.
  DumpReader reader(bytes);
  std::vector<std::string> lines;
  while (auto r = reader.NextHeader()) {
    auto payload = reader.Take(r->length);
    if (!payload) break;
    std::string line = r->tag + " " + std::to_string(r->param1) + " " + std::to_string(r->param2) + " " +
                       std::to_string(r->param3);
    // These two tags carry text. A payload that is not properly terminated shows as "?" instead of
    // ending the listing, and value data is left out of the line.
    if (r->tag == kTagRegistryKey || r->tag == kTagValueName)
      line += " " + ce::Utf16ToUtf8(TerminatedText16(*payload).value_or(u"?"));
    lines.push_back(line);
  }
  return lines;
}

// A registry with something of everything: every value type, an empty value,
// a value too large for the dump in front of another, nested keys, a value
// on a root itself, and the keys and values the built-in lists name.
void MakeRichRegistry() {
  SetValue(HKEY_LOCAL_MACHINE, u"Platform", u"Build", ce::REG_SZ, Sz(u"A's build"));
  SetValue(HKEY_LOCAL_MACHINE, u"Platform", u"Name", ce::REG_SZ, Sz(u"ORVIK"));
  SetValue(HKEY_LOCAL_MACHINE, u"HARDWARE\\DEVICEMAP\\TOUCH", u"CalibrationData", ce::REG_BINARY, {1, 2, 3});
  SetValue(HKEY_LOCAL_MACHINE, u"HARDWARE\\DEVICEMAP\\TOUCH", u"MaxX", ce::REG_DWORD, Dword(240));
  // The empty path puts this value directly on HKEY_LOCAL_MACHINE, so the dump has to handle
  // values that have no key path.
  SetValue(HKEY_LOCAL_MACHINE, u"", u"OnTheRoot", ce::REG_DWORD, Dword(1));
  const std::u16string types = u"Software\\Test\\Types";
  SetValue(HKEY_CURRENT_USER, types, u"None", ce::REG_NONE, {});
  SetValue(HKEY_CURRENT_USER, types, u"Sz", ce::REG_SZ, Sz(u"\u30BD\u30D5\u30C8 text"));
  SetValue(HKEY_CURRENT_USER, types, u"Expand", ce::REG_EXPAND_SZ, Sz(u"%WINDIR%\\x"));
  SetValue(HKEY_CURRENT_USER, types, u"Binary", ce::REG_BINARY, {0, 0xFF, 0x5C, 7});
  SetValue(HKEY_CURRENT_USER, types, u"Dword", ce::REG_DWORD, Dword(0xDEADBEEF));
  SetValue(HKEY_CURRENT_USER, types, u"BigEndian", 5, {1, 2, 3, 4});
  SetValue(HKEY_CURRENT_USER, types, u"Link", 6, Sz(u"\\Link"));
  SetValue(HKEY_CURRENT_USER, types, u"Multi", ce::REG_MULTI_SZ, {'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0});
  SetValue(HKEY_CURRENT_USER, types, u"Odd", 0x1234, {9, 8, 7});
  SetValue(HKEY_CURRENT_USER, types, u"Empty", ce::REG_BINARY, {});
  // 8192 bytes is the most the dump carries for one value and 8193 is one too many. The small
  // value behind the large one shows whether the walk goes on after leaving a value out; the
  // 256-character name and its follower do the same for names.
  SetValue(HKEY_CURRENT_USER, types, u"Large", ce::REG_BINARY, std::vector<std::uint8_t>(8192, 0xAB));
  SetValue(HKEY_CURRENT_USER, types, u"TooLarge", ce::REG_BINARY, std::vector<std::uint8_t>(8193, 0xCD));
  SetValue(HKEY_CURRENT_USER, types, u"AfterTooLarge", ce::REG_DWORD, Dword(2));
  SetValue(HKEY_CURRENT_USER, types, std::u16string(256, u'n'), ce::REG_DWORD, Dword(3));
  SetValue(HKEY_CURRENT_USER, types, u"AfterLongName", ce::REG_DWORD, Dword(4));
  MakeKey(HKEY_CURRENT_USER, u"Software\\Test\\Types\\Sub\\Deeper");
  SetValue(HKEY_CURRENT_USER, u"ControlPanel\\Owner", u"Name", ce::REG_SZ, Sz(u"Owner"));
  SetValue(HKEY_CLASSES_ROOT, u".txt", u"", ce::REG_SZ, Sz(u"txtfile"));
  SetValue(HKEY_USERS, u"Default\\Settings", u"X", ce::REG_DWORD, Dword(5));
}

// Lines of a registry listing without the ones that name `what`.
std::vector<std::string> Without(std::vector<std::string> lines, const std::vector<std::string>& what) {
  // The match is on any part of the line, path and data included. Tabs around a word, as in
  // "\tBuild\t", limit it to the value name, since a VALUE line separates its fields with tabs.
  lines.erase(std::remove_if(lines.begin(), lines.end(),
                             [&](const std::string& l) {
                               return std::any_of(what.begin(), what.end(),
                                                  [&](const std::string& w) { return l.find(w) != std::string::npos; });
                             }),
              lines.end());
  return lines;
}

TEST(RegistryDump, WithoutARegistryItemTheDumpIsHeaderAndEofAndItsRestoreChangesNothing) {
  BackupTerminal a;
  ASSERT_TRUE(ce::CreateDirectory(a.paths().temp));
  RecordingProgress sent;
  ASSERT_EQ(WriteRegistryDump(a.paths(), Choose({kRamDisk, kDatabases}), sent), kCopyDone);
  const auto bytes = ReadFileBytes(a.paths().registry_dump);
  // A record head is 32 bytes and the version 16, so Header and Eof come to 48 + 32. The Eof is
  // written even when nothing was chosen, because the restore refuses a dump without it.
  EXPECT_EQ(bytes.size(), 80u);
  EXPECT_EQ(RecordLines(bytes), (std::vector<std::string>{"Header 0 0 0", "Eof 0 0 0"}));
  EXPECT_EQ(ce::GetFileAttributes(a.paths().registry_dump), ce::FILE_ATTRIBUTE_HIDDEN);
  EXPECT_TRUE(sent.texts.empty());
  RecordingProgress received;
  bool changed = false;
  EXPECT_EQ(RestoreRegistry(a.paths(), received, &changed), kCopyDone);
  EXPECT_FALSE(changed);
  EXPECT_TRUE(received.texts.empty()) << "no registry texts";
}

TEST(RegistryDump, RegistryAllCarriesEveryRootButTheAlwaysListToAnotherTerminal) {
  BackupTerminal a;
  MakeRichRegistry();
  ASSERT_TRUE(ce::CreateDirectory(a.paths().temp));
  RecordingProgress sent;
  ASSERT_EQ(WriteRegistryDump(a.paths(), Choose({kRegistryAll}), sent), kCopyDone);
  EXPECT_EQ(sent.texts, (std::vector<std::pair<ce::UINT, ce::UINT>>{{kTextSend, kTextScanningRegistry}}));
  EXPECT_EQ(sent.percents.back(), 100);
  const auto dump = ReadFileBytes(a.paths().registry_dump);
  std::vector<std::vector<std::string>> expected;
  // Taken while a is still current, since RegistryLines reads the current terminal. The words
  // removed stand for what the dump leaves out: two entries of the always list, the value over
  // 8192 bytes and the name of 256 characters. The KEY lines of their keys stay.
  for (HKEY root : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS})
    expected.push_back(Without(RegistryLines(root), {"\tBuild\t", "CalibrationData", "\tTooLarge\t", "nnnnnnnn"}));

  BackupTerminal b;
  // b's own Build has to survive, while its Dword of 1 has to become 0xDEADBEEF. One checks the
  // always list and the other that existing values are overwritten.
  SetValue(HKEY_LOCAL_MACHINE, u"Platform", u"Build", ce::REG_SZ, Sz(u"B's own build"));
  SetValue(HKEY_CURRENT_USER, u"Software\\Test\\Types", u"Dword", ce::REG_DWORD, Dword(1));
  ASSERT_TRUE(ce::CreateDirectory(b.paths().temp));
  WriteFileBytes(b.paths().registry_dump, dump);
  RecordingProgress received;
  bool changed = false;
  ASSERT_EQ(RestoreRegistry(b.paths(), received, &changed), kCopyDone);
  EXPECT_TRUE(changed);
  EXPECT_EQ(received.texts, (std::vector<std::pair<ce::UINT, ce::UINT>>{{kTextReceive, kTextChangingRegistry}}));
  EXPECT_EQ(received.percents.front(), 0);
  EXPECT_EQ(received.percents.back(), 100);
  HKEY platform = nullptr;
  ASSERT_EQ(ce::RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Platform", 0, &platform), ce::ERROR_SUCCESS);
  char16_t build[32] = {};
  DWORD size = sizeof build;
  ASSERT_EQ(ce::RegQueryValueEx(platform, u"Build", nullptr, build, &size), ce::ERROR_SUCCESS);
  ce::RegCloseKey(platform);
  EXPECT_EQ(std::u16string(build), u"B's own build") << "the always list keeps B's own";
  // Pairs each root with its entry in expected, so the roots here have to be in the same order as
  // in the loop that filled it.
  int r = 0;
  for (HKEY root : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS}) {
    SCOPED_TRACE(r);
    // Just Build is removed on this side: b had no calibration value, large value or long name of
    // its own, so one that travelled by mistake shows up as an extra line.
    std::vector<std::string> got = Without(RegistryLines(root), {"\tBuild\t"});
    EXPECT_TRUE(SameLines(got, expected[r++]));
  }
}

TEST(RegistryDump, TheUserPartHoldsTheUserListsKeysEachValueBehindAKeyRecordOfItsOwn) {
  BackupTerminal a;
  SetValue(HKEY_CURRENT_USER, u"ControlPanel\\Owner", u"Name", ce::REG_SZ, Sz(u"Owner"));
  SetValue(HKEY_CURRENT_USER, u"ControlPanel\\Owner", u"Company", ce::REG_SZ, Sz(u"ORVIK"));
  SetValue(HKEY_CURRENT_USER, u"ControlPanel\\Other", u"X", ce::REG_DWORD, Dword(1));
  SetValue(HKEY_LOCAL_MACHINE, u"Platform", u"Build", ce::REG_SZ, Sz(u"b"));
  ASSERT_TRUE(ce::CreateDirectory(a.paths().temp));

  RecordingProgress user;
  ASSERT_EQ(WriteRegistryDump(a.paths(), Choose({kRegistryUser}), user), kCopyDone);
  // A key line gives root, depth and index, and a value line gives type, depth and index. The key
  // ControlPanel\Owner has depth 2 and its values depth 3; the key record repeated in front of a
  // value carries the value's depth. Company is "1 3 1": REG_SZ, depth 3, second value.
  EXPECT_EQ(RecordLines(ReadFileBytes(a.paths().registry_dump)),
            (std::vector<std::string>{"Header 0 0 0", "RegHd 0 0 0", "RegKey 2147483649 2 0 ControlPanel\\Owner",
                                      "RegKey 2147483649 3 0 ControlPanel\\Owner", "RegVnm 1 3 0 Name",
                                      "RegVdt 0 0 0", "RegKey 2147483649 3 0 ControlPanel\\Owner",
                                      "RegVnm 1 3 1 Company", "RegVdt 0 0 0", "Eof 0 0 0"}));
  EXPECT_EQ(user.percents, (std::vector<int>{0, 100})) << "no steps without keys of depth 0 and 1";

  RecordingProgress system;
  // The system part is the counterpart of the user part: it holds what the user list does not
  // name, still without the always list. So ControlPanel\Other is in it, with index 1 because
  // Owner comes before it, and Owner is not.
  ASSERT_EQ(WriteRegistryDump(a.paths(), Choose({kRegistrySystem}), system), kCopyDone);
  const auto lines = RecordLines(ReadFileBytes(a.paths().registry_dump));
  auto has = [&](const std::string& l) { return std::find(lines.begin(), lines.end(), l) != lines.end(); };
  EXPECT_TRUE(has("RegKey 2147483649 2 1 ControlPanel\\Other"));
  EXPECT_FALSE(has("RegKey 2147483649 2 0 ControlPanel\\Owner"));
  EXPECT_TRUE(has("RegKey 2147483650 1 0 Platform"));
  EXPECT_FALSE(has("RegVnm 1 2 0 Build")) << "the always list holds";

  // Both parts from a command line: each pass dumps the whole registry.
  RecordingProgress both;
  ASSERT_EQ(WriteRegistryDump(a.paths(), Choose({kRegistryUser, kRegistrySystem}), both), kCopyDone);
  const auto twice = RecordLines(ReadFileBytes(a.paths().registry_dump));
  // X is a REG_DWORD (4) at depth 3 with index 0. No list names it, so finding it twice shows that
  // neither of the two passes filtered it by part.
  EXPECT_EQ(std::count(twice.begin(), twice.end(), "RegVnm 4 3 0 X"), 2);
}

TEST(RegistryDump, ACancelEndsTheDumpWithoutItsEnd) {
  BackupTerminal a;
  MakeRichRegistry();
  ASSERT_TRUE(ce::CreateDirectory(a.paths().temp));
  RecordingProgress progress;
  // The second percent shown sets the cancel flag, so the dump has begun when it is stopped. What
  // stays on disk has no Eof, and the restore refuses such a dump.
  progress.cancel_at_show = 2;
  EXPECT_EQ(WriteRegistryDump(a.paths(), Choose({kRegistryAll}), progress), kCopyCancelled);
  const auto lines = RecordLines(ReadFileBytes(a.paths().registry_dump));
  EXPECT_NE(lines.back(), "Eof 0 0 0");
}

TEST(RegistryFilter, TheFileTakesThePlaceOfBothBuiltInListsOnlyWhenItGivesBoth) {
  const auto built_in = BuiltInFilterLists();
  EXPECT_EQ(built_in.always.size(), 2u);
  ASSERT_EQ(built_in.user.size(), 1u);
  EXPECT_EQ(built_in.user[0].key_path, u"ControlPanel\\Owner");

  // A line holds the list word, the root, the key path and the value name, where NULL stands for
  // the whole key.
  const std::string kOwner = "USER,HKEY_CURRENT_USER,ControlPanel\\Owner,NULL\r\n";
  const std::string kBuild = "ALL,HKEY_LOCAL_MACHINE,Platform,Build\r\n";
  struct Case {
    const char* what;
    std::string file;
    std::size_t always, user;
  };
  // Each case pairs a good USER line with one ALL line under test. A bad line is dropped by
  // itself: the always count falls to 0 while the user count stays 1. In the last case 0x81 starts
  // a two-byte CP932 character and 0x20 cannot complete it.
  const Case cases[] = {
      {"both lists", kOwner + kBuild, 1, 1},
      {"a last line without CR is not read", kOwner + "ALL,HKEY_LOCAL_MACHINE,Platform,Build", 0, 1},
      {"another list word", kOwner + "NONE,HKEY_LOCAL_MACHINE,Platform,Build\r\n", 0, 1},
      {"another root", kOwner + "ALL,HKEY_NOWHERE,Platform,Build\r\n", 0, 1},
      {"a field over 127 bytes", kOwner + "ALL,HKEY_LOCAL_MACHINE," + std::string(128, 'k') + ",Build\r\n", 0, 1},
      {"127 bytes fit", kOwner + "ALL,HKEY_LOCAL_MACHINE," + std::string(127, 'k') + ",Build\r\n", 1, 1},
      {"a fifth field is not used", kOwner + "ALL,HKEY_LOCAL_MACHINE,Platform,Build,note\r\n", 1, 1},
      {"six fields", kOwner + "ALL,HKEY_LOCAL_MACHINE,Platform,Build,a,b\r\n", 0, 1},
      {"text that is not CP932", kOwner + "ALL,HKEY_LOCAL_MACHINE,\x81\x20,Build\r\n", 0, 1},
  };
  for (const Case& c : cases) {
    const auto lists = ParseRegistryFilterFile(c.file);
    EXPECT_EQ(lists.always.size(), c.always) << c.what;
    EXPECT_EQ(lists.user.size(), c.user) << c.what;
  }
  std::string many;
  for (int i = 0; i < 40; ++i) many += "ALL,HKEY_USERS,K" + std::to_string(i) + ",NULL\r\n";
  // Of 40 good lines just the first kFilterListMax are kept; the surplus is ignored and does not
  // spoil the list.
  EXPECT_EQ(ParseRegistryFilterFile(many).always.size(), kFilterListMax);
  const auto parsed = ParseRegistryFilterFile(kOwner + kBuild);
  EXPECT_EQ(parsed.user[0].root, kHKCU);
  EXPECT_EQ(parsed.user[0].value_name, u"") << "NULL: the whole key";
  EXPECT_EQ(parsed.always[0].root, kHKLM);
  EXPECT_EQ(parsed.always[0].value_name, u"Build");

  BackupTerminal term;
  // Writes the filter file to the root folder of the current terminal, where
  // LoadRegistryFilterLists looks for it. Each call replaces the previous text, and the lists are
  // read afresh at each load.
  auto put = [](const std::string& text) {
    WriteFileBytes(u"\\MIRRELREG.dat", std::vector<std::uint8_t>(text.begin(), text.end()));
  };
  put(kBuild);
  EXPECT_EQ(LoadRegistryFilterLists().user.size(), 1u) << "only ALL lines: the built-in lists";
  EXPECT_EQ(LoadRegistryFilterLists().user[0].key_path, u"ControlPanel\\Owner");
  put("USER,HKEY_CURRENT_USER,Mine,NULL\r\n" + kBuild);
  EXPECT_EQ(LoadRegistryFilterLists().user[0].key_path, u"Mine");
  // One always entry, not the built-in two, shows that the file's lists replace the built-in ones
  // and are not merged with them.
  EXPECT_EQ(LoadRegistryFilterLists().always.size(), 1u);
}

TEST(RegistryFilter, EntriesMatchWholeKeyPathsAndValueNamesWithoutCase) {
  const auto lists = BuiltInFilterLists();
  const std::u16string build = u"BUILD", other = u"Other";
  EXPECT_TRUE(MatchRegistryFilter(lists.always, kHKLM, u"platform", &build));
  EXPECT_FALSE(MatchRegistryFilter(lists.always, kHKLM, u"Platform", &other));
  // A null value name stands for the key's own record. The built-in entry names the value Build,
  // so the key Platform itself is still dumped; an entry with an empty value name matches the key
  // and its values alike, as the user list shows below.
  EXPECT_FALSE(MatchRegistryFilter(lists.always, kHKLM, u"Platform", nullptr)) << "a key record: whole-key entries only";
  EXPECT_FALSE(MatchRegistryFilter(lists.always, kHKCU, u"Platform", &build)) << "another root";
  EXPECT_FALSE(MatchRegistryFilter(lists.always, kHKLM, u"Platform\\Sub", &build)) << "whole paths";
  EXPECT_TRUE(MatchRegistryFilter(lists.user, kHKCU, u"controlpanel\\owner", nullptr));
  EXPECT_TRUE(MatchRegistryFilter(lists.user, kHKCU, u"ControlPanel\\Owner", &other));
  const std::vector<RegistryFilterEntry> root_entry = {{kHKLM, u"", u""}};
  EXPECT_FALSE(MatchRegistryFilter(root_entry, kHKLM, u"", nullptr)) << "the root's own records never match";
}

// The walk's records as "depth kind path[\tname]" lines.
std::vector<std::string> Walk(HKEY root, std::u16string_view start, bool recurse,
                              const std::function<void(const RegistryWalkRecord&)>& after = {}) {
  RegistryWalker walker;
  walker.Start(root, start, recurse);
  std::vector<std::string> lines;
  RegistryWalkRecord r;
  RegistryWalker::Step step;
  while ((step = walker.Next(&r)) == RegistryWalker::Step::kRecord) {
    lines.push_back(std::to_string(r.depth) + (r.kind == RegistryWalkRecord::kKey ? " key " : " value ") +
                    ce::Utf16ToUtf8(r.path) + (r.kind == RegistryWalkRecord::kValue ? "\t" + ce::Utf16ToUtf8(r.name) : ""));
    // Runs before the next step of the walk, which lets a test change the registry between the
    // report of a key and its opening.
    if (after) after(r);
  }
  EXPECT_EQ(step, RegistryWalker::Step::kEnd);
  return lines;
}

TEST(RegistryWalker, KeysComeBeforeTheirValuesAndValuesBeforeSubkeys) {
  BackupTerminal term;
  SetValue(HKEY_CURRENT_USER, u"W", u"v", ce::REG_DWORD, Dword(1));
  SetValue(HKEY_CURRENT_USER, u"W\\A", u"a", ce::REG_DWORD, Dword(1));
  MakeKey(HKEY_CURRENT_USER, u"W\\A\\AA");
  MakeKey(HKEY_CURRENT_USER, u"W\\B");
  // A value counts one level deeper than its key, the same as a direct subkey: v and A both have
  // depth 1 under W at depth 0. A's whole branch, down to AA, comes before B.
  EXPECT_EQ(Walk(HKEY_CURRENT_USER, u"W", true),
            (std::vector<std::string>{"0 key W", "1 value W\tv", "1 key W\\A", "2 value W\\A\ta", "2 key W\\A\\AA",
                                      "1 key W\\B"}));
  // A is still reported as a subkey, but its value a and its subkey AA are not, because A is never
  // entered.
  EXPECT_EQ(Walk(HKEY_CURRENT_USER, u"W", false),
            (std::vector<std::string>{"0 key W", "1 value W\tv", "1 key W\\A", "1 key W\\B"}))
      << "without recursion: the start key's values and direct subkeys";
}

TEST(RegistryWalker, AKeyThatCannotBeOpenedIsPassedOverAlone) {
  BackupTerminal term;
  MakeKey(HKEY_CURRENT_USER, u"W\\A");
  SetValue(HKEY_CURRENT_USER, u"W\\B", u"b", ce::REG_DWORD, Dword(1));
  MakeKey(HKEY_CURRENT_USER, u"W\\C");
  SetValue(HKEY_CURRENT_USER, u"W\\D", u"d", ce::REG_DWORD, Dword(1));
  // B goes between its record and its opening, as when another program
  // deletes it; the walk goes on with the key now after it (the subkeys are
  // taken by index, so C, which moved up into B's place, is not seen).
  const auto lines = Walk(HKEY_CURRENT_USER, u"W", true, [](const RegistryWalkRecord& r) {
    if (r.path == u"W\\B") {
      ASSERT_EQ(ce::RegDeleteKey(HKEY_CURRENT_USER, u"W\\B"), ce::ERROR_SUCCESS);
    }
  });
  // A, B, C and D have indexes 0 to 3. With B gone C moves to 1 and D to 2, so the walk, going on
  // at index 2, reaches D. B's value b is missing because B could not be opened.
  EXPECT_EQ(lines, (std::vector<std::string>{"0 key W", "1 key W\\A", "1 key W\\B", "1 key W\\D", "2 value W\\D\td"}));
}

TEST(RegistryWalker, DeepKeysAndLongPathsStopWhereTheDumpCannotFollow) {
  BackupTerminal term;
  std::u16string path = u"D";
  for (int level = 2; level <= 17; ++level) {
    // The path at each level has as many elements as the level number, so D\L2 has depth 2 and the
    // last key depth 17. Each key also gets a value, which would have a depth one greater than the
    // key's.
    path += u"\\L" + ce::Utf8ToUtf16(std::to_string(level));
    SetValue(HKEY_CURRENT_USER, path, u"v", ce::REG_DWORD, Dword(level));
  }
  // "Long\" and 249 characters make 254. "\Fits" brings that to 259, the longest path taken, and
  // "\TooFar" to 261. TooFar is made before its sibling and Next after both, so finding those two
  // shows that a path too long is left out without ending the walk.
  const std::u16string long_name(249, u'x');
  MakeKey(HKEY_CURRENT_USER, u"Long\\" + long_name + u"\\TooFar");
  MakeKey(HKEY_CURRENT_USER, u"Long\\" + long_name + u"\\Fits");
  MakeKey(HKEY_CURRENT_USER, u"Long\\Next");
  const auto lines = Walk(HKEY_CURRENT_USER, u"", true);
  auto count_depth = [&](const std::string& prefix) {
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
  };
  EXPECT_EQ(count_depth("15 key"), 1) << "a key of depth 15 is reported";
  // The values and subkeys of the key at depth 15 would have depth 16, so this one count covers
  // both.
  EXPECT_EQ(count_depth("16 "), 0) << "but not entered";
  const std::string long_path = "Long\\" + std::string(249, 'x');
  EXPECT_NE(std::find(lines.begin(), lines.end(), "3 key " + long_path + "\\Fits"), lines.end())
      << "a path of 259 characters";
  EXPECT_EQ(std::find(lines.begin(), lines.end(), "3 key " + long_path + "\\TooFar"), lines.end())
      << "a path of 261 characters";
  EXPECT_NE(std::find(lines.begin(), lines.end(), "2 key Long\\Next"), lines.end());
}

// A dump whose every record is sound, and which writes HKCU\Written.
DumpBuilder SoundStart() {
  // Ends without an Eof so that callers can add a faulty record first. The sound write to
  // HKCU\Written stands in front of the fault: if a restore wrote records while still checking
  // them, that key would exist after the refusal.
  DumpBuilder b;
  b.Header().Record(kTagRegistryHead, 1, 0, 0, {});
  b.Record(kTagRegistryKey, kHKCU, 1, 0, Text16(u"Written"));
  b.Record(kTagValueName, ce::REG_DWORD, 2, 0, Text16(u"v")).Record(kTagValueData, Dword(1));
  return b;
}

TEST(RegistryRestore, ADumpThatIsNotSoundEndsWith29AndChangesNothing) {
  BackupTerminal term;
  ASSERT_TRUE(ce::CreateDirectory(term.paths().temp));
  const auto end = [](DumpBuilder b) { return b.Record(kTagEnd).Bytes(); };
  std::vector<std::uint8_t> other_version(16, 0);
  const std::string v2 = "Ver 2.00";
  std::copy(v2.begin(), v2.end(), other_version.begin());
  std::vector<std::uint8_t> cut = end(SoundStart());
  // Takes 5 bytes off the closing Eof, leaving 27 of its 32 bytes, so the last record head is
  // incomplete.
  cut.resize(cut.size() - 5);
  std::vector<std::uint8_t> long_tag = SoundStart().Bytes();
  DumpBuilder with_long_tag;
  // Sixteen letters fill the whole tag field and leave no room for its NUL. The four zero words
  // complete the head, so the tag is the one thing wrong with it.
  with_long_tag.Raw(long_tag).Raw(std::vector<std::uint8_t>(16, 'T')).U32(0).U32(0).U32(0).U32(0);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  // Many cases lie just past a limit: root 0x80000004 follows HKEY_USERS, the last one accepted; a
  // path may have 259 characters, a name 255 and data 8192 bytes. Others break the order of
  // records: a value name needs a key before it and its data right behind it. The last case
  // announces a payload of 0x7FFFFFFF bytes with none following, so the length must be checked
  // against what is left.
  const Case cases[] = {
      {"empty", {}},
      {"no Eof", SoundStart().Bytes()},
      {"cut in the middle", cut},
      {"another version", end(DumpBuilder().Record(kTagHeader, other_version))},
      {"no Header first", end(DumpBuilder().Record(kTagRegistryKey, kHKCU, 1, 0, Text16(u"Written")))},
      {"a tag without NUL", end(with_long_tag)},
      {"another tag", end(SoundStart().Record("RegWhat", {1, 2}))},
      {"a root out of range", end(SoundStart().Record(kTagRegistryKey, 0x80000004, 1, 0, Text16(u"K")))},
      {"a path without NUL", end(SoundStart().Record(kTagRegistryKey, kHKCU, 1, 0, {'K', 0}))},
      {"a path with a NUL inside", end(SoundStart().Record(kTagRegistryKey, kHKCU, 1, 0, {'K', 0, 0, 0, 'L', 0, 0, 0}))},
      {"a path of odd length", end(SoundStart().Record(kTagRegistryKey, kHKCU, 1, 0, {'K', 0, 0}))},
      {"a path of 260 characters", end(SoundStart().Record(kTagRegistryKey, kHKCU, 1, 0, Text16(std::u16string(260, u'k'))))},
      {"an empty path element", end(SoundStart().Record(kTagRegistryKey, kHKCU, 2, 0, Text16(u"A\\\\B")))},
      {"a name of 256 characters",
       end(SoundStart().Record(kTagValueName, 4, 2, 0, Text16(std::u16string(256, u'n'))).Record(kTagValueData, Dword(1)))},
      {"data over 8192 bytes",
       end(SoundStart().Record(kTagValueName, 3, 2, 0, Text16(u"x")).Record(kTagValueData, std::vector<std::uint8_t>(8193)))},
      {"a value before any key",
       end(DumpBuilder().Header().Record(kTagValueName, 4, 2, 0, Text16(u"x")).Record(kTagValueData, Dword(1)))},
      {"data without a name", end(SoundStart().Record(kTagValueData, Dword(1)))},
      {"a name without data", end(SoundStart().Record(kTagValueName, 4, 2, 0, Text16(u"x")))},
      {"a RegHd with a payload", end(SoundStart().Record(kTagRegistryHead, 0, 0, 0, {1}))},
      {"an Eof with a payload", SoundStart().Record(kTagEnd, {1}).Bytes()},
      {"a length past the end", DumpBuilder().Header().Raw({'E', 'o', 'f', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                            0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})
                                   .Bytes()},
  };
  for (const Case& c : cases) {
    WriteFileBytes(term.paths().registry_dump, c.bytes);
    RecordingProgress progress;
    // Reset for each case, so that a true left by one case cannot show up in the next.
    bool changed = false;
    EXPECT_EQ(RestoreRegistry(term.paths(), progress, &changed), kReceiveFailed) << c.what;
    EXPECT_FALSE(changed) << c.what;
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, u"Written")) << c.what << ": nothing of it written";
  }
  // The same dump, whole, restores.
  WriteFileBytes(term.paths().registry_dump, end(SoundStart()));
  RecordingProgress progress;
  bool changed = false;
  // The records before the faults restore when the dump is complete, so the refusals above are due
  // to the faults and not to the common start.
  EXPECT_EQ(RestoreRegistry(term.paths(), progress, &changed), kCopyDone);
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, u"Written"));
  EXPECT_TRUE(changed);
  ce::DeleteFile(term.paths().registry_dump);
  EXPECT_EQ(RestoreRegistry(term.paths(), progress, &changed), kReceiveFailed) << "no dump";
}

TEST(RegistryRestore, ACancelBeforeARecordStopsWith27) {
  BackupTerminal term;
  ASSERT_TRUE(ce::CreateDirectory(term.paths().temp));
  WriteFileBytes(term.paths().registry_dump, SoundStart().Record(kTagEnd).Bytes());
  RecordingProgress progress;
  progress.cancel_at_show = 1;  // the first step of the restore shows 0 %
  bool changed = false;
  // The dump itself is sound and would restore, so the missing key below is the work of the
  // cancel, which is looked at before the first record is written.
  EXPECT_EQ(RestoreRegistry(term.paths(), progress, &changed), kCopyCancelled);
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, u"Written"));
}

}  // namespace
}  // namespace mirrel::test
