// Settings of the library and of the kit behind it, which the kit serves
// without a connection: symbology setups through the dispatchers and the
// family functions, OCR, the decode mode, the indicator flags and the texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ce/testing/temp_terminal.h"
#include "create_folders.h"
#include "ce/file.h"
#include "code_id_map.h"
#include "kxdecodece.h"
#include "symbology_dispatch.h"
#include "symbology_id.h"

namespace kx {

// Records compare and print whole (found by argument lookup in kx).
bool operator==(const SymbologySettings& a, const SymbologySettings& b) {
  // The three-iterator std::equal takes its length from a.Option alone; both arrays have the same
  // type and so the same length.
  return a.Enable == b.Enable && a.Min == b.Min && a.Max == b.Max &&
         std::equal(std::begin(a.Option), std::end(a.Option), std::begin(b.Option));
}
std::ostream& operator<<(std::ostream& out, const SymbologySettings& s) {
  out << "enable " << s.Enable << " min " << s.Min << " max " << s.Max << " options";
  for (auto o : s.Option) out << ' ' << o;
  return out;
}

namespace {

// The settings outlive a single call, so each test starts from the defaults and puts them back
// afterwards. The terminal member is constructed before SetUp and destroyed after TearDown, so
// both restores run while it exists.
class ReaderSetup : public ::testing::Test {
 protected:
  void SetUp() override { RestoreDefaults(); }
  void TearDown() override { RestoreDefaults(); }
  static void RestoreDefaults() {
    int all[KX_MASK_ELEMENTS] = {};
    // Only the first SYMBOLOGY_COUNT elements name a symbology; the rest of the mask stays 0.
    for (int i = 0; i < SYMBOLOGY_COUNT; ++i) all[i] = 1;
    // A failed ASSERT leaves only this helper, so the decode mode and the indicator would then not
    // be reset.
    ASSERT_EQ(KXDefaultSymbology(all), KX_SUCCESS);
    KXSetDecodeMode(0, 1, 0);
    KXSetIndicator(1, 1);
  }
  ce::test::TempTerminal term;
};

// How many options each symbology's record carries, and whether it has lengths.
struct Shape {
  int options;
  bool lengths;
  // False where nothing but the enable is expected to come back.
  bool setter;
};
Shape ShapeOf(int id) {
  switch (id) {
    case SYM_AZTEC_MESA: return {6, false, true};
    case SYM_CODABAR: return {3, true, true};
    case SYM_CODE11: return {1, true, true};
    case SYM_CODE39: return {4, true, true};
    case SYM_COMPOSITE: return {1, true, true};
    case SYM_EAN8: case SYM_EAN13: return {5, false, true};
    case SYM_INT25: return {2, true, true};
    case SYM_MAXICODE: return {1, true, true};
    case SYM_POSTNET: case SYM_PLANET: return {1, false, true};
    case SYM_UPCA: return {6, false, true};
    case SYM_UPCE0: case SYM_UPCE1: return {7, false, true};
    case SYM_MSI: return {1, true, true};
    case SYM_AZTEC: case SYM_CODE128: case SYM_CODE49: case SYM_CODE93: case SYM_DATAMATRIX: case SYM_MICROPDF:
    case SYM_PDF417: case SYM_QR: case SYM_RSS: case SYM_IATA: case SYM_CODABLOCK:
      return {0, true, true};
    default: return {0, false, false};  // OCR, ISBT, the posts without options, TLCode39
  }
}

TEST_F(ReaderSetup, EverySymbologysSetupComesBackThroughTheDispatchers) {
  // Each option slot is switched on alone in turn, with lengths of the
  // symbology's own and the enable alternating: an option or a length that
  // lands in another place shows.
  for (int id = 0; id < SYMBOLOGY_COUNT; ++id) {
    const Shape shape = ShapeOf(id);
    // The pass with -1 switches no option on. Four options thus give five passes, -1 to 3.
    for (int on = -1; on < shape.options; ++on) {
      SymbologySettings in{};
      // The 2 keeps the sum positive in the first pass: id 0 gives (0 - 1 + 2) % 2 = 1, and its
      // next pass would give 0.
      in.Enable = static_cast<std::uint32_t>((id + on + 2) % 2);
      if (shape.lengths) {
        // Id 7 without an option gives 4 and 27, with option 0 it gives 5 and 28. Symbologies with
        // lengths have at most four options, so Min stays at 10 or below and Max at 20 or above:
        // the pair is never reversed.
        in.Min = static_cast<std::uint16_t>(2 + id % 5 + (on + 1));
        in.Max = static_cast<std::uint16_t>(20 + id % 20 + (on + 1));
      }
      if (on >= 0) in.Option[on] = 1;
      ASSERT_EQ(SetSymbologySetup(id, &in), KX_SUCCESS) << "id " << id;
      SymbologySettings out{};
      ASSERT_EQ(GetSymbologySetup(id, 1, &out), KX_SUCCESS) << "id " << id;
      SymbologySettings expected = in;
      if (!shape.setter) expected = SymbologySettings{in.Enable, 0, 0, {}};
      EXPECT_EQ(out, expected) << "id " << id << " option " << on;
    }
  }
  SymbologySettings any{};
  // The loop had every id below SYMBOLOGY_COUNT accepted, so 34 lies past the last one and -1
  // before the first.
  EXPECT_EQ(SetSymbologySetup(34, &any), KX_BAD_PARAMETER);
  EXPECT_EQ(GetSymbologySetup(-1, 1, &any), KX_BAD_PARAMETER);
}

TEST_F(ReaderSetup, UpcE0AndE1ShareTheirOptionsButNotTheirEnables) {
  SymbologySettings e0{1, 0, 0, {1, 0, 0, 0, 0, 0, 0}};
  SymbologySettings e1{0, 0, 0, {0, 0, 1, 0, 0, 0, 1}};
  ASSERT_EQ(SetSymbologySetup(SYM_UPCE0, &e0), KX_SUCCESS);
  // The order matters: E1 is set last, so its options replace those E0 has just stored, while E0
  // keeps its own enable.
  ASSERT_EQ(SetSymbologySetup(SYM_UPCE1, &e1), KX_SUCCESS);
  SymbologySettings out{};
  ASSERT_EQ(GetSymbologySetup(SYM_UPCE0, 1, &out), KX_SUCCESS);
  // Slot 0, set through E0, is gone; slots 2 and 6 came from E1.
  EXPECT_EQ(out, (SymbologySettings{1, 0, 0, {0, 0, 1, 0, 0, 0, 1}}));
  ASSERT_EQ(GetSymbologySetup(SYM_UPCE1, 1, &out), KX_SUCCESS);
  EXPECT_EQ(out.Enable, 0u);
  // Anything but 1 disables.
  SymbologySettings two{2, 0, 0, {}};
  ASSERT_EQ(SetSymbologySetup(SYM_UPCE0, &two), KX_SUCCESS);
  ASSERT_EQ(GetSymbologySetup(SYM_UPCE0, 1, &out), KX_SUCCESS);
  EXPECT_EQ(out.Enable, 0u);
  // The kit's defaults with flag 0 are not the current setup.
  ASSERT_EQ(GetSymbologySetup(SYM_UPCE0, 0, &out), KX_SUCCESS);
  // The current enable was just read as 0, so a 1 can only come from the defaults.
  EXPECT_EQ(out.Enable, 1u);
}

TEST_F(ReaderSetup, FamilyFunctionsTakeTheirArgumentsInTheirOwnOrder) {
  // Code 39: append never reaches the kit and always reads 0.
  ASSERT_EQ(KXSetupCode39(1, 0, 1, 0, 1, 3, 30), KX_SUCCESS);
  // The 9s are values no flag should come back with, so an output the call leaves unwritten fails
  // the comparison.
  std::uint32_t enable = 9, start_stop = 9, full_ascii = 9, append = 9, read_check = 9, output_check = 9;
  std::uint16_t min = 0, max = 0;
  ASSERT_EQ(KXGetSetupCode39(1, &enable, &min, &max, &start_stop, &full_ascii, &append, &read_check, &output_check),
            KX_SUCCESS);
  // The flags went in as 1, 0, 1, 0, 1; only the third, append, comes back changed. Wide integers
  // hold flags and lengths in one list, so one comparison shows every misplaced argument.
  EXPECT_EQ((std::vector<std::uint32_t>{start_stop, full_ascii, append, read_check, output_check, min, max}),
            (std::vector<std::uint32_t>{1, 0, 0, 0, 1, 3, 30}));
  // MSI takes its lengths first; Codabar last.
  ASSERT_EQ(KXSetupMSI(5, 25, 1), KX_SUCCESS);
  std::uint32_t msi_check = 0;
  ASSERT_EQ(KXGetSetupMSI(1, &enable, &min, &max, &msi_check), KX_SUCCESS);
  EXPECT_EQ((std::vector<std::uint32_t>{min, max, msi_check}), (std::vector<std::uint32_t>{5, 25, 1}));
  // Out of range: the kit refuses and keeps what it had.
  EXPECT_EQ(KXSetupMSI(30, 25, 0), KX_BAD_PARAMETER);
  EXPECT_EQ(KXSetupCodabar(2, 0, 0, 4, 20), KX_BAD_PARAMETER);
  ASSERT_EQ(KXGetSetupMSI(1, &enable, &min, &max, &msi_check), KX_SUCCESS);
  // Still the 5 of the accepted call, not the refused 30.
  EXPECT_EQ(min, 5);
  // The first argument chooses between defaults (0) and current setup (1); another value is
  // refused.
  EXPECT_EQ(KXGetSetupMSI(2, &enable, &min, &max, &msi_check), KX_BAD_PARAMETER);
  // Masks: one symbology at a time, and all of them.
  int mask[KX_MASK_ELEMENTS] = {};
  mask[SYM_CODE11] = 1;
  ASSERT_EQ(KXEnableSymbology(mask), KX_SUCCESS);
  int enables[KX_MASK_ELEMENTS] = {};
  ASSERT_EQ(KXGetSetupAll(1, enables), KX_SUCCESS);
  EXPECT_EQ(enables[SYM_CODE11], 1);
  ASSERT_EQ(KXDisableSymbologyAll(), KX_SUCCESS);
  ASSERT_EQ(KXGetSetupAll(1, enables), KX_SUCCESS);
  // Counting stops at SYMBOLOGY_COUNT because the elements behind it belong to no symbology.
  EXPECT_EQ(std::count(enables, enables + SYMBOLOGY_COUNT, 1), 0);
  // Everything is off at this point, so each enable counted below is the work of this call.
  ASSERT_EQ(KXEnableSymbologyAll(), KX_SUCCESS);
  ASSERT_EQ(KXGetSetupAll(1, enables), KX_SUCCESS);
  EXPECT_EQ(std::count(enables, enables + SYMBOLOGY_COUNT, 1), SYMBOLOGY_COUNT);
}

struct Ocr {
  std::uint32_t font = 0, direction = 0;
  std::u16string templ, group_g, group_h, check_set;
};
// Reads the current OCR setup back into strings that compare directly with literals. It checks
// with EXPECT because gtest's ASSERT macros need a function that returns void.
Ocr CurrentOcr() {
  std::u16string t(KX_OCR_TEMPLATE_CHARS, u'\0'), g(KX_OCR_GROUP_CHARS, u'\0'), h(KX_OCR_GROUP_CHARS, u'\0'),
      c(KX_OCR_GROUP_CHARS, u'\0');
  Ocr o;
  EXPECT_EQ(KXGetSetupOCR(1, &o.font, t.data(), g.data(), h.data(), c.data(), &o.direction), KX_SUCCESS);
  // Assigning from c_str() stops at the first NUL and so drops the unused rest of the buffer; a
  // plain copy would keep the padding and never equal a shorter literal.
  o.templ = t.c_str();
  o.group_g = g.c_str();
  o.group_h = h.c_str();
  o.check_set = c.c_str();
  return o;
}

TEST_F(ReaderSetup, OcrPresetsDefaultGroupsAndTextsTooLongForTheSettingsFile) {
  // A preset is recognised by its beginning and by exact case: "ISBN_JPNextra" expands like
  // "ISBN_JPN", while "isbn_jpn" and the bare "ISBN" go through unchanged.
  const struct {
    const char16_t* given;
    const char16_t* sent;
  } templates[] = {
      {u"ISBN_JPN", u"ISBNggggggggggggc"},
      {u"ISBN_JPNextra", u"ISBNggggggggggggc"},
      {u"ISBN_CCODE_JPN",
       u"ISBNggggggggggggctCdddd hdEtCdddd hddEtCdddd hdddEtCdddd hddddEtCdddd hdddddE"},
      {u"ISBN", u"ISBN"},
      {u"isbn_jpn", u"isbn_jpn"},
      {u"ddddd", u"ddddd"},
  };
  for (const auto& t : templates) {
    // Null for a group or the check set selects the default text, checked below. The default for
    // group H is two characters, a backslash and P.
    ASSERT_EQ(KXSetupOCR(2, t.given, nullptr, nullptr, nullptr, 1), KX_SUCCESS);
    const Ocr o = CurrentOcr();
    EXPECT_EQ(o.templ, t.sent);
    EXPECT_EQ(o.group_g, u"0123456789-");
    EXPECT_EQ(o.group_h, u"\\P");
    EXPECT_EQ(o.check_set, u"0123456789X");
    EXPECT_EQ(o.font, 2u);
    EXPECT_EQ(o.direction, 1u);
  }
  ASSERT_EQ(KXSetupOCR(1, u"ddd", u"AB", u"CD", u"EF", 0), KX_SUCCESS);
  // The longest texts pass; one character more is refused and nothing changes.
  const std::u16string longest_template(511, u'd'), longest_group(59, u'g');
  ASSERT_EQ(KXSetupOCR(1, longest_template.c_str(), longest_group.c_str(), u"H", u"C", 0), KX_SUCCESS);
  EXPECT_EQ(CurrentOcr().templ, longest_template);
  const std::u16string long_template(512, u'x'), long_group(60, u'y');
  // Each of the four calls has just one text too long, so each limit is tried by itself. Font 3
  // differs from the stored 1, so a partly stored setup would show.
  EXPECT_EQ(KXSetupOCR(3, long_template.c_str(), u"G", u"H", u"C", 2), KX_BAD_PARAMETER);
  EXPECT_EQ(KXSetupOCR(3, u"d", long_group.c_str(), u"H", u"C", 2), KX_BAD_PARAMETER);
  EXPECT_EQ(KXSetupOCR(3, u"d", u"G", long_group.c_str(), u"C", 2), KX_BAD_PARAMETER);
  EXPECT_EQ(KXSetupOCR(3, u"d", u"G", u"H", long_group.c_str(), 2), KX_BAD_PARAMETER);
  const Ocr kept = CurrentOcr();
  EXPECT_EQ(kept.templ, longest_template);
  EXPECT_EQ(kept.group_g, longest_group);
  EXPECT_EQ(kept.font, 1u);
  // OCR in the dispatcher is its enable only.
  SymbologySettings ocr{};
  ASSERT_EQ(GetSymbologySetup(SYM_OCR, 1, &ocr), KX_SUCCESS);
  // The enable is still 0 although several OCR setups were accepted above: KXSetupOCR does not
  // switch OCR on.
  EXPECT_EQ(ocr, (SymbologySettings{0, 0, 0, {}}));
}

TEST_F(ReaderSetup, DecodeModeIndicatorFlagsAndTexts) {
  // Mode 0 stores one code and no separator whatever is passed (7 and 44 become 1 and 0), mode 1
  // keeps the count but drops the separator, and mode 2 keeps both. Counts run from 1 to 10, so 0
  // and 11 are refused, as is mode 3.
  const struct {
    std::uint16_t mode, times, separator;
    int result;
    std::uint16_t stored_times, stored_separator;
  } modes[] = {
      {0, 7, 44, KX_SUCCESS, 1, 0},      {1, 10, 44, KX_SUCCESS, 10, 0}, {2, 3, u',', KX_SUCCESS, 3, u','},
      {1, 0, 0, KX_BAD_PARAMETER, 0, 0}, {2, 11, 0, KX_BAD_PARAMETER, 0, 0}, {3, 1, 0, KX_BAD_PARAMETER, 0, 0},
  };
  for (const auto& m : modes) {
    // Gives every row the same start, so that a refused row can be recognised by reading 0 and 1
    // afterwards.
    ASSERT_EQ(KXSetDecodeMode(0, 1, 0), KX_SUCCESS);
    EXPECT_EQ(KXSetDecodeMode(m.mode, m.times, m.separator), m.result) << m.mode << ' ' << m.times;
    std::uint16_t mode = 9, times = 9, separator = 9;
    ASSERT_EQ(KXGetDecodeMode(&mode, &times, &separator), KX_SUCCESS);
    // The stored columns count only for accepted rows; in refused rows they are fillers.
    if (m.result == KX_SUCCESS) {
      EXPECT_EQ(mode, m.mode);
      EXPECT_EQ(times, m.stored_times);
      EXPECT_EQ(separator, m.stored_separator);
    } else {
      EXPECT_EQ(mode, 0);  // nothing stored
      EXPECT_EQ(times, 1);
    }
  }

  std::uint16_t led = 9, buzzer = 9;
  // The two flags differ, so swapped outputs would show. Either refused call would also have
  // changed one of them, had its valid half been stored.
  ASSERT_EQ(KXSetIndicator(0, 1), KX_SUCCESS);
  EXPECT_EQ(KXSetIndicator(2, 0), KX_BAD_PARAMETER);
  EXPECT_EQ(KXSetIndicator(1, 2), KX_BAD_PARAMETER);
  ASSERT_EQ(KXGetIndicator(&led, &buzzer), KX_SUCCESS);
  EXPECT_EQ(led, 0);
  EXPECT_EQ(buzzer, 1);

  // A code without a text of its own returns 16 with the undefined text, and so does 16 itself;
  // negative codes are treated alike.
  const struct {
    int code, result;
    const char16_t* text;
  } texts[] = {
      {0, 0, u"Success"},
      {5, 16, u"Undefined Error."},
      {14, 0, u"First call waConnect to connect."},
      {16, 16, u"Undefined Error."},
      {20, 0, u"User supplied callback function returned false."},
      {-3, 16, u"Undefined Error."},
      {4, 0, u"Failed to communicate with the engine device driver."},
  };
  for (const auto& t : texts) {
    // Cleared for each row, so no text of the row before can pass for this one's.
    char16_t text[KX_ERROR_TEXT_CHARS] = {};
    EXPECT_EQ(KXGetErrorMessage(text, t.code), t.result) << t.code;
    EXPECT_EQ(std::u16string(text), t.text) << t.code;
  }
  char16_t revision[64] = {};
  ASSERT_EQ(KXGetAPIRevision(revision), KX_SUCCESS);
  EXPECT_EQ(std::u16string(revision), u"$ProjectRevision: 1.16 $");
  // Without a connection the engine's operations are refused.
  char16_t message[KX_MESSAGE_BUFFER_CHARS];
  char16_t code, aim, modifier;
  std::uint16_t length = 0;
  // The null last argument is the place of the callback that tells whether the trigger is still
  // held.
  EXPECT_EQ(KXWaitForDecode(0, message, &code, &aim, &modifier, &length, nullptr), KX_NOT_CONNECTED);
}

TEST(ReaderCodeIds, KitLettersTranslateToAimLetters) {
  const struct {
    // Several kit letters may share one result, as d and c do, and case matters. Both '!' and 0
    // give 0.
    char kit, aim;
  } letters[] = {{'y', 'e'}, {'d', 'E'}, {'c', 'E'}, {'j', 'C'}, {'Z', 'z'}, {'s', 'Q'}, {'T', 'L'}, {'!', 0}, {0, 0}};
  for (const auto& l : letters) EXPECT_EQ(KitLetterToAim(l.kit), l.aim) << l.kit;
}

TEST(ReaderFolders, EveryFolderOfAPathIsMadeButNotItsLastElement) {
  // A plain TEST has no fixture, so it brings its own terminal.
  ce::test::TempTerminal term;
  EXPECT_EQ(CreateFolders(u"\\Outer\\Inner\\KXSet.ini"), 0);
  EXPECT_TRUE(std::filesystem::is_directory(term.Files() / "Outer" / "Inner"));
  EXPECT_FALSE(std::filesystem::exists(term.Files() / "Outer" / "Inner" / "KXSet.ini"));
  // Without a folder in the path there is nothing to make, and that counts as success.
  EXPECT_EQ(CreateFolders(u"NoFolderHere.ini"), 0);
  EXPECT_FALSE(std::filesystem::exists(term.Files() / "NoFolderHere.ini"));
  EXPECT_EQ(CreateFolders(u"\\Outer\\Inner\\again.bmp"), 0);  // already there
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::recursive_directory_iterator(term.Files())) ++entries;
  // Just Outer and Inner: the repeated call added neither a folder nor a file.
  EXPECT_EQ(entries, 2u);
}

}  // namespace
}  // namespace kx
