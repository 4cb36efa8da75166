/*
 * Checks what TouchCalibrate leaves in the registry, using a temporary terminal whose touch_points
 * setting plays the operator.
 */
#include <gtest/gtest.h>

#include <string>

#include "ce/registry.h"
#include "ce/terminal.h"
#include "ce/testing/temp_terminal.h"
#include "ce/touch.h"

namespace {

// Failures come back as marker texts, so a test can tell a missing key from a missing or non-text
// value.
std::u16string Recorded() {
  ce::HKEY key = nullptr;
  if (ce::RegOpenKeyEx(HKEY_LOCAL_MACHINE, ce::kTouchKey, 0, &key) != ce::ERROR_SUCCESS) return u"(no key)";
  char16_t text[128] = {};
  ce::DWORD size = sizeof text - sizeof(char16_t), type = 0;
  const auto r = ce::RegQueryValueEx(key, ce::kCalibrationValue, &type, text, &size);
  ce::RegCloseKey(key);
  return r == ce::ERROR_SUCCESS && type == ce::REG_SZ ? std::u16string(text) : u"(no value)";
}

TEST(TouchCalibrate, RecordsThePanelsPointsOrNothingWhenTheOperatorLeaves) {
  ce::test::TempTerminal term;
  // The refusal goes first: the key must not exist yet for "(no key)" to prove that nothing was
  // written.
  ce::Terminal::Current().UpdateConf([](ce::TerminalConf& c) { c.Set("touch_points", "none"); });
  EXPECT_FALSE(ce::TouchCalibrate());
  EXPECT_EQ(Recorded(), u"(no key)");

  // With the setting erased, the default points are recorded.
  ce::Terminal::Current().UpdateConf([](ce::TerminalConf& c) { c.Erase("touch_points"); });
  EXPECT_TRUE(ce::TouchCalibrate());
  EXPECT_EQ(Recorded(), u"511,518 186,189 190,846 833,846 833,188");
}

}  // namespace
