// KXSet's symbology calls against the code reader library, which serves its
// settings without a connection. Every option place and the lengths of every
// symbology KXSet shows land on the library's own key for them (read back
// from the settings file the library saves) and read back the same; the
// enables that go together; Code 39's append flag kept as it was read.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ce/testing/temp_terminal.h"
#include "kx/settings_file_io.h"
#include "kx/settings_text.h"
#include "kxdecodece.h"
#include "symbology_calls.h"

// The library as it reports and takes Code 39's append flag, watched: the
// test decides what it reports and sees what it is sent (the calls go on to
// the library's own functions).
namespace {
std::uint32_t g_reported_append = 0;
std::optional<std::uint32_t> g_sent_append;

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}
}  // namespace

extern "C" int KXGetSetupCode39(uint32_t flag, uint32_t* enable, uint16_t* min, uint16_t* max,
                                uint32_t* outputStartStopCode, uint32_t* fullAscii, uint32_t* append,
                                uint32_t* readOnCheckChar, uint32_t* outputCheckChar) {
  static const auto next = Next<decltype(&KXGetSetupCode39)>("KXGetSetupCode39");
  const int r = next(flag, enable, min, max, outputStartStopCode, fullAscii, append, readOnCheckChar, outputCheckChar);
  *append = g_reported_append;
  return r;
}

extern "C" int KXSetupCode39(uint32_t outputStartStopCode, uint32_t readOnCheckChar, uint32_t outputCheckChar,
                             uint32_t fullAscii, uint32_t append, uint16_t min, uint16_t max) {
  static const auto next = Next<decltype(&KXSetupCode39)>("KXSetupCode39");
  g_sent_append = append;
  return next(outputStartStopCode, readOnCheckChar, outputCheckChar, fullAscii, append, min, max);
}

namespace kxset {
namespace {

constexpr std::uint32_t kCurrent = 1;
constexpr char16_t kSaved[] = u"\\saved.ini";

class SymbologyCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    // A saved file holds the LED intensities, which the library keeps in a
    // block it opens when a program connects; no imager need answer.
    KXConnect();
    RestoreDefaults();
  }
  void TearDown() override {
    RestoreDefaults();
    KXDisconnect();
  }
  static void RestoreDefaults() {
    int all[KX_MASK_ELEMENTS] = {};
    for (int i = 0; i < SYMBOLOGY_COUNT; ++i) all[i] = 1;
    ASSERT_EQ(KXDefaultSymbology(all), KX_SUCCESS);
  }

  // The library's values of symbology `id` as its settings file holds them,
  // by key place (Enable, then Min and Max where it has them, then options).
  static kx::settings::ReadSection Saved(int id) {
    EXPECT_EQ(KXSaveConfigFile(kSaved), KX_SUCCESS);
    std::string text;
    EXPECT_EQ(kx::settings::ReadSettingsFile(kSaved, text), kx::settings::kResultOk);
    return kx::settings::ParseSettingsText(text, kx::settings::ReaderSettingsTable()).sections[static_cast<std::size_t>(id)];
  }
  static int FirstOptionKey(int id) {
    return kx::settings::ReaderSettingsTable().sections[static_cast<std::size_t>(id)].HasLength() ? 3 : 1;
  }

  ce::test::TempTerminal term;
};

// The symbologies KXSet shows: the three enable pages.
std::vector<int> ShownIds() {
  std::vector<int> ids;
  for (auto list : {OneDimensionalIds(), TwoDimensionalIds(), PostalIds()}) ids.insert(ids.end(), list.begin(), list.end());
  return ids;
}

TEST_F(SymbologyCalls, EveryOptionReachesTheLibrarysOwnKeyAndReadsBack) {
  for (int id : ShownIds()) {
    const SymbologyRow& row = SymbologyOptionRow(id);
    for (std::size_t i = 0; i < row.options.size(); ++i) {
      SCOPED_TRACE("symbology " + std::to_string(id) + " option " + std::to_string(i));
      SymbologySettings s;
      ASSERT_EQ(GetSymbologySettings(id, kCurrent, &s), 0);
      std::fill(std::begin(s.Option), std::end(s.Option), 0u);
      s.Option[i] = 1;
      s.Enable = 1;
      ASSERT_EQ(SetSymbologySettings(id, s), 0);
      const auto saved = Saved(id);
      EXPECT_EQ(saved.values.numbers[0], 1) << "Enable";
      for (std::size_t j = 0; j < row.options.size(); ++j)
        EXPECT_EQ(saved.values.numbers[static_cast<std::size_t>(FirstOptionKey(id)) + j], j == i ? 1 : 0)
            << "option key " << j;
      SymbologySettings back;
      ASSERT_EQ(GetSymbologySettings(id, kCurrent, &back), 0);
      EXPECT_EQ(back, s);
    }
  }
}

