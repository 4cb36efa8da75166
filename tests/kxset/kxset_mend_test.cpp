// What KXSet does where a plain reading of its design would lose or spoil the
// operator's settings: a settings file it could not take in whole is not
// saved over; a list with nothing chosen keeps its stored value; the OCR
// strings are cut to what they hold; the file is replaced in one step; a page
// left earlier does not undo a later change when the sheet is applied.
#include <fstream>

#include "ce/testing/wait_until.h"
#include "settings_terminal.h"

namespace kxset_e2e {
namespace {

using ce::test::WaitUntil;

constexpr char kBadParameter[] = "不正なパラメータによりエラーが起こりました。";
constexpr char kWriteFailed[] = "設定書き込み中にエラーが起こりました。";

class KXSetMends : public SettingsTerminal {};

TEST_F(KXSetMends, BadValuesShowTheLibrarysAnswerAndNothingIsSavedOverThem) {
  // A print weight the library refuses, beside good settings.
  const std::string settings =
      "[Code39]\r\nEnable=0\r\nMin=2\r\nMax=40\r\n\r\n[PrintWeight]\r\nPrintWeight=9\r\n\r\n"
      "[KXRead]\r\nTimeout=5000\r\nAdd Suffix=9\r\nExposureMode=2\r\n\r\n";
  WriteSettings(settings);
  kxset = Start(false);
  ASSERT_TRUE(AnswerMessage(kBadParameter));
  WaitForSheet();
  // The sheet shows what the library took: the good values, and its own
  // print weight in place of the refused one.
  EXPECT_FALSE(IsChecked(1400));
  Page("デコード");
  EXPECT_EQ(Position(1301), 4);
  Page("システム");
  EXPECT_EQ(Position(1701), 5000);
  StepUp(1701);
  Tap("ok");
  // Nothing is saved over the file; the operator is told.
  EXPECT_TRUE(AnswerMessage(kWriteFailed));
  EXPECT_EQ(Finish(), 0);
  EXPECT_EQ(ReadSettings(), settings);
  EXPECT_EQ(SettingsFolder(), std::vector<std::string>{"KXSet.ini"});
}

TEST_F(KXSetMends, AFileTheLibraryCannotReadIsNotSavedOver) {
  // Larger than any settings file the library reads (1 MiB).
  std::string settings = "[KXRead]\r\nTimeout=5000\r\n\r\n";
  while (settings.size() <= (1u << 20)) settings += "; a comment line to make the file larger than the reader takes\r\n";
  WriteSettings(settings);
  kxset = Start();
  Page("システム");
  EXPECT_EQ(Position(1701), 3000) << "the programs' defaults: the file was not read";
  Tap("ok");
  EXPECT_TRUE(AnswerMessage(kWriteFailed));
  EXPECT_EQ(Finish(), 0);
  EXPECT_TRUE(ReadSettings() == settings) << "the file is as it was";
}

TEST_F(KXSetMends, AListWithNothingChosenKeepsTheStoredValue) {
  // A suffix and a separator no list has an entry for.
  WriteSettings("[Multi Step]\r\nRead Mode=2\r\nRead Times=2\r\nSeparator=200\r\n\r\n"
                "[KXRead]\r\nTimeout=3000\r\nAdd Suffix=200\r\nExposureMode=2\r\n\r\n");
  kxset = Start();
  Page("連続読み");
  EXPECT_EQ(Selected(1408), "");
  Page("システム");
  EXPECT_EQ(Selected(1709), "");
  StepUp(1701);
  ASSERT_EQ(Ok(), 0);
  const std::string file = ReadSettings();
  EXPECT_EQ(SettingOf(file, "KXRead", "Add Suffix"), "Add Suffix=200");
  EXPECT_EQ(SettingOf(file, "KXRead", "Timeout"), "Timeout=3250");
  EXPECT_EQ(SettingOf(file, "Multi Step", "Separator"), "Separator=200");
  EXPECT_EQ(SettingOf(file, "Multi Step", "Read Times"), "Read Times=2");
}

TEST_F(KXSetMends, OcrGroupsAndCheckSumAreCutToWhatTheyHold) {
  const std::string sixty = "0123456789ABCDEFGHIJ0123456789ABCDEFGHIJ0123456789ABCDEFGHIJ";
  kxset = Start();
  Page("OCR");
  Choose(1801, "OCR A");
  Tap(1804);
  Enter(1802, sixty);
  Tap(1805);
  Enter(1802, sixty);
  Tap(1806);
  // Applied while the check sum is the field shown.
  Enter(1802, sixty);
  ASSERT_EQ(Ok(), 0);
  const std::string file = ReadSettings();
  const std::string kept = sixty.substr(0, 49);
  EXPECT_EQ(SettingOf(file, "OCR", "GroupG"), "GroupG=" + kept);
  EXPECT_EQ(SettingOf(file, "OCR", "GroupH"), "GroupH=" + kept);
  EXPECT_EQ(SettingOf(file, "OCR", "CheckSum"), "CheckSum=" + kept);
  EXPECT_EQ(LibraryLine("OcrCheckSum"), "OcrCheckSum " + kept);
}

TEST_F(KXSetMends, AFailedSaveLeavesTheOldFileWhole) {
  const std::string settings =
      "[Code39]\r\nEnable=0\r\nMin=2\r\nMax=40\r\n\r\n[KXRead]\r\nTimeout=5000\r\nAdd Suffix=9\r\n\r\n";
  // The staging file, then the replacing file, cannot be made.
  for (const char* blocked : {"KXSet.ini.new", "KXSet.ini.tmp"}) {
    SCOPED_TRACE(blocked);
    WriteSettings(settings);
    const auto in_the_way = SettingsFile().parent_path() / blocked;
    std::filesystem::create_directory(in_the_way);
    kxset = Start();
    Tap(1400);
    Page("システム");
    StepUp(1701);
    Tap("ok");
    EXPECT_TRUE(AnswerMessage(kWriteFailed));
    EXPECT_EQ(Finish(), 0);
    EXPECT_EQ(ReadSettings(), settings);
    std::filesystem::remove_all(in_the_way);
    EXPECT_EQ(SettingsFolder(), std::vector<std::string>{"KXSet.ini"});
  }
  // With nothing in the way the same save goes through whole.
  kxset = Start();
  Tap(1400);
  ASSERT_EQ(Ok(), 0);
  const std::string file = ReadSettings();
  EXPECT_EQ(SettingOf(file, "Code39", "Enable"), "Enable=1");
  EXPECT_EQ(SettingOf(file, "KXRead", "Timeout"), "Timeout=5000");
  EXPECT_EQ(SettingsFolder(), std::vector<std::string>{"KXSet.ini"});
}

TEST_F(KXSetMends, APageLeftEarlierDoesNotUndoALaterChange) {
  // The details page looked at, then Code 39 switched off on the 1D page.
  kxset = Start();
  Page("詳細設定");
  EXPECT_TRUE(IsChecked(1200));
  Page("1D");
  Tap(1400);
  ASSERT_EQ(Ok(), 0);
  EXPECT_EQ(SettingOf(ReadSettings(), "Code39", "Enable"), "Enable=0");

  // Codabar switched off on the details page, which then shows another
  // symbology; the 1D page was left before.
  kxset = Start();
  Page("詳細設定");
  Choose(1208, "Codabar(NW7)");
  EXPECT_TRUE(IsChecked(1200));
  Tap(1200);
  Choose(1208, "Code93");
  ASSERT_EQ(Ok(), 0);
  EXPECT_EQ(SettingOf(ReadSettings(), "Codabar(NW7)", "Enable"), "Enable=0");
}

}  // namespace
}  // namespace kxset_e2e
