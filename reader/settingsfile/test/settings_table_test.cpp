// The library's table: every section findable by name and alias, write order
// complete, keys as the file format lists them.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "kx/settings_table.h"

namespace kx::settings {
namespace {

// Checks the library's table for what the compile-time assertions do not cover: that the write
// order repeats no section, that names and aliases lead to the right numbers, and that key lists
// have the expected order. Expected values are spelled out as literals, so a change to a name, a
// number or a key's place has to be made here as well.
TEST(SettingsTable, WriteOrderHoldsEverySectionOnceSymbologiesFirstThenOcrThenGeneral) {
  const auto& t = ReaderSettingsTable();
  ASSERT_EQ(42u, t.write_order.size());
  // The set drops repeats, so 42 entries in both the list and the set mean no number occurs twice.
  std::set<int> seen(t.write_order.begin(), t.write_order.end());
  EXPECT_EQ(42u, seen.size());
  EXPECT_EQ(5, t.write_order.front());  // Code39
  EXPECT_EQ(kSectionOcr, t.write_order[33]);
  // From place 34 on, position and section number coincide.
  for (int i = 34; i < 42; ++i) EXPECT_EQ(i, t.write_order[static_cast<std::size_t>(i)]);
}

TEST(SettingsTable, NamesAndAliasesFindTheirSections) {
  const auto& t = ReaderSettingsTable();
  struct Case {
    const char* name;
    int number;
  } cases[] = {{"Aztec", 0},          {"Codabar(NW7)", 2},   {"EAN / JAN 13", 11}, {"QR Code", 18}, {"QR", 18},
               {"IATA", 27},          {"IATA2of5", 27},      {"MSI / Plessey", 32}, {"MSI / Plessy", 32},
               {"Australian Post", 26}, {"Austlaria Post", 26}, {"OCR", 15},        {"Decode Time", 41},
               {"Interleaved2of5(ITF)", 12}};
  for (const auto& c : cases) {
    const SectionSpec* s = t.Find(c.name);
    ASSERT_NE(nullptr, s) << c.name;
    EXPECT_EQ(c.number, s->number) << c.name;
  }
  // Lookup is exact: other case, a trailing blank and an empty name find nothing, and neither do
  // names the table does not hold.
  for (const char* unknown : {"qr code", "KXRead", "System", "", "QR Code "}) EXPECT_EQ(nullptr, t.Find(unknown));
}

TEST(SettingsTable, KeyListsFollowTheSymbologiesOptions) {
  const auto& t = ReaderSettingsTable();
  // Joins the names with a bar after each one, so one comparison covers the names, their order and
  // their count.
  auto keys = [&](int n) {
    std::string out;
    for (const auto& k : t.sections[static_cast<std::size_t>(n)].keys) out += std::string(k.name) + "|";
    return out;
  };
  EXPECT_EQ("Enable|Min|Max|Output Start/Stop Code|Full ASCII|Read On Check Char|Output Check Char|", keys(5));
  EXPECT_EQ("Enable|", keys(24));
  EXPECT_EQ("Enable|Output Check Digit|Request Addon|Expand Version E|Separate Addon|Append 2Digit Addon|"
            "Append 5Digit Addon|Output System Number|",
            keys(22));
  EXPECT_EQ("Enable Centering|Top|Bottom|Left|Right|", keys(35));
  EXPECT_EQ(15u, t.sections[37].keys.size());
  EXPECT_TRUE(t.sections[0].HasLength());
  EXPECT_TRUE(t.sections[32].HasLength());
  // Sections 1 and 20 have enough keys, but their second key is not "Min".
  EXPECT_FALSE(t.sections[1].HasLength());
  EXPECT_FALSE(t.sections[20].HasLength());
  // Aliases of keys: only where the key is.
  for (int n : {10, 11, 20, 21, 22}) {
    bool found = false;
    // Looks through the whole list because the key's place differs: 3 in sections 10, 11 and 20,
    // but 4 in 21 and 22.
    for (const auto& k : t.sections[static_cast<std::size_t>(n)].keys) found |= k.alias == "Sepalate Addon";
    EXPECT_TRUE(found) << n;
  }
  // Place 6 belongs to "ImageMustConform", the name used when writing.
  EXPECT_EQ("ImageMustConfort", t.sections[37].keys[6].alias);
}

}  // namespace
}  // namespace kx::settings
