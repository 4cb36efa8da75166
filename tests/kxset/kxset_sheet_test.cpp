// KXSet as the operator has it: every page's settings changed and applied
// with OK, then the settings file on the flash disk, what the library holds
// once a program loads that file, the wake-up mask, and KXSet started again
// showing them; Cancel changing nothing; a second start.
#include <thread>

#include "ce/testing/wait_until.h"
#include "settings_terminal.h"

namespace kxset_e2e {
namespace {

using ce::test::WaitUntil;

constexpr char kBadParameter[] = "不正なパラメータによりエラーが起こりました。";
constexpr char kWriteFailed[] = "設定書き込み中にエラーが起こりました。";

// Adds nothing to SettingsTerminal; it only gives these tests a suite name of their own, apart
// from KXSetMends, which stands on the same base.
class KXSetSheet : public SettingsTerminal {};

// Wake-up sources of the mask: the two trigger keys and the I/O box.
constexpr std::uint32_t kLeftTrigger = 0x1000, kRightTrigger = 0x0800, kIoBox = 0x0400;

// One run follows a setting through four stages: taps on the 1D, 2D, postal and details pages, the
// saved file, what the library reports after loading it, and a fresh KXSet. The details page edits
// the same symbologies as the pages before it, so their changes must already show there.
TEST_F(KXSetSheet, SymbologyPagesChangedAreSavedLoadedAndShownAgain) {
  // The I/O box bit belongs to neither trigger key. With it set beforehand, the check after the
  // save shows whether KXSet touched a wake-up source that is not its own.
  SetWakeMask(kIoBox);
  kxset = Start();
  // 1D: Code 39 off, Code 11 on, UPC-E off.
  EXPECT_EQ(Selected(0x3020), "1D");
  EXPECT_TRUE(IsChecked(1400)) << Control(1400);
  // Tap turns a box over rather than setting it, so the result depends on the default: Code 39
  // starts checked and goes off, Code 11 and UPC-E likewise change to the opposite of what they
  // were.
  Tap(1400);
  Tap(1411);
  Tap(1405);
  // 2D: Code 49 on, PDF417 off, Aztec Mesa and TLCode39 on.
  Page("2D");
  EXPECT_EQ(TextOf(1459), "Aztec Mesa");
  Tap(1450);
  Tap(1451);
  Tap(1459);
  Tap(1460);
  // Postal: Postnet, British and Japanese post on.
  Page("郵便");
  EXPECT_EQ(TextOf(1506), "日本郵便コード");
  Tap(1500);
  Tap(1503);
  Tap(1506);

  Page("詳細設定");
  // Code 39, switched off on the 1D page, with its four options and lengths.
  EXPECT_EQ(Selected(1208), "Code39");
  // This holds only because of the tap on 1400 on the 1D page: the details page takes the sheet's
  // pending state, not the file's.
  EXPECT_FALSE(IsChecked(1200));
  EXPECT_EQ(TextOf(1201), "スタート･ストップコード出力");
  EXPECT_EQ(TextOf(1202), "Full ASCII 変換出力");
  EXPECT_EQ(TextOf(1203), "チェックキャラクタ有効");
  EXPECT_EQ(TextOf(1204), "チェックキャラクタ出力");
  EXPECT_FALSE(IsShown(1205));
  EXPECT_TRUE(IsShown(1250));
  // Switches Code 39 on again, which is why the file later says Enable=1 although the 1D page had
  // switched it off.
  Tap(1200);
  // Controls 1201 to 1207 are the options in order. 1202 is the second, so the library's line for
  // Code 39 ends in 0 1 0 0.
  Tap(1202);
  // A minimum above the maximum is stored as the maximum.
  Enter(1251, "30");
  Enter(1253, "20");
  // EAN / JAN 8: no lengths, five options.
  Choose(1208, "EAN / JAN 8");
  EXPECT_FALSE(IsShown(1250));
  EXPECT_FALSE(IsShown(1251));
  EXPECT_TRUE(IsShown(1205));
  EXPECT_FALSE(IsShown(1206));
  EXPECT_EQ(TextOf(1203), "アドオンをスペースで区切って出力");
  // The third and fifth options. The first is on without a tap, which gives the library's 1 0 1 0
  // 1 for EAN8.
  Tap(1203);
  Tap(1205);
  Choose(1208, "UPCA");
  EXPECT_TRUE(IsChecked(1206)) << "the system number is sent by default";
  Tap(1206);
  // With 1206 switched off and 1202 switched on, the six options of UPCA become 1 1 0 0 0 0.
  Tap(1202);
  // UPC-E: switched off on the 1D page; seven options.
  Choose(1208, "UPCE");
  EXPECT_FALSE(IsChecked(1200));
  EXPECT_EQ(TextOf(1207), "システムナンバー出力");
  // An option can be changed while its symbology is off, and it is saved all the same: UPCE0 ends
  // with Enable=0 beside Expand Version E=1.
  Tap(1203);
  // Aztec: lengths, no options.
  Choose(1208, "Aztec");
  EXPECT_TRUE(IsShown(1251));
  EXPECT_FALSE(IsShown(1201));
  Choose(1208, "Codabar(NW7)");
  Enter(1251, "6");
  Enter(1253, "20");
  Tap(1201);
  Choose(1208, "Aztec Mesa");
  EXPECT_TRUE(IsChecked(1200)) << "switched on on the 2D page";
  Tap(1203);
  // Back on Code 39, the details read before show again.
  Choose(1208, "Code39");
  // The minimum was typed as 30 and the maximum as 20. The 20 shows here before OK, so the minimum
  // is already cut when the symbology is shown again, not first when the file is written.
  EXPECT_EQ(Position(1252), 20);
  EXPECT_EQ(Position(1254), 20);
  EXPECT_TRUE(IsChecked(1202));
  ASSERT_EQ(Ok(), 0);

  const std::string file = ReadSettings();
  // Searching backwards from position 0 can match only at the very start, so this also demands
  // that Code39 is the first section of the file.
  EXPECT_EQ(file.rfind("[Code39]\r\nEnable=1\r\nMin=20\r\nMax=20\r\n", 0), 0u) << file;
  EXPECT_EQ(SettingOf(file, "Code39", "Full ASCII"), "Full ASCII=1");
  EXPECT_EQ(SettingOf(file, "Code11", "Enable"), "Enable=1");
  EXPECT_EQ(SettingOf(file, "UPCE0", "Enable"), "Enable=0");
  EXPECT_EQ(SettingOf(file, "UPCE1", "Enable"), "Enable=0") << "UPC-E1 goes with UPC-E";
  EXPECT_EQ(SettingOf(file, "UPCE0", "Expand Version E"), "Expand Version E=1");
  EXPECT_EQ(SettingOf(file, "EAN / JAN 8", "Separate Addon"), "Separate Addon=1");
  EXPECT_EQ(SettingOf(file, "EAN / JAN 8", "Append 5Digit Addon"), "Append 5Digit Addon=1");
  EXPECT_EQ(SettingOf(file, "UPCA", "Output System Number"), "Output System Number=0");
  EXPECT_EQ(SettingOf(file, "UPCA", "Request Addon"), "Request Addon=1");
  EXPECT_EQ(SettingOf(file, "Codabar(NW7)", "Min"), "Min=6");
  EXPECT_EQ(SettingOf(file, "Codabar(NW7)", "Max"), "Max=20");
  EXPECT_EQ(SettingOf(file, "Codabar(NW7)", "Output Start/Stop Code"), "Output Start/Stop Code=1");
  EXPECT_EQ(SettingOf(file, "Code49", "Enable"), "Enable=1");
  EXPECT_EQ(SettingOf(file, "PDF417", "Enable"), "Enable=0");
  EXPECT_EQ(SettingOf(file, "Aztec Mesa", "Enable"), "Enable=1");
  EXPECT_EQ(SettingOf(file, "Aztec Mesa", "Code39 Mesa Enable"), "Code39 Mesa Enable=1");
  EXPECT_EQ(SettingOf(file, "TLCode39", "Enable"), "Enable=1");
  EXPECT_EQ(SettingOf(file, "Postnet", "Enable"), "Enable=1");
  EXPECT_EQ(SettingOf(file, "British Post", "Enable"), "Enable=1");
  EXPECT_EQ(SettingOf(file, "Japanese Post", "Enable"), "Enable=1");
  // The programs' sections once each, last, with their defaults.
  EXPECT_EQ(Count(file, "[KXRead]"), 1);
  EXPECT_EQ(Count(file, "[System]"), 1);
  const auto kxread = file.find("[Decode Time]");
  // Must stop the test here: with the section missing, the search below would give npos, and npos
  // + 4 wraps round to 3, so the comparison would run on an unrelated piece of the file.
  ASSERT_NE(kxread, std::string::npos);
  // The 4 skips the blank line that ends the Decode Time section. The whole rest of the file is
  // compared, so nothing may follow the System section.
  EXPECT_EQ(file.substr(file.find("\r\n\r\n", kxread) + 4),
            "[KXRead]\r\nTimeout=3000\r\nAdd Suffix=0\r\nExposureMode=2\r\n\r\n[System]\r\nTrigger Start Up=0\r\n\r\n");
  EXPECT_EQ(SettingsFolder(), std::vector<std::string>{"KXSet.ini"}) << "no working file is left";
  // Trigger Start Up is saved as 0 here, so neither trigger bit may appear.
  EXPECT_EQ(WakeMask(), kIoBox);

  // A program that loads the file finds the settings in the library.
  EXPECT_EQ(LibraryLine("load"), "load 0");
  // Enable, minimum and maximum stand before the bar, the options after it.
  EXPECT_EQ(LibraryLine("Code39"), "Code39 1 20 20 | 0 1 0 0");
  // Only the name and the enable flag are compared; the lengths behind them are left open.
  EXPECT_EQ(LibraryLine("Code11").substr(0, 8), "Code11 1");
  // Two enable flags, for UPC-E0 and UPC-E1, both cleared by the single box 1405 on the 1D page.
  EXPECT_EQ(LibraryLine("UPCE"), "UPCE 0 0 | 1 0 1 0 0 0 1");
  EXPECT_EQ(LibraryLine("EAN8"), "EAN8 1 | 1 0 1 0 1");
  EXPECT_EQ(LibraryLine("UPCA"), "UPCA 1 | 1 1 0 0 0 0");
  EXPECT_EQ(LibraryLine("Codabar"), "Codabar 1 6 20 | 1 0 0");
  EXPECT_EQ(LibraryLine("Mesa"), "Mesa | 0 0 1 0 0 0");
  EXPECT_EQ(LibraryLine("AztecMesa"), "AztecMesa 1");
  EXPECT_EQ(LibraryLine("TLCode39"), "TLCode39 1");
  EXPECT_EQ(LibraryLine("PDF417").substr(0, 8), "PDF417 0");
  EXPECT_EQ(LibraryLine("JapanesePost"), "JapanesePost 1");

  // Started again, KXSet shows them.
  kxset = Start();
  EXPECT_TRUE(IsChecked(1400));
  EXPECT_TRUE(IsChecked(1411));
  EXPECT_FALSE(IsChecked(1405));
  Page("2D");
  EXPECT_TRUE(IsChecked(1450));
  EXPECT_FALSE(IsChecked(1451));
  Page("郵便");
  EXPECT_TRUE(IsChecked(1506));
  // A box that was never tapped: its neighbours' changes must not have spilled over to it.
  EXPECT_FALSE(IsChecked(1504));
  Page("詳細設定");
  EXPECT_EQ(Position(1252), 20);
  EXPECT_TRUE(IsChecked(1202));
  Choose(1208, "UPCA");
  EXPECT_FALSE(IsChecked(1206));
  EXPECT_TRUE(IsChecked(1202));
  // Leaves by Cancel, so that this look at the settings writes nothing.
  EXPECT_EQ(Cancel(), 0);
}

// The same route as the symbology test, for the pages that hold values, lists and dependent
// controls. Besides the saved values it checks which controls are enabled, since a choice on a
// page opens or closes others.
TEST_F(KXSetSheet, OptionPagesChangedAreSavedLoadedAndShownAgain) {
  SetWakeMask(kIoBox);
  kxset = Start();

  Page("OCR");
  EXPECT_EQ(Selected(1801), "OCR 無効");
  EXPECT_EQ(Selected(1800), "左から右");
  EXPECT_TRUE(IsChecked(1803));
  EXPECT_FALSE(IsEnabled(1817)) << "mod 10 is for the check sum";
  Choose(1801, "OCR B");
  Choose(1800, "右から左");
  // Emptied first, so that the text checked below comes from the buttons alone.
  Enter(1802, "");
  for (int button = 1807; button <= 1815; ++button) Tap(button);  // a c d e g h l r t
  Tap(1816);                                                     // BS
  // The nine buttons type acdeghlrt, and BS takes the last t away again.
  EXPECT_EQ(TextOf(1802), "acdeghlr");
  // Edit 1802 is shared by the template, both groups and the check sum; the buttons 1803 to 1806
  // choose which one it shows. Moving to another must keep the text typed for the one being left.
  Tap(1804);
  Enter(1802, "0123-");
  Tap(1806);
  EXPECT_TRUE(IsEnabled(1817));
  Tap(1818);
  EXPECT_EQ(TextOf(1802), "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  // Replaces the 36 characters put in by 1818 instead of adding to them.
  Tap(1817);
  EXPECT_EQ(TextOf(1802), "0123456789");
  Tap(1803);
  EXPECT_EQ(TextOf(1802), "acdeghlr") << "the template typed so far is kept";

  Page("デコード");
  EXPECT_EQ(Position(1301), 4);
  EXPECT_FALSE(IsChecked(1302));
  EXPECT_FALSE(IsEnabled(1303));
  EXPECT_FALSE(IsEnabled(1305));
  StepUp(1301);
  Tap(1302);
  EXPECT_TRUE(IsEnabled(1303));
  EXPECT_TRUE(IsEnabled(1304));
  // A step is 50, as the left and right edges show. The top would reach 250 and the bottom 230,
  // but they stop at 239 and 240, so the top stays above the bottom.
  StepUp(1305);    // 200 -> the top's highest, 239
  StepDown(1307);  // 280 -> the bottom's lowest, 240
  StepDown(1310);  // 280 -> 230
  StepUp(1313);    // 360 -> 410
  EXPECT_EQ(TextOf(1311), "230");

  Page("露光・照明");
  EXPECT_EQ(Selected(1357), "デフォルト");
  EXPECT_EQ(Position(1356), 100);
  EXPECT_FALSE(IsEnabled(1356));
  EXPECT_FALSE(IsEnabled(1351));
  EXPECT_TRUE(IsEnabled(1355));
  Choose(1357, "屋外");
  // A preset moves the slider to its own value but leaves it locked; only the user's own mode
  // below unlocks it.
  EXPECT_EQ(Position(1356), 50);
  EXPECT_FALSE(IsEnabled(1356));
  Choose(1357, "ユーザ指定");
  EXPECT_TRUE(IsEnabled(1356));
  // Starts from the 50 left by the outdoor preset and goes down by 10, hence Illumination=40 in
  // the file.
  StepDown(1356);
  StepDown(1355);

  Page("連続読み");
  EXPECT_TRUE(IsChecked(1401));
  EXPECT_FALSE(IsEnabled(1406));
  EXPECT_FALSE(IsEnabled(1408));
  // Multi-step reading needs a count but no separator; the separator list opens only with the next
  // mode, 1403.
  Tap(1402);
  EXPECT_TRUE(IsEnabled(1406));
  EXPECT_TRUE(IsEnabled(1404));
  EXPECT_FALSE(IsEnabled(1408));
  Tap(1403);
  EXPECT_TRUE(IsEnabled(1408));
  const std::string separators = Control(1408);
  EXPECT_NE(separators.find("{<NULL> | <SOH> | "), std::string::npos);
  EXPECT_NE(separators.find(" | <SP> | ! | "), std::string::npos);
  EXPECT_NE(separators.find(" | ~ | <DEL>}"), std::string::npos);
  StepUp(1406, 2);
  // Stored as the character's code, not as text: "/" is 47.
  Choose(1408, "/");

  Page("システム");
  EXPECT_EQ(Position(1701), 3000);
  EXPECT_EQ(TextOf(1707), "3000");
  EXPECT_EQ(Selected(1709), "<NULL>");
  EXPECT_FALSE(IsChecked(1706));
  // One step is 250 msec, so 3000 becomes 3250.
  StepUp(1701);
  Choose(1709, "<CR>");
  Tap(1703);
  Tap(1704);
  Tap(1706);

  Page("バージョン情報");
  // Only asks for some text, so that the test does not depend on a particular version.
  EXPECT_FALSE(TextOf(1072).empty()) << Control(1072);
  ASSERT_EQ(Ok(), 0);

  const std::string file = ReadSettings();
  EXPECT_EQ(SettingOf(file, "OCR", "Font"), "Font=2");
  EXPECT_EQ(SettingOf(file, "OCR", "Direction"), "Direction=2");
  EXPECT_EQ(SettingOf(file, "OCR", "Template"), "Template=acdeghlr");
  EXPECT_EQ(SettingOf(file, "OCR", "GroupG"), "GroupG=0123-");
  EXPECT_EQ(SettingOf(file, "OCR", "CheckSum"), "CheckSum=0123456789");
  EXPECT_EQ(SettingOf(file, "PrintWeight", "PrintWeight"), "PrintWeight=5");
  EXPECT_EQ(SettingOf(file, "DecodeCentering", "Enable Centering"), "Enable Centering=1");
  EXPECT_EQ(SettingOf(file, "DecodeCentering", "Top"), "Top=239");
  EXPECT_EQ(SettingOf(file, "DecodeCentering", "Bottom"), "Bottom=240");
  EXPECT_EQ(SettingOf(file, "DecodeCentering", "Left"), "Left=230");
  EXPECT_EQ(SettingOf(file, "DecodeCentering", "Right"), "Right=410");
  EXPECT_EQ(SettingOf(file, "LEDIntensity", "Aimer"), "Aimer=90");
  EXPECT_EQ(SettingOf(file, "LEDIntensity", "Illumination"), "Illumination=40");
  EXPECT_EQ(SettingOf(file, "Scan Mode", "Scan Mode"), "Scan Mode=5");
  EXPECT_EQ(SettingOf(file, "Multi Step", "Read Mode"), "Read Mode=2");
  EXPECT_EQ(SettingOf(file, "Multi Step", "Read Times"), "Read Times=3");
  EXPECT_EQ(SettingOf(file, "Multi Step", "Separator"), "Separator=47");
  EXPECT_EQ(SettingOf(file, "Indicator", "LED"), "LED=0");
  EXPECT_EQ(SettingOf(file, "Indicator", "Buzzer"), "Buzzer=0");
  EXPECT_EQ(SettingOf(file, "KXRead", "Timeout"), "Timeout=3250");
  EXPECT_EQ(SettingOf(file, "KXRead", "Add Suffix"), "Add Suffix=13");
  EXPECT_EQ(SettingOf(file, "System", "Trigger Start Up"), "Trigger Start Up=1");
  // Both trigger keys wake the terminal; the other sources stay.
  EXPECT_EQ(WakeMask(), kLeftTrigger | kRightTrigger | kIoBox);

  EXPECT_EQ(LibraryLine("load"), "load 0");
  EXPECT_EQ(LibraryLine("OcrFont"), "OcrFont 2 2");
  EXPECT_EQ(LibraryLine("OcrTemplate"), "OcrTemplate acdeghlr");
  EXPECT_EQ(LibraryLine("OcrCheckSum"), "OcrCheckSum 0123456789");
  EXPECT_EQ(LibraryLine("PrintWeight"), "PrintWeight 5");
  // The order is enable, top, bottom, left, right.
  EXPECT_EQ(LibraryLine("Centering"), "Centering 1 239 240 230 410");
  EXPECT_EQ(LibraryLine("Intensity"), "Intensity 90 40");
  EXPECT_EQ(LibraryLine("ScanMode"), "ScanMode 5");
  // Mode, count and separator code, as saved in the Multi Step section.
  EXPECT_EQ(LibraryLine("DecodeMode"), "DecodeMode 2 3 47");
  EXPECT_EQ(LibraryLine("Indicator"), "Indicator 0 0");

  kxset = Start();
  Page("OCR");
  EXPECT_EQ(Selected(1801), "OCR B");
  EXPECT_EQ(Selected(1800), "右から左");
  EXPECT_EQ(TextOf(1802), "acdeghlr");
  Page("デコード");
  EXPECT_EQ(Position(1301), 5);
  EXPECT_TRUE(IsChecked(1302));
  EXPECT_EQ(Position(1313), 410);
  Page("露光・照明");
  EXPECT_EQ(Selected(1357), "ユーザ指定");
  EXPECT_EQ(Position(1355), 90);
  EXPECT_EQ(Position(1356), 40);
  Page("連続読み");
  EXPECT_TRUE(IsChecked(1403));
  EXPECT_EQ(Position(1406), 3);
  EXPECT_EQ(Selected(1408), "/");
  Page("システム");
  EXPECT_EQ(Position(1701), 3250);
  EXPECT_EQ(Selected(1709), "<CR>");
  EXPECT_FALSE(IsChecked(1703));
  EXPECT_TRUE(IsChecked(1706));
  EXPECT_EQ(Cancel(), 0);
}

// Fields are first given values that differ from the preset, so that No can be told from Yes:
// after No they must all still be there, after Yes none may remain.
TEST_F(KXSetSheet, TheIsbnButtonAsksBeforeItSetsUpOcr) {
  // The doubled backslash makes a backslash and an n, not a line break: the expected text has its
  // line breaks spelled out.
  const std::string question = "OCRをISBN読み取り用に\\n設定します。\\nよろしいですか？";
  kxset = Start();
  Page("OCR");
  Choose(1800, "下から上");
  Enter(1802, "dd");
  Tap(1806);
  Enter(1802, "0123");
  // No: nothing changes.
  Tap(1819);
  ASSERT_TRUE(AnswerMessage(question, "No"));
  // The controls are read only once the question has gone, so that the checks see the sheet after
  // the answer was handled.
  EXPECT_TRUE(WaitUntil([&] { return Must("screen").find(" message-box") == std::string::npos; }, "the question is gone"));
  EXPECT_TRUE(IsChecked(1806));
  EXPECT_EQ(TextOf(1802), "0123");
  EXPECT_EQ(Selected(1801), "OCR 無効");
  EXPECT_EQ(Selected(1800), "下から上");
  // Yes: the preset replaces every field, the template shown.
  Tap(1819);
  ASSERT_TRUE(AnswerMessage(question, "Yes"));
  // Waits for the template because the preset is filled in after the answer; the checks below rely
  // on it being there.
  EXPECT_TRUE(WaitUntil([&] { return TextOf(1802) == "ISBNggggggggggggc"; }, "the template is shown"));
  EXPECT_TRUE(IsChecked(1803));
  // The check sum was the field shown before. The preset goes back to the template, and with that
  // the mod 10 button closes again.
  EXPECT_FALSE(IsChecked(1806));
  EXPECT_FALSE(IsEnabled(1817));
  EXPECT_EQ(Selected(1801), "OCR B");
  EXPECT_EQ(Selected(1800), "左から右");
  ASSERT_EQ(Ok(), 0);
  const std::string file = ReadSettings();
  EXPECT_EQ(SettingOf(file, "OCR", "Font"), "Font=2");
  EXPECT_EQ(SettingOf(file, "OCR", "Direction"), "Direction=0");
  EXPECT_EQ(SettingOf(file, "OCR", "Template"), "Template=ISBNggggggggggggc");
  EXPECT_EQ(SettingOf(file, "OCR", "GroupG"), "GroupG=0123456789-");
  EXPECT_EQ(SettingOf(file, "OCR", "GroupH"), "GroupH=\\P");
  EXPECT_EQ(SettingOf(file, "OCR", "CheckSum"), "CheckSum=0123456789X");
}

// Changes a symbology, the wake-up box and the read time, then checks that neither the file nor
// the wake mask has moved.
TEST_F(KXSetSheet, CancelChangesNothing) {
  const std::string settings =
      "[Code39]\r\nEnable=1\r\nMin=2\r\nMax=40\r\n\r\n[KXRead]\r\nTimeout=5000\r\nAdd Suffix=9\r\n\r\n";
  WriteSettings(settings);
  // The left trigger without the right one: the sheet shows the setting on.
  SetWakeMask(kLeftTrigger | kIoBox);
  kxset = Start();
  Tap(1400);
  Page("システム");
  EXPECT_TRUE(IsChecked(1706));
  EXPECT_EQ(Position(1701), 5000);
  EXPECT_EQ(Selected(1709), "<HT>");
  Tap(1706);
  StepUp(1701);
  EXPECT_EQ(Cancel(), 0);
  EXPECT_EQ(ReadSettings(), settings);
  // Cancel must not even tidy the mask: the box showed on with just the left key set, and writing
  // that state back would have added the right key's bit.
  EXPECT_EQ(WakeMask(), kLeftTrigger | kIoBox);
  EXPECT_EQ(SettingsFolder(), std::vector<std::string>{"KXSet.ini"});
}

// The first save may rewrite the file in the library's own form. From then on a save without a
// change must give the same text, byte for byte.
TEST_F(KXSetSheet, ApplyingAgainOnlyKeepsTheSettings) {
  // OK without a change: the file comes out as the library saves what it
  // loaded, the programs' sections as they were.
  WriteSettings("[Code39]\r\nEnable=0\r\nMin=2\r\nMax=40\r\n\r\n[KXRead]\r\nTimeout=5000\r\nAdd Suffix=9\r\n"
                "ExposureMode=1\r\n\r\n");
  kxset = Start();
  ASSERT_EQ(Ok(), 0);
  const std::string first = ReadSettings();
  EXPECT_EQ(first.rfind("[Code39]\r\nEnable=0\r\nMin=2\r\nMax=40\r\n", 0), 0u) << first;
  // The default is 2, so a 1 here shows that the value came from the file and was not filled in
  // anew.
  EXPECT_EQ(SettingOf(first, "KXRead", "ExposureMode"), "ExposureMode=1") << "kept as read";
  EXPECT_EQ(SettingOf(first, "KXRead", "Add Suffix"), "Add Suffix=9");
  kxset = Start();
  ASSERT_EQ(Ok(), 0);
  EXPECT_EQ(ReadSettings(), first);
}

TEST_F(KXSetSheet, ASecondStartBringsTheSheetForwardAndSavesNothing) {
  WriteSettings("[KXRead]\r\nTimeout=5000\r\n\r\n");
  kxset = Start();
  Page("システム");
  // Read rather than assumed, so that the later check compares with the opposite of whatever the
  // box showed.
  const bool trigger_start_up = IsChecked(1706);
  Tap(1706);
  // This unsaved change marks the first sheet: if it is still there at the end, the second start
  // neither replaced nor reloaded that sheet.
  ASSERT_TRUE(WaitUntil([&] { return IsChecked(1706) != trigger_start_up; }, "the box changes"));
  // Another program in front, then KXSet started again.
  auto notepad = std::make_unique<ce::test::RunningTool>(std::vector<std::string>{"termsim", "run", dir, "notepad"});
  ASSERT_EQ(Tool("wait", {"Notepad", "20000"}).status, 0);
  // Without this wait the sheet might still be in front from before, and the check below would
  // pass though the second start had done nothing.
  ASSERT_TRUE(WaitUntil([&] { return InFront("\"Notepad\" class Notepad"); }, "the editor is in front"));
  auto second = Start(false);
  const auto second_end = second->Wait(std::chrono::seconds(60));
  EXPECT_EQ(second_end.code, 0u) << second_end;
  EXPECT_TRUE(WaitUntil([&] { return InFront("\"KXSet\" class Dialog"); }, "the first sheet is in front again"))
      << Must("screen");
  EXPECT_EQ(Count(Must("screen"), "\"KXSet\" class Dialog"), 1);
  // Neither start may have saved: the file lacks the tapped box and the sections a save would add.
  EXPECT_EQ(ReadSettings(), "[KXRead]\r\nTimeout=5000\r\n\r\n");
  EXPECT_EQ(Selected(0x3020), "システム") << "the first sheet goes on as it was";
  EXPECT_EQ(IsChecked(1706), !trigger_start_up);
  EXPECT_EQ(Cancel(), 0);
}

// Three starts race with no wait between them, so none can count on a finished sheet being there.
// Exactly one may stay, whichever it is.
TEST_F(KXSetSheet, StartsAtTheSameMomentShowOneSheet) {
  std::vector<std::unique_ptr<ce::test::RunningTool>> starts;
  for (int i = 0; i < 3; ++i) starts.push_back(Start(false));
  WaitForSheet();
  // Two of them find the first one's sheet and end.
  ASSERT_TRUE(WaitUntil([&] {
    int running = 0;
    for (auto& s : starts) running += s->Running() ? 1 : 0;
    return running == 1;
  }, "all but one have ended"));
  EXPECT_EQ(Count(Must("screen"), "\"KXSet\" class Dialog"), 1);
  // Hands the one still running to the fixture, so that Cancel works on it. Its place in the list
  // is null from then on.
  for (auto& s : starts)
    if (s->Running()) kxset = std::move(s);
  EXPECT_EQ(Cancel(), 0);
  for (auto& s : starts) {
    // Skips the place emptied by the move; the other two must have ended with exit code 0.
    if (s) {
      EXPECT_EQ(s->Wait().code, 0u);
    }
  }
}

}  // namespace
}  // namespace kxset_e2e