TEST_F(SymbologyCalls, LengthsReachTheLibraryAsMinimumAndMaximum) {
  for (int id : ShownIds()) {
    if (!SymbologyOptionRow(id).lengths) continue;
    SCOPED_TRACE("symbology " + std::to_string(id));
    SymbologySettings s;
    ASSERT_EQ(GetSymbologySettings(id, kCurrent, &s), 0);
    s.Min = static_cast<std::uint16_t>(std::max<int>(SymbologyOptionRow(id).lowest, 1) + 2);
    s.Max = static_cast<std::uint16_t>(s.Min + 5);
    ASSERT_EQ(SetSymbologySettings(id, s), 0);
    const auto saved = Saved(id);
    EXPECT_EQ(saved.values.numbers[1], s.Min);
    EXPECT_EQ(saved.values.numbers[2], s.Max);
    SymbologySettings back;
    ASSERT_EQ(GetSymbologySettings(id, kCurrent, &back), 0);
    EXPECT_EQ(back.Min, s.Min);
    EXPECT_EQ(back.Max, s.Max);
  }
}

TEST_F(SymbologyCalls, EnablesThatGoTogetherAndThoseReadFromTheListOfAll) {
  // UPC-E switches UPC-E1 with it.
  SymbologySettings upce;
  ASSERT_EQ(GetSymbologySettings(SYM_UPCE0, kCurrent, &upce), 0);
  for (std::uint32_t enable : {0u, 1u, 0u}) {
    upce.Enable = enable;
    ASSERT_EQ(SetSymbologySettings(SYM_UPCE0, upce), 0);
    int all[KX_MASK_ELEMENTS] = {};
    ASSERT_EQ(KXGetSetupAll(kCurrent, all), KX_SUCCESS);
    EXPECT_EQ(all[SYM_UPCE0], static_cast<int>(enable));
    EXPECT_EQ(all[SYM_UPCE1], static_cast<int>(enable));
  }
  // Aztec Mesa and TLCode39 take their enables from the list of all.
  for (int id : {SYM_AZTEC_MESA, SYM_TLCODE39}) {
    int mask[KX_MASK_ELEMENTS] = {};
    mask[id] = 1;
    ASSERT_EQ(KXEnableSymbology(mask), KX_SUCCESS);
    SymbologySettings s;
    EXPECT_EQ(GetSymbologySettings(id, kCurrent, &s), 0);
    EXPECT_EQ(s.Enable, 1u) << id;
    ASSERT_EQ(KXDisableSymbology(mask), KX_SUCCESS);
    EXPECT_EQ(GetSymbologySettings(id, kCurrent, &s), 0);
    EXPECT_EQ(s.Enable, 0u) << id;
  }
  // Anything but 1 disables.
  SymbologySettings code128;
  ASSERT_EQ(GetSymbologySettings(SYM_CODE128, kCurrent, &code128), 0);
  code128.Enable = 2;
  ASSERT_EQ(SetSymbologySettings(SYM_CODE128, code128), 0);
  ASSERT_EQ(GetSymbologySettings(SYM_CODE128, kCurrent, &code128), 0);
  EXPECT_EQ(code128.Enable, 0u);
}

TEST_F(SymbologyCalls, WhatIsNotReadOrOutOfRange) {
  SymbologySettings s;
  EXPECT_EQ(GetSymbologySettings(SYM_OCR, kCurrent, &s), -1) << "OCR has a page of its own";
  EXPECT_EQ(GetSymbologySettings(SYM_UPCE1, kCurrent, &s), 0);
  EXPECT_EQ(SetSymbologySettings(SYM_UPCE1, s), 0);
  EXPECT_EQ(GetSymbologySettings(34, kCurrent, &s), KX_BAD_PARAMETER);
  EXPECT_EQ(GetSymbologySettings(-1, kCurrent, &s), KX_BAD_PARAMETER);
  EXPECT_EQ(SetSymbologySettings(34, s), KX_BAD_PARAMETER);
}

TEST_F(SymbologyCalls, Code39AppendIsWrittenBackAsItWasRead) {
  for (std::uint32_t append : {1u, 0u}) {
    g_reported_append = append;
    g_sent_append.reset();
    SymbologySettings s;
    ASSERT_EQ(GetSymbologySettings(SYM_CODE39, kCurrent, &s), 0);
    EXPECT_EQ(s.Append, append);
    ASSERT_EQ(SetSymbologySettings(SYM_CODE39, s), 0);
    ASSERT_TRUE(g_sent_append.has_value());
    EXPECT_EQ(*g_sent_append, append);
  }
  g_reported_append = 0;
}

}  // namespace
}  // namespace kxset
