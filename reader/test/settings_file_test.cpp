// The settings file through the library in a running terminal: a golden text
// after a known state, save -> load -> save giving the same bytes, a
// hand-written file, refused values, and saves that cannot read a setting
// leaving the old file whole.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "ce/file.h"
#include "ce/text.h"
#include "intensity_share.h"
#include "kxdecodece.h"
#include "running_reader.h"
#include "symbology_id.h"

namespace kx::testing {
namespace {

constexpr char16_t kPath[] = u"\\FlashDisk\\ORVIK\\KXSet.ini";

std::string ReadHost(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The kit's exposure record as the process found it (nothing here changes it
// before the first fixture reads it).
const ExposureSettings& KitInitialExposure() {
  static const ExposureSettings initial = [] {
    ExposureSettings e{};
    KXGetExposureSettings(&e);
    return e;
  }();
  return initial;
}

class ReaderSettingsFile : public RunningReaderTest {
 protected:
  void SetUp() override {
    KitInitialExposure();
    RunningReaderTest::SetUp();
    ASSERT_EQ(KX_SUCCESS, KXConnect());
    RestoreDefaults();
  }
  void TearDown() override {
    RestoreDefaults();
    RunningReaderTest::TearDown();
  }
  // Everything the settings file holds, back to the kit's and the library's
  // defaults (the kit keeps its settings for the whole process).
  static void RestoreDefaults() {
    int all[KX_MASK_ELEMENTS] = {};
    for (int i = 0; i < SYMBOLOGY_COUNT; ++i) all[i] = 1;
    KXDefaultSymbology(all);
    KXSetExposureSettings(&KitInitialExposure());
    uint16_t weight = 0;
    KXGetPrintWeight(0, &weight);
    KXSetPrintWeight(weight);
    uint32_t enable = 0;
    CenteringWindow window{};
    KXGetDecodeCenteringWindow(0, &enable, &window);
    KXSetDecodeCenteringWindow(enable, &window);
    KXSetDecodeMode(0, 1, 0);
    KXSetIndicator(1, 1);
    KXSetSearchTimeLimit(600);
    KXSetDecodeAttemptLimit(700);
    KXSetLEDIntensity(100, 100);
    KXSetScanMode(0);
  }
  std::string Saved() { return ReadHost(term.Files() / "FlashDisk" / "ORVIK" / "KXSet.ini"); }
  void WriteFile(const std::string& text) {
    std::filesystem::create_directories(term.Files() / "FlashDisk" / "ORVIK");
    std::ofstream(term.Files() / "FlashDisk" / "ORVIK" / "KXSet.ini", std::ios::binary) << text;
  }
};

// A state away from every default, reached through the library's functions.
void ChangeEverything() {
  int some[KX_MASK_ELEMENTS] = {};
  some[SYM_CODE11] = some[SYM_POSTNET] = some[SYM_TLCODE39] = 1;
  KXEnableSymbology(some);
  int off[KX_MASK_ELEMENTS] = {};
  off[SYM_QR] = off[SYM_UPCE0] = 1;
  KXDisableSymbology(off);
  ASSERT_EQ(KX_SUCCESS, KXSetupCode39(1, 1, 1, 1, 0, 3, 20));
  ASSERT_EQ(KX_SUCCESS, KXSetupQR(5, 900));
  ASSERT_EQ(KX_SUCCESS, KXSetupUPCA(0, 0, 1, 1, 1, 1));
  ASSERT_EQ(KX_SUCCESS, KXSetupMesa(1, 0, 1, 0, 1, 0));
  // OCR at its full lengths, with double-byte characters.
  std::u16string templ(500, u'd');
  templ += u"アイウエオカキクケコサ";  // 511 characters
  std::u16string group(58, u'9');
  group += u"漢";  // 59 characters
  ASSERT_EQ(KX_SUCCESS, KXSetupOCR(2, templ.c_str(), group.c_str(), u"ＡＢ", u"0123456789X", 3));
  ASSERT_EQ(KX_SUCCESS, KXSetPrintWeight(7));
  const CenteringWindow window{10, 20, 630, 470};
  ASSERT_EQ(KX_SUCCESS, KXSetDecodeCenteringWindow(1, &window));
  ExposureSettings exposure{};
  ASSERT_EQ(KX_SUCCESS, KXGetExposureSettings(&exposure));
  exposure.values[KX_TARGET_WHITE] += 5;
  exposure.values[KX_NUM_UPDATES] += 1;
  ASSERT_EQ(KX_SUCCESS, KXSetExposureSettings(&exposure));
  ASSERT_EQ(KX_SUCCESS, KXSetScanMode(3));
  ASSERT_EQ(KX_SUCCESS, KXSetLEDIntensity(40, 80));
  ASSERT_EQ(KX_SUCCESS, KXSetDecodeMode(2, 3, u','));
  ASSERT_EQ(KX_SUCCESS, KXSetIndicator(0, 1));
  ASSERT_EQ(KX_SUCCESS, KXSetSearchTimeLimit(1200));
  ASSERT_EQ(KX_SUCCESS, KXSetDecodeAttemptLimit(1500));
}

TEST_F(ReaderSettingsFile, GoldenTextAfterConnectAndAKnownState) {
  ASSERT_EQ(KX_SUCCESS, KXSetDecodeMode(2, 3, u','));
  ASSERT_EQ(KX_SUCCESS, KXSetIndicator(0, 1));
  ASSERT_EQ(KX_SUCCESS, KXSetupOCR(1, u"ISBN_JPN", nullptr, nullptr, nullptr, 0));
  ASSERT_EQ(KX_SUCCESS, KXSaveConfigFile(kPath));  // the folder is made
  const std::string golden = ReadHost(std::filesystem::path(ORVIK_READER_TEST_DATA) / "kxset_known_state.ini");
  const std::string saved = Saved();
  if (saved != golden) std::ofstream(std::filesystem::temp_directory_path() / "kxset_actual.ini", std::ios::binary) << saved;
  EXPECT_EQ(golden, saved);
}

TEST_F(ReaderSettingsFile, SaveLoadSaveGivesTheSameBytes) {
  ASSERT_EQ(KX_SUCCESS, KXSaveConfigFile(kPath));
  const std::string defaults = Saved();
  ChangeEverything();
  ASSERT_EQ(KX_SUCCESS, KXSaveConfigFile(kPath));
  const std::string changed = Saved();
  EXPECT_NE(defaults, changed);
  EXPECT_NE(std::string::npos, changed.find("Separator=44\r\n"));
  EXPECT_NE(std::string::npos, changed.find("[Scan Mode]\r\nScan Mode=5\r\n"));  // illumination by hand after mode 3
  ASSERT_EQ(KX_SUCCESS, KXSaveConfigFile(u"\\FlashDisk\\ORVIK\\Changed.ini"));
  RestoreDefaults();
  ASSERT_EQ(KX_SUCCESS, KXSaveConfigFile(kPath));
  EXPECT_EQ(defaults, Saved());
  ASSERT_EQ(KX_SUCCESS, KXLoadConfigFile(u"\\FlashDisk\\ORVIK\\Changed.ini"));
  ASSERT_EQ(KX_SUCCESS, KXSaveConfigFile(kPath));
  EXPECT_EQ(changed, Saved());
  // The OCR texts came back whole.
  uint32_t font = 0, direction = 0;
  char16_t templ[KX_OCR_TEMPLATE_CHARS], g[KX_OCR_GROUP_CHARS], h[KX_OCR_GROUP_CHARS], c[KX_OCR_GROUP_CHARS];
  ASSERT_EQ(KX_SUCCESS, KXGetSetupOCR(1, &font, templ, g, h, c, &direction));
  EXPECT_EQ(511u, std::u16string(templ).size());
  EXPECT_EQ(u"アイウエオカキクケコサ", std::u16string(templ).substr(500));
  EXPECT_EQ(std::u16string(58, u'9') + u"漢", std::u16string(g));
  EXPECT_EQ(u"ＡＢ", std::u16string(h));
}

TEST_F(ReaderSettingsFile, HandWrittenFileWithAliasesCommentsDuplicatesAndNoFinalLineEnd) {
  WriteFile(
      "; written by hand\r\n"
      "[QR]\r\nEnable=1\r\nMin=2\r\nMax=100\r\n\r\n"
      "[KXRead]\r\nSuffix=13\r\n\r\n"
      "[Austlaria Post]\r\nEnable=1\r\n"
      "[UPCA]\r\nEnable=1\r\nSepalate Addon=1\r\nRequest Addon=1\r\n"
      "[QR Code]\r\nMax=200\r\n"
      "[LEDIntensity]\r\nAimer=20\r\nIllumination=60\r\n"
      "[Multi Step]\r\nRead Mode=1\r\nRead Times=4\r\nSeparator= 44\r\n"
      "[Decode Time]\r\nSearchTimeLimit=800\r\nDecodeTimeLimit=900");
  // The last line had no line end, so "Decode Time" went with a missing
  // DecodeTimeLimit, which counts as 0 and which the kit refuses: 15, after
  // every section was applied.
  EXPECT_EQ(KX_BAD_PARAMETER, KXLoadConfigFile(kPath));
  uint32_t enable = 0;
  uint16_t min = 0, max = 0;
  ASSERT_EQ(KX_SUCCESS, KXGetSetupQR(1, &enable, &min, &max));
  EXPECT_EQ(1u, enable);
  EXPECT_EQ(2, min);
  EXPECT_EQ(200, max);  // the second occurrence's key won, the first's others stayed
  ASSERT_EQ(KX_SUCCESS, KXGetSetupAusPost(1, &enable));
  EXPECT_EQ(1u, enable);
  uint32_t check = 9, request = 0, separate = 0, add2 = 9, add5 = 9, system = 9;
  ASSERT_EQ(KX_SUCCESS, KXGetSetupUPCA(1, &enable, &check, &request, &separate, &add2, &add5, &system));
  EXPECT_EQ(1u, separate);
  EXPECT_EQ(1u, request);
  EXPECT_EQ(0u, check);  // keys missing from a present section count as 0
  uint16_t aimer = 0, illumination = 0;
  ASSERT_EQ(KX_SUCCESS, KXGetLEDIntensity(&aimer, &illumination));
  EXPECT_EQ(20, aimer);
  EXPECT_EQ(60, illumination);  // no Scan Mode section: what was read stays
  uint16_t mode = 0, times = 0, separator = 0;
  ASSERT_EQ(KX_SUCCESS, KXGetDecodeMode(&mode, &times, &separator));
  EXPECT_EQ(1, mode);
  EXPECT_EQ(4, times);
  EXPECT_EQ(0, separator);  // multi-step reading keeps no separator
  uint16_t limit = 0;
  ASSERT_EQ(KX_SUCCESS, KXGetSearchTimeLimit(&limit));
  EXPECT_EQ(800, limit);
  ASSERT_EQ(KX_SUCCESS, KXGetDecodeAttemptLimit(&limit));
  EXPECT_EQ(700, limit);  // not taken from the file
}

TEST_F(ReaderSettingsFile, ValuesThatDoNotFitAreRefusedForTheirSectionOnly) {
  uint32_t enable = 0, s = 0, f = 0, a = 0, r = 0, o = 0;
  uint16_t min = 0, max = 0;
  ASSERT_EQ(KX_SUCCESS, KXGetSetupCode39(1, &enable, &min, &max, &s, &f, &a, &r, &o));
  const uint16_t code39_max = max;
  WriteFile(
      "[Code39]\r\nEnable=1\r\nMin=1\r\nMax=65537\r\n"       // would be 1 if cut to 16 bits
      "[Aztec]\r\nEnable=1\r\nMin=-1\r\nMax=10\r\n"
      "[PrintWeight]\r\nPrintWeight=99999999999\r\n"
      "[Indicator]\r\nLED=0\r\nBuzzer=0\r\n"
      "[Scan Mode]\r\nScan Mode=2\r\n\r\n");
  // Aztec (0) is reported before Code39 (5) although Code39 is applied first.
  EXPECT_EQ(KX_BAD_PARAMETER, KXLoadConfigFile(kPath));
  ASSERT_EQ(KX_SUCCESS, KXGetSetupCode39(1, &enable, &min, &max, &s, &f, &a, &r, &o));
  EXPECT_EQ(code39_max, max);
  uint16_t led = 1, buzzer = 1;
  KXGetIndicator(&led, &buzzer);
  EXPECT_EQ(0, led);  // the other sections were applied
  uint32_t mode = 0;
  ASSERT_EQ(KX_SUCCESS, KXGetScanMode(&mode));
  EXPECT_EQ(2u, mode);
}

TEST_F(ReaderSettingsFile, SaveThatCannotReadASettingLeavesTheOldFileWhole) {
  ASSERT_EQ(KX_SUCCESS, KXSaveConfigFile(kPath));
  const std::string before = Saved();
  ChangeEverything();
  // Without the shared block the intensities cannot be read: 9, and nothing
  // of the new state reaches the file.
  KXDisconnect();
  EXPECT_EQ(KX_NO_MEMORY, KXSaveConfigFile(kPath));
  EXPECT_EQ(before, Saved());
  EXPECT_FALSE(std::filesystem::exists(term.Files() / "FlashDisk" / "ORVIK" / "KXSet.ini.tmp"));
  // Nor does a save in a folder that does not exist yet make anything.
  EXPECT_EQ(KX_NO_MEMORY, KXSaveConfigFile(u"\\FlashDisk\\New\\KXSet.ini"));
  EXPECT_FALSE(std::filesystem::exists(term.Files() / "FlashDisk" / "New"));
}

TEST_F(ReaderSettingsFile, PathsAndFilesThatAreRefused) {
  const std::u16string p255 = u"\\" + std::u16string(254, u'k');
  const std::u16string p256 = p255 + u"k";
  EXPECT_EQ(KX_BAD_PARAMETER, KXSaveConfigFile(u""));
  EXPECT_EQ(KX_BAD_PARAMETER, KXSaveConfigFile(p256.c_str()));
  EXPECT_EQ(KX_BAD_PARAMETER, KXLoadConfigFile(u""));
  EXPECT_EQ(KX_BAD_PARAMETER, KXLoadConfigFile(p256.c_str()));
  EXPECT_EQ(KX_BAD_PARAMETER, KXSaveConfigFile(nullptr));
  EXPECT_EQ(KX_FILE_ERROR, KXLoadConfigFile(u"\\FlashDisk\\Missing.ini"));
  EXPECT_EQ(KX_FILE_ERROR, KXSaveConfigFile(u"\\bad|name.ini"));
  // 255 characters are taken (the name part itself too long for the host is
  // still a file error, not a refusal of the length).
  EXPECT_NE(KX_BAD_PARAMETER, KXSaveConfigFile(p255.c_str()));
}

}  // namespace
}  // namespace kx::testing
