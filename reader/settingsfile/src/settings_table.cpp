// The library's sections of the settings file: names, keys in order, the
// misspelt names that older files hold, and the write order.
#include <array>

#include "kx/settings_table.h"

namespace kx::settings {

namespace {

// Builds the library's settings table from constants: key lists first, then the sections that
// point at them, then the order of writing. Values are kept by a key's place in its list, so
// moving a key changes which value it names. Sections of the same shape share one key list, and an
// edit to that list reaches each section that uses it. Compile-time checks stop the build when the
// numbering, the section count or the key limit no longer holds. While a file is being read, Find
// turns a name in brackets into its section.
constexpr KeySpec K(std::string_view name) { return {name}; }

// Symbology sections.
constexpr KeySpec kEnableOnly[] = {K("Enable")};
// HasLength() looks for "Min" and "Max" at places 1 and 2, so a list with message lengths has to
// start with these three keys in this order.
constexpr KeySpec kLengthOnly[] = {K("Enable"), K("Min"), K("Max")};
constexpr KeySpec kMesa[] = {K("Enable"),
                             K("UPCA Mesa Enable"),
                             K("EAN13 Mesa Enable"),
                             K("Code39 Mesa Enable"),
                             K("Code128 Mesa Enable"),
                             K("Int2of5 Mesa Enable"),
                             K("Code93 Mesa Enable")};
constexpr KeySpec kCodabar[] = {K("Enable"), K("Min"), K("Max"), K("Output Start/Stop Code"),
                                K("Read On Check Char"), K("Output Check Char")};
constexpr KeySpec kCode11[] = {K("Enable"), K("Min"), K("Max"), K("Read On 2 Check Digit")};
constexpr KeySpec kCode39[] = {K("Enable"),   K("Min"),
                               K("Max"),      K("Output Start/Stop Code"),
                               K("Full ASCII"), K("Read On Check Char"),
                               K("Output Check Char")};
constexpr KeySpec kComposite[] = {K("Enable"), K("Min"), K("Max"), K("UPCE EAN Composite Enable")};
// Text is written with the first spelling, while the second is only matched when reading. The one
// constant serves three lists, at place 3 in kEan and kUpca and at place 4 in kUpce.
constexpr KeySpec kSeparateAddon = {"Separate Addon", "Sepalate Addon"};
constexpr KeySpec kEan[] = {K("Enable"), K("Output Check Char"), K("Request Addon"), kSeparateAddon,
                            K("Append 2Digit Addon"), K("Append 5Digit Addon")};
constexpr KeySpec kInt25[] = {K("Enable"), K("Min"), K("Max"), K("Read On Check Digit"), K("Output Check Digit")};
constexpr KeySpec kMaxicode[] = {K("Enable"), K("Min"), K("Max"), K("Only Carrier Message")};
constexpr KeySpec kPostal[] = {K("Enable"), K("Output Check Digit")};
constexpr KeySpec kUpca[] = {K("Enable"),         K("Output Check Digit"),  K("Request Addon"),
                             kSeparateAddon,      K("Append 2Digit Addon"), K("Append 5Digit Addon"),
                             K("Output System Number")};
// "Expand Version E" at place 3 shifts what follows by one against kUpca: "Output System Number"
// is at place 7 here and at 6 there. A place taken from one list must not be used with the other.
constexpr KeySpec kUpce[] = {K("Enable"),          K("Output Check Digit"),  K("Request Addon"),
                             K("Expand Version E"), kSeparateAddon,          K("Append 2Digit Addon"),
                             K("Append 5Digit Addon"), K("Output System Number")};
constexpr KeySpec kMsi[] = {K("Enable"), K("Min"), K("Max"), K("Output Check Char")};

// The order has to agree with the OcrKey enum, whose values index the stored texts and numbers:
// kOcrTemplate is 2 and "Template" is the third key. The text limits count characters, not bytes,
// so 511 double-byte characters take 1022 bytes.
constexpr KeySpec kOcr[] = {K("Font"),
                            K("Direction"),
                            {"Template", {}, ValueKind::kText, kOcrTemplateChars},
                            {"GroupG", {}, ValueKind::kText, kOcrGroupChars},
                            {"GroupH", {}, ValueKind::kText, kOcrGroupChars},
                            {"CheckSum", {}, ValueKind::kText, kOcrGroupChars}};

// General sections.
constexpr KeySpec kPrintWeight[] = {K("PrintWeight")};
constexpr KeySpec kCentering[] = {K("Enable Centering"), K("Top"), K("Bottom"), K("Left"), K("Right")};
constexpr KeySpec kIntensity[] = {K("Aimer"), K("Illumination")};
// With 15 keys this is the longest list, still under kMaxKeys. The key at place 6 is also accepted
// under its misspelt name and fills the same value.
constexpr KeySpec kExposure[] = {K("Exposure"),
                                 K("MaxExposure"),
                                 K("Gain"),
                                 K("MaxGain"),
                                 K("TargetWhite"),
                                 K("TargetWhiteWindow"),
                                 {"ImageMustConform", "ImageMustConfort"},
                                 K("NumUpdates"),
                                 K("FrameRate"),
                                 K("SpecExclusion"),
                                 K("SpecSaturation"),
                                 K("SpecLimit"),
                                 K("FixedExposure"),
                                 K("FixedGain"),
                                 K("FixedFrameRate")};
constexpr KeySpec kMultiStep[] = {K("Read Mode"), K("Read Times"), K("Separator")};
constexpr KeySpec kIndicator[] = {K("LED"), K("Buzzer")};
constexpr KeySpec kScanMode[] = {K("Scan Mode")};
constexpr KeySpec kDecodeTime[] = {K("SearchTimeLimit"), K("DecodeTimeLimit")};

// An entry's position must equal its number, because the parser stores what it reads at the
// section's number and callers index the sections directly. Names are matched byte for byte,
// including blanks and case. An alias leads to the same entry, so "[QR]" and "[QR Code]" in one
// file both fill section 18.
constexpr SectionSpec kSections[] = {
    {0, "Aztec", kLengthOnly},
    {1, "Aztec Mesa", kMesa},
    {2, "Codabar(NW7)", kCodabar},
    {3, "Code11", kCode11},
    {4, "Code128", kLengthOnly},
    {5, "Code39", kCode39},
    {6, "Code49", kLengthOnly},
    {7, "Code93", kLengthOnly},
    {8, "Composite", kComposite},
    {9, "DataMatrix", kLengthOnly},
    {10, "EAN / JAN 8", kEan},
    {11, "EAN / JAN 13", kEan},
    {12, "Interleaved2of5(ITF)", kInt25},
    {13, "Maxicode", kMaxicode},
    {14, "MicroPDF", kLengthOnly},
    {15, "OCR", kOcr},
    {16, "PDF417", kLengthOnly},
    {17, "Postnet", kPostal},
    {18, "QR Code", kLengthOnly, "QR"},
    {19, "RSS", kLengthOnly},
    {20, "UPCA", kUpca},
    {21, "UPCE0", kUpce},
    {22, "UPCE1", kUpce},
    {23, "ISBT", kEnableOnly},
    {24, "British Post", kEnableOnly},
    {25, "Canadian Post", kEnableOnly},
    {26, "Australian Post", kEnableOnly, "Austlaria Post"},
    {27, "IATA", kLengthOnly, "IATA2of5"},
    {28, "CodaBlock", kLengthOnly},
    {29, "Japanese Post", kEnableOnly},
    {30, "Planet", kPostal},
    {31, "Dutch Post", kEnableOnly},
    {32, "MSI / Plessey", kMsi, "MSI / Plessy"},
    {33, "TLCode39", kEnableOnly},
    {34, "PrintWeight", kPrintWeight},
    {35, "DecodeCentering", kCentering},
    {36, "LEDIntensity", kIntensity},
    {37, "Exposure", kExposure},
    {38, "Multi Step", kMultiStep},
    {39, "Indicator", kIndicator},
    {40, "Scan Mode", kScanMode},
    {41, "Decode Time", kDecodeTime},
};
// Ties the list to the enum, so adding a section means raising kReaderSectionCount as well.
static_assert(std::size(kSections) == kReaderSectionCount);

// Linear symbologies, stacked and two-dimensional ones, postal ones; then OCR
// and the general sections.
constexpr int kWriteOrder[] = {5,  2,  10, 11, 20, 21, 22, 12, 7,  4,  32, 27, 3,  23, 19, 6,  16, 14, 28, 8,  13,
                               9,  18, 0,  1,  33, 17, 30, 26, 24, 25, 31, 29, 15, 34, 35, 36, 37, 38, 39, 40, 41};
// A count of 42 with no number repeated, which the table's test checks, means that each section is
// written once.
static_assert(std::size(kWriteOrder) == kReaderSectionCount);

// Evaluated by the compiler, so a misnumbered entry fails the build. The key limit matters because
// values sit in arrays of kMaxKeys elements indexed by key place.
constexpr bool TableSound() {
  // The bound cannot pass the end of kSections, since the assertion above fixes its size to the
  // same count.
  for (int n = 0; n < kReaderSectionCount; ++n)
    if (kSections[n].number != n || kSections[n].keys.size() > static_cast<std::size_t>(kMaxKeys)) return false;
  return true;
}
static_assert(TableSound());

// Holds only spans over the two constant arrays, which last as long as the program, so pointers
// from Find() stay valid too.
const SettingsTable kReaderTable{kSections, kWriteOrder};

}  // namespace

// Gives a pointer into the table, or null for an unknown name, which makes the parser pass over
// that section's lines.
const SectionSpec* SettingsTable::Find(std::string_view name) const {
  // The first match in table order wins. The test for an empty alias is needed because most
  // sections have none: without it the name in "[]" would equal the empty alias of section 0 and
  // return Aztec.
  for (const auto& s : sections)
    if (s.name == name || (!s.alias.empty() && s.alias == name)) return &s;
  return nullptr;
}

const SettingsTable& ReaderSettingsTable() { return kReaderTable; }

}  // namespace kx::settings
