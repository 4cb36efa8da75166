// The reader programs' sections in a terminal's settings file: the text they
// are written as, what a file gives when read (hand-written files, files of
// the library alone, missing keys and sections), and a save read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "ce/testing/temp_terminal.h"
#include "readerapps/reader_program_settings.h"

namespace readerapps {
namespace {

// What a default ReaderProgramSettings must give byte for byte: CRLF line ends and an empty line
// after each section, the last one included.
constexpr char kDefaultSections[] =
    "[KXRead]\r\nTimeout=3000\r\nAdd Suffix=0\r\nExposureMode=2\r\n\r\n[System]\r\nTrigger Start Up=0\r\n\r\n";

// Each test gets a terminal of its own. The helpers reach the file through the host folder
// term.Files(), while the code under test opens the same file by its terminal path \KXSet.ini.
class ReaderSections : public ::testing::Test {
 protected:
  ce::test::TempTerminal term;

  void PutFile(const std::string& text) const {
    // Binary mode keeps the bytes as given, so the CRLF pairs in the tests are what the parser
    // sees.
    std::ofstream(term.Files() / "KXSet.ini", std::ios::binary) << text;
  }
  std::string FileText() const {
    std::ifstream in(term.Files() / "KXSet.ini", std::ios::binary);
    // Stream-buffer iterators skip no white space. A missing file also gives an empty string, so
    // tests for absence ask the file system instead.
    return {std::istreambuf_iterator<char>(in), {}};
  }
};

TEST_F(ReaderSections, AreAppendedBehindTheLibrarysSections) {
  const std::string library = "[Code39]\r\nEnable=1\r\n\r\n[Decode Time]\r\nSearchTimeLimit=600\r\n\r\n";
  PutFile(library);
  ASSERT_EQ(kSettingsOk, WriteReaderSections(u"\\KXSet.ini", ReaderProgramSettings{}));
  EXPECT_EQ(library + kDefaultSections, FileText());
  // The temporary file beside the settings file must be gone once the save has succeeded.
  EXPECT_FALSE(std::filesystem::exists(term.Files() / "KXSet.ini.tmp"));
}

TEST_F(ReaderSections, AddSuffixIsWrittenAsAnUnsigned16BitNumberTheOthersSigned) {
  PutFile("");
  // The initializer's order is timeout, add_suffix, trigger_start_up, exposure_mode, which is not
  // the file's order: the 1 lands in Trigger Start Up and 0x80000000 in ExposureMode, written as
  // -2147483648.
  ASSERT_EQ(kSettingsOk, WriteReaderSections(u"\\KXSet.ini", {0xFFFFFFFFu, 0xFFFFFFFFu, 1, 0x80000000u}));
  EXPECT_EQ(
      "[KXRead]\r\nTimeout=-1\r\nAdd Suffix=65535\r\nExposureMode=-2147483648\r\n\r\n[System]\r\nTrigger Start "
      "Up=1\r\n\r\n",
      FileText());
}

TEST_F(ReaderSections, AreNotWrittenWithoutAFileOfTheLibrarys) {
  EXPECT_EQ(kSettingsFileError, WriteReaderSections(u"\\KXSet.ini", ReaderProgramSettings{}));
  EXPECT_FALSE(std::filesystem::exists(term.Files() / "KXSet.ini"));
  // Here the folder is missing too, and the result is the same.
  EXPECT_EQ(kSettingsFileError, WriteReaderSections(u"\\None\\KXSet.ini", ReaderProgramSettings{}));
}

TEST_F(ReaderSections, ASaveReadsBackAsSaved) {
  PutFile("[Multi Step]\r\nRead Mode=1\r\nRead Times=3\r\nSeparator=0\r\n\r\n");
  // All four values differ from their defaults (3000, 0, 0, 2), so a key lost on the way would
  // show. The suffix 13 fits in 16 bits and so survives the save.
  const ReaderProgramSettings saved{750, 13, 1, 5};
  ASSERT_EQ(kSettingsOk, WriteReaderSections(u"\\KXSet.ini", saved));
  ReaderProgramSettings read;
  EXPECT_EQ(kSettingsOk, ReadReaderSections(u"\\KXSet.ini", &read));
  EXPECT_EQ(saved, read);
}

// The cases pin down how strict the parser is. A blank before the equals sign makes the key
// unknown, while one after it is skipped: "Timeout= -250ms" gives -250, held as 4294967046.
// Section names must match in case, a last line without its line end does not count, and of two
// [KXRead] sections the first is used.
TEST_F(ReaderSections, ReadFromFiles) {
  struct Case {
    const char* what;
    const char* file;
    ReaderProgramSettings expected;
  } cases[] = {
      {"the library's sections alone", "[Code39]\r\nEnable=1\r\n\r\n", {}},
      {"both sections", "[KXRead]\r\nTimeout=500\r\nAdd Suffix=13\r\nExposureMode=1\r\n[System]\r\nTrigger Start Up=1\r\n",
       {500, 13, 1, 1}},
      {"the last line without its line end", "[System]\r\nTrigger Start Up=1", {}},
      {"the older section name", "[Read2D]\r\nTimeout=500\r\n", {500, 0, 0, 2}},
      // A key missing from a section that is there takes its default: a
      // missing Timeout must not make every read fail at once.
      {"a section with one key", "[KXRead]\r\nAdd Suffix=13\r\n", {3000, 13, 0, 2}},
      {"a key set to 0 stays 0", "[KXRead]\r\nTimeout=0\r\n", {0, 0, 0, 2}},
      {"blanks around the equals sign", "[KXRead]\r\nTimeout = 500\r\n", {}},
      {"a section name in another case", "[kxread]\r\nTimeout=500\r\n", {}},
      {"comments, unknown keys, a second occurrence",
       "; [KXRead]\r\n[KXRead]\r\nSuffix=9\r\nTimeout=400\r\n[Other]\r\nTimeout=1\r\n[KXRead]\r\nAdd Suffix=9\r\n",
       {400, 9, 0, 2}},
      {"a value with a sign and trailing text", "[KXRead]\r\nTimeout= -250ms\r\nAdd Suffix=+65\r\n",
       {static_cast<std::uint32_t>(-250), 65, 0, 2}},
  };
  for (const auto& c : cases) {
    PutFile(c.file);
    // Starting values that no case expects in their fields, so a field that ReadReaderSections
    // left untouched would fail the comparison.
    ReaderProgramSettings read{1, 2, 3, 4};
    EXPECT_EQ(kSettingsOk, ReadReaderSections(u"\\KXSet.ini", &read)) << c.what;
    EXPECT_EQ(c.expected, read) << c.what << ": " << read.timeout << " " << read.add_suffix << " "
                                << read.trigger_start_up << " " << read.exposure_mode;
  }
}

TEST_F(ReaderSections, WithoutAReadableFileTheDefaultsAndResult6) {
  std::filesystem::create_directories(term.Files() / "ORVIK");
  // Three ways to have no readable file: a missing one, a folder in its place, and the constant
  // for no path at all.
  for (std::u16string_view path : {std::u16string_view(u"\\KXSet.ini"), std::u16string_view(u"\\ORVIK"), kNoSettingsPath}) {
    ReaderProgramSettings read{1, 2, 3, 4};
    EXPECT_EQ(kSettingsFileError, ReadReaderSections(path, &read));
    EXPECT_EQ(ReaderProgramSettings{}, read);
  }
}

}  // namespace
}  // namespace readerapps
