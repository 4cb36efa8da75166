// Contrast's settings against the display driver's stand-in and registry key
// of a fresh terminal: the start-up reads, the commit, the revert, and the
// driver's escapes when they fail.
#include <gtest/gtest.h>

#include <optional>

#include "ce/board.h"
#include "ce/display_driver.h"
#include "ce/registry.h"
#include "ce/sync.h"
#include "ce/testing/temp_terminal.h"
#include "ce/text.h"
#include "display_settings.h"

namespace contrast {
namespace {

using ce::DWORD;

// The terminal is built before the constructor's body opens the key and the event, and it is
// destroyed after the destructor's body has closed them.
class DisplaySettingsTest : public ::testing::Test {
 protected:
  DisplaySettingsTest() {
    EXPECT_EQ(ce::RegCreateKeyEx(HKEY_LOCAL_MACHINE, ce::kDisplayDriverKey, 0, &key_, nullptr), 0);
    // Held for the test, as the driver holds it, so that its sets are seen.
    change_ = ce::CreateEvent(0, 0, ce::kBacklightChangeEventName);
  }
  ~DisplaySettingsTest() override {
    // A test may end with the escapes still failing, as the first one does; without this the
    // failure would carry over into the next test.
    ce::board::ClearTestHooks();
    ce::CloseHandle(change_);
    ce::RegCloseKey(key_);
  }

  void Put(const char16_t* name, DWORD value) { ASSERT_EQ(ce::RegSetValueEx(key_, name, ce::REG_DWORD, &value, 4), 0); }
  // A failed query gives no value, which keeps a missing value apart from a stored 0. The type is
  // not checked.
  std::optional<DWORD> Stored(const char16_t* name) {
    DWORD type = 0, value = 0, size = 4;
    if (ce::RegQueryValueEx(key_, name, &type, &value, &size) != 0) return std::nullopt;
    return value;
  }
  // Whether BackLightChangeEvent was set since the last look.
  bool Announced() { return ce::WaitForSingleObject(change_, 0) == ce::WAIT_OBJECT_0; }
  // The driver's levels as the board holds them.
  static DWORD Driver(std::uint32_t ce::board::BoardState::*level) {
    return ce::board::Board::Current()->Read([&](ce::board::BoardState& s) { return s.*level; });
  }
  // One off_time goes into both switch-off time values, so a test that needs them to differ must
  // put them singly.
  void PutAll(DWORD dim_level, DWORD dim_on, DWORD dim_timeout, DWORD off_time, DWORD off_battery, DWORD off_ac) {
    Put(ce::kDimLevelValue, dim_level);
    Put(ce::kDimEnabledValue, dim_on);
    Put(ce::kDimTimeoutValue, dim_timeout);
    Put(ce::kOffTimeValue, off_time);
    Put(ce::kBatteryOffTimeValue, off_time);
    Put(ce::kOffOnBatteryValue, off_battery);
    Put(ce::kOffOnExternalValue, off_ac);
  }

