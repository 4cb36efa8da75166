// The ListFile: what each line sends, how lines end, and how the reading
// ends (a list that cannot be opened, a line too long, an entry that stops it).
#include "kirp/list_file.h"

#include <gtest/gtest.h>

#include "kirp/scratch_terminal.h"
#include "kirp/test_files.h"

namespace kirp {
namespace {

// Each row pairs a line with its entry, or with nullopt when the line sends nothing. The rows show
// that the option may stand between names, that option letters other than O change nothing in the
// entry, and that a leading quote turns //not a comment into a name.
TEST(ListLineTest, EachLineSendsItsSourceUnderItsDestinationOrNothing) {
  struct Row {
    std::string line;
    std::optional<ListEntry> entry;
  };
  const std::vector<Row> rows = {
      {"/SO \\A\\x.txt \\A\\x.txt", ListEntry{"\\A\\x.txt", "\\A\\x.txt", true}},
      {"/S \\A\\x.txt \\B\\y.txt", ListEntry{"\\A\\x.txt", "\\B\\y.txt", false}},
      {"/so \\a \\b", ListEntry{"\\a", "\\b", true}},
      {"/SRO \\a \\b", ListEntry{"\\a", "\\b", true}},
      {"/SR \\a \\b", ListEntry{"\\a", "\\b", false}},
      {"/S \\first \\between \\last", ListEntry{"\\first", "\\last", false}},
      {"/S \\only", ListEntry{"\\only", "\\only", false}},
      {"/SO \\a \\b // a comment \\c", ListEntry{"\\a", "\\b", true}},
      {"/SO \"\\My Documents\\a b.txt\" \"\\My Documents\\a b.txt\"",
       ListEntry{"\\My Documents\\a b.txt", "\\My Documents\\a b.txt", true}},
      {"  /S \\a  \\b  ", ListEntry{"\\a", "\\b", false}},
      {"\\a /S \\b", ListEntry{"\\a", "\\b", false}},
      {"/S \"//not a comment\" \\b", ListEntry{"//not a comment", "\\b", false}},
      {"/S", ListEntry{"", "", false}},
      {"/R \\a \\b", std::nullopt},
      {"\\a \\b", std::nullopt},
      {"// /S \\a \\b", std::nullopt},
      {"/", std::nullopt},
  };
  for (const Row& row : rows) {
    const auto entry = ParseListLine(row.line);
    // Stops the test on a mismatch, because the comparisons below would otherwise read through an
    // empty optional.
    ASSERT_EQ(entry.has_value(), row.entry.has_value()) << row.line;
    if (entry) {
      EXPECT_EQ(entry->source, row.entry->source) << row.line;
      EXPECT_EQ(entry->destination, row.entry->destination) << row.line;
      EXPECT_EQ(entry->overwrite, row.entry->overwrite) << row.line;
    }
  }
}

// Writes a text as a list file on a scratch terminal and reads it back with a sender that notes
// each source. The status is a member so that a test can look at it after Read has returned.
class ListFileTest : public ::testing::Test {
 protected:
  // The sources of the entries that `content` sends, and the reading's result.
  std::vector<std::string> Read(std::string_view content, int* result = nullptr, int stop_at = -1) {
    EXPECT_TRUE(WriteTestFile("\\Temp\\list.txt", content));
    std::vector<std::string> sources;
    // Read may run several times in a test, so what an earlier reading recorded is cleared first.
    status_.Clear();
    const int r = ReadListFile(
        "\\Temp\\list.txt",
        [&](const ListEntry& e) {
          sources.push_back(e.source);
          // The entry numbered stop_at gives 40. The default of -1 never equals a count, so then
          // each entry succeeds.
          return static_cast<int>(sources.size()) == stop_at ? 40 : 0;
        },
        status_);
    if (result) *result = r;
    return sources;
  }
  ScratchTerminal terminal_;
  EndStatus status_;
};

TEST_F(ListFileTest, LinesEndAtCrOrLfAndTheLastNeedsNoEnd) {
  const std::vector<std::string> three = {"\\a", "\\b", "\\c"};
  EXPECT_EQ(Read("/S \\a \\a\r\n/S \\b \\b\r\n/S \\c \\c\r\n"), three);
  EXPECT_EQ(Read("/S \\a \\a\n/S \\b \\b\n/S \\c \\c"), three);
  // The run of CR, CR, LF, LF makes empty lines, which send nothing.
  EXPECT_EQ(Read("/S \\a \\a\r/S \\b \\b\r\r\n\n/S \\c \\c"), three);
  EXPECT_EQ(Read("/S\t\\a\t\\a\n\t/S \\b\t \\b\n/S \\c \\c\t"), three) << "a TAB is a blank";
  // The comment line and the /RO line give no entry, which leaves the quoted name with its blank.
  EXPECT_EQ(Read("// the backup tool's script\r\n/SO \"\\x y\" \"\\x y\" // sent\r\n/RO \\n \\n\r\n"),
            (std::vector<std::string>{"\\x y"}));
  EXPECT_TRUE(Read("").empty());
}

TEST_F(ListFileTest, ALineOf2048BytesFailsTheReadingThere) {
  // The 4 bytes in front and the 3 behind leave 2040 letters, for a line of 2047 bytes, the
  // longest that is taken.
  const std::string fits = "/S \\" + std::string(2047 - 4 - 3, 'a') + " \\b";
  ASSERT_EQ(fits.size(), 2047u);
  // Starts at 1, so the 0 expected below has to come from the reading.
  int result = 1;
  EXPECT_EQ(Read("/S \\first \\first\n" + fits + "\n/S \\last \\last", &result).size(), 3u);
  EXPECT_EQ(result, 0);

  // One byte more makes 2048. The entry before this line has already been sent, while neither this
  // line nor the one behind it is.
  const std::string too_long = fits + "b";
  EXPECT_EQ(Read("/S \\first \\first\n" + too_long + "\n/S \\last \\last", &result),
            (std::vector<std::string>{"\\first"}));
  EXPECT_EQ(result, -1);
  EXPECT_EQ(status_.cls, EsFile) << "a file error";
}

TEST_F(ListFileTest, AnEntryThatFailsEndsTheReadingWithItsResult) {
  int result = 0;
  // The second entry stops the reading: it is noted itself, \c is not sent, and the sender's 40
  // comes back unchanged instead of becoming -1.
  EXPECT_EQ(Read("/S \\a \\a\n/S \\b \\b\n/S \\c \\c\n", &result, 2), (std::vector<std::string>{"\\a", "\\b"}));
  EXPECT_EQ(result, 40);
}

TEST_F(ListFileTest, AListThatCannotBeOpenedIsAFileError) {
  // The name is well formed but no such file exists, which gives a different status class from the
  // empty name below.
  EXPECT_EQ(ReadListFile("\\Temp\\none.txt", [](const ListEntry&) { return 0; }, status_), -1);
  EXPECT_EQ(status_.Value(), 0x0202);
  EXPECT_EQ(ReadListFile("", [](const ListEntry&) { return 0; }, status_), -1);
  EXPECT_EQ(status_.cls, EsFileHigh) << "no name at all: not a name of the tree";
}

}  // namespace
}  // namespace kirp