  ce::test::TempTerminal term_;
  ce::HKEY key_ = nullptr;
  ce::HANDLE change_ = nullptr;
};

TEST_F(DisplaySettingsTest, TheDriversLevelsGoThroughItsEscapes) {
  SetContrastStep(2);
  // Contrast runs the other way in the driver: step 2 is stored there as 8 - 2 = 6, and reading
  // turns it back into 2.
  EXPECT_EQ(Driver(&ce::board::BoardState::display_contrast), 6u) << "the driver's value is 8 - step";
  EXPECT_EQ(GetContrastStep(), 2);
  SetBatteryLevel(3);
  SetExternalLevel(7);
  EXPECT_EQ(GetBatteryLevel(), 3);
  EXPECT_EQ(GetExternalLevel(), 7);
  EXPECT_EQ(Driver(&ce::board::BoardState::backlight_on_battery), 3u);
  EXPECT_EQ(Driver(&ce::board::BoardState::backlight_on_external), 7u);

  // A failed read must report the unknown level, not the value that was set just before.
  ce::board::FailDisplayEscapes(true);
  EXPECT_EQ(GetContrastStep(), kUnknownLevel);
  EXPECT_EQ(GetBatteryLevel(), kUnknownLevel);
  EXPECT_EQ(GetExternalLevel(), kUnknownLevel);
}

TEST_F(DisplaySettingsTest, StartUpKeepsTheDimLevelBelowTheBatteryLevelAndRevertWritesEverything) {
  // The battery level comes first because StartUp measures the dim level against it: with 5 on
  // battery, the stored 8 is lowered to 4.
  SetBatteryLevel(5);
  PutAll(8, 1, 45, 60, 1, 0);
  StartUp();
  EXPECT_EQ(GetDimLevel(), 4);
  EXPECT_EQ(DimTimeout(), 45u) << "a time outside the table is kept";
  // 45 seconds matches no entry, so the list falls back to its first one while the time itself
  // stays. 60 seconds is found at index 4.
  EXPECT_EQ(DimIndex(), 0);
  EXPECT_EQ(OffTime(), 60u);
  EXPECT_EQ(OffIndex(), 4);
  EXPECT_TRUE(DimEnabled());
  EXPECT_TRUE(OffOnBattery());
  EXPECT_FALSE(OffOnExternal());
  EXPECT_EQ(Stored(ce::kDimLevelValue), 8u) << "the key keeps its value until the dim level is written";
  EXPECT_FALSE(Announced());

  // The snapshot holds the lowered level, so the revert writes 4 over the stored 8. It writes and
  // announces even though nothing was changed after the start.
  RevertSettings(StartSnapshot());
  EXPECT_TRUE(Announced());
  EXPECT_EQ(Stored(ce::kDimLevelValue), 4u);
  EXPECT_EQ(Stored(ce::kDimTimeoutValue), 45u);
  EXPECT_EQ(Stored(ce::kOffTimeValue), 60u);
  EXPECT_EQ(Stored(ce::kBatteryOffTimeValue), 60u);
  EXPECT_EQ(Stored(ce::kOffOnBatteryValue), 1u);
}

// One below the battery level would be -1 here, so the dim level stops at 0 instead.
TEST_F(DisplaySettingsTest, ABatteryLevelOfZeroForcesTheDimLevelToZero) {
  SetBatteryLevel(0);
  PutAll(3, 0, 30, 60, 0, 0);
  StartUp();
  EXPECT_EQ(GetDimLevel(), 0);
}

TEST_F(DisplaySettingsTest, ACommitWritesOnlyWhatChangedAndAnnouncesItOnce) {
  SetBatteryLevel(6);
  PutAll(2, 1, 30, 60, 0, 0);
  StartUp();
  CommitSettings();
  EXPECT_FALSE(Announced()) << "nothing changed";

  // A deleted value comes back only if it is written, so deleting it makes a write visible even
  // when the number is the same.
  ASSERT_EQ(ce::RegDeleteValue(key_, ce::kOffTimeValue), 0);  // shows what is written again
  SetOffIndex(5);
  SetOffTime(TimeoutTable[1][5]);
  EXPECT_EQ(Stored(ce::kOffTimeValue), 120u) << "the time is written at once";
  ASSERT_EQ(ce::RegDeleteValue(key_, ce::kOffTimeValue), 0);
  ASSERT_EQ(ce::RegDeleteValue(key_, ce::kBatteryOffTimeValue), 0);
  ASSERT_EQ(ce::RegDeleteValue(key_, ce::kDimLevelValue), 0);
  // The commit compares with the settings it last knew, not with the key. The changed time is
  // therefore written to both time values, while the deleted dim level stays missing.
  CommitSettings();
  EXPECT_EQ(Stored(ce::kOffTimeValue), 120u);
  EXPECT_EQ(Stored(ce::kBatteryOffTimeValue), 120u);
  EXPECT_EQ(Stored(ce::kDimLevelValue), std::nullopt) << "an unchanged value is not written";
  EXPECT_TRUE(Announced());
  // The first look reset the event, so a second success would mean that it was set again.
  EXPECT_FALSE(Announced());

  SetDimEnabled(false);
  CommitSettings();
  EXPECT_EQ(Stored(ce::kDimEnabledValue), 0u);
  EXPECT_TRUE(Announced());
  CommitSettings();
  EXPECT_FALSE(Announced());
}

TEST_F(DisplaySettingsTest, RevertWritesEveryValueAndThoseMissingAtStartAsTheStartUpTookThem) {
  SetContrastStep(3);
  SetBatteryLevel(6);
  SetExternalLevel(8);
  // Only three values are stored; the others are left out so that StartUp has to fill in off and 0
  // seconds for them.
  Put(ce::kDimLevelValue, 2);
  Put(ce::kOffTimeValue, 60);
  Put(ce::kOffOnBatteryValue, 1);
  StartUp();
  EXPECT_EQ(DimTimeout(), 0u) << "a missing timeout is 0";
  EXPECT_EQ(DimIndex(), 0);
  EXPECT_FALSE(DimEnabled());

  // Every level and several values move away from the start, so that each expectation after the
  // revert proves a write and not a leftover.
  SetContrastStep(7);
  SetBatteryLevel(2);
  SetDimLevel(1);
  SetExternalLevel(1);
  SetDimEnabled(true);
  SetDimTimeout(20);
  SetOffOnExternal(true);
  CommitSettings();
  EXPECT_EQ(Stored(ce::kDimEnabledValue), 1u);
  EXPECT_EQ(Stored(ce::kDimTimeoutValue), 20u);
  EXPECT_EQ(Stored(ce::kOffOnExternalValue), 1u);
  EXPECT_TRUE(Announced());

  RevertSettings(StartSnapshot());
  EXPECT_TRUE(Announced());
  EXPECT_EQ(GetContrastStep(), 3);
  EXPECT_EQ(GetBatteryLevel(), 6);
  EXPECT_EQ(GetExternalLevel(), 8);
  // BatteryEnableDim, BatteryTimeout, BatteryOffTime and ACEnableOff were
  // missing at start: written as they were read (off, 0 seconds), and
  // BatteryOffTime with the switch-off time as always.
  const struct {
    const char16_t* name;
    DWORD value;
  } written[] = {
      {ce::kDimLevelValue, 2},      {ce::kDimEnabledValue, 0},      {ce::kDimTimeoutValue, 0},
      {ce::kOffTimeValue, 60},      {ce::kBatteryOffTimeValue, 60}, {ce::kOffOnBatteryValue, 1},
      {ce::kOffOnExternalValue, 0},
  };
  for (const auto& w : written) EXPECT_EQ(Stored(w.name), w.value) << ce::Utf16ToUtf8(w.name);
}

TEST_F(DisplaySettingsTest, ALevelThatCouldNotBeReadAtStartIsNotSentBack) {
  SetContrastStep(4);
  SetBatteryLevel(6);
  SetExternalLevel(8);
  PutAll(2, 1, 30, 60, 0, 0);
  // Only the start-up reads fail. The escapes work again before the revert, so an unknown level
  // sent to the driver by mistake would show up below.
  ce::board::FailDisplayEscapes(true);
  StartUp();
  EXPECT_EQ(StartSnapshot().battery_level, kUnknownLevel);
  EXPECT_EQ(GetDimLevel(), 2) << "an unknown battery level leaves the stored dim level";
  ce::board::FailDisplayEscapes(false);

  SetContrastStep(1);
  SetBatteryLevel(3);
  SetExternalLevel(2);
  RevertSettings(StartSnapshot());
  // The levels set after the start remain, since there is no known level to return to. The
  // registry values are still written and announced.
  EXPECT_EQ(GetContrastStep(), 1);
  EXPECT_EQ(GetBatteryLevel(), 3);
  EXPECT_EQ(GetExternalLevel(), 2);
  EXPECT_TRUE(Announced());
  EXPECT_EQ(Stored(ce::kDimLevelValue), 2u);
}

TEST_F(DisplaySettingsTest, TheSensorLevelAndTheLimitItSets) {
  struct Case {
    std::optional<DWORD> stored;  // nothing: no value
    bool as_text;
    DWORD level;
    int limit;
  };
  // A missing value counts as 0 and anything above 2 as 2. 0xFFFFFFFF shows that the comparison is
  // unsigned: as a signed number it would be -1. Text is not accepted as a level, even when it
  // reads 1.
  const Case cases[] = {
      {std::nullopt, false, 0, 8}, {0, false, 0, 8}, {1, false, 1, 7}, {2, false, 2, 5},
      {3, false, 2, 5},            {0xFFFFFFFF, false, 2, 5},            {1, true, 0, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored ? *c.stored : 999);
    // Removes the previous case's value. The result is ignored because the first case finds
    // nothing to delete.
    ce::RegDeleteValue(key_, ce::kSensorLevelValue);
    if (c.stored && c.as_text) {
      // One character and its terminator take 4 bytes, the size of a DWORD, so only the type tells
      // the two apart.
      ASSERT_EQ(ce::RegSetValueEx(key_, ce::kSensorLevelValue, ce::REG_SZ, u"1", 4), 0);
    } else if (c.stored) {
      Put(ce::kSensorLevelValue, *c.stored);
    }
    EXPECT_EQ(ReadSensorLevel(), c.level);
    EXPECT_EQ(LevelLimit(ReadSensorLevel()), c.limit);
  }
}

TEST_F(DisplaySettingsTest, NothingIsWrittenWithoutTheKey) {
  ce::RegCloseKey(key_);
  key_ = nullptr;
  ASSERT_EQ(ce::RegDeleteKey(HKEY_LOCAL_MACHINE, ce::kDisplayDriverKey), 0);
  // Without a key the settings still live in memory, so the commit finds a difference and
  // announces it although no value can be stored.
  StartUp();
  SetDimEnabled(true);
  CommitSettings();
  EXPECT_TRUE(Announced()) << "a commit that found a difference announces it";
  RevertSettings(StartSnapshot());
  ce::HKEY k = nullptr;
  EXPECT_NE(ce::RegOpenKeyEx(HKEY_LOCAL_MACHINE, ce::kDisplayDriverKey, 0, &k), 0) << "the key is never made";
  // Made again so that the destructor has an open key to close.
  ASSERT_EQ(ce::RegCreateKeyEx(HKEY_LOCAL_MACHINE, ce::kDisplayDriverKey, 0, &key_, nullptr), 0);
}

}  // namespace
}  // namespace contrast
