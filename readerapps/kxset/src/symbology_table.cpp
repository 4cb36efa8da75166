/*
 * Constant tables that drive the pages: one row per symbology, found by using its id as the index,
 * and four lists of ids giving page order. A row's labels run parallel to
 * SymbologySettings::Option, so label n belongs to Option[n]. The data is static, so the
 * references and spans handed out stay valid for the whole run.
 */
#include "symbology_table.h"

namespace kxset {

namespace {

// Option labels (the program's string table, resources.cpp).
constexpr unsigned kMesa[] = {1340, 1341, 1342, 1343, 1344, 1345};
constexpr unsigned kCodabar[] = {1330, 1325, 1326};
constexpr unsigned kCode11[] = {1328};
// Follows the getter's order, not the setter's: 1332 labels Option[1], which KXSetupCode39 takes
// as its fourth argument.
constexpr unsigned kCode39[] = {1330, 1332, 1325, 1326};
constexpr unsigned kComposite[] = {1346};
constexpr unsigned kEan[] = {1326, 1336, 1337, 1334, 1335};
constexpr unsigned kInt25[] = {1327, 1329};
constexpr unsigned kMaxicode[] = {1333};
constexpr unsigned kCheckDigitOut[] = {1329};
constexpr unsigned kUpcA[] = {1329, 1336, 1337, 1334, 1335, 1338};
// Seven labels fill Option completely; an eighth would need a larger array and kMaxOptions.
constexpr unsigned kUpcE[] = {1329, 1336, 1339, 1337, 1334, 1335, 1338};
constexpr unsigned kMsi[] = {1326};

// For example, Code39's row offers 0 to 48 for both minimum and maximum, with four option labels.
constexpr SymbologyRow Lengths(std::u16string_view name, std::uint16_t lowest, std::uint16_t highest,
                               std::span<const unsigned> options = {}) {
  return {name, true, lowest, highest, options};
}
constexpr SymbologyRow NoLengths(std::u16string_view name, std::span<const unsigned> options = {}) {
  return {name, false, 0, 0, options};
}

// Position is the id, so rows cannot be reordered or left out. Too many rows fail to compile, but
// too few would leave empty ones at the end.
constexpr std::array<SymbologyRow, SYMBOLOGY_COUNT> kRows = {
    /* 0 */ Lengths(u"Aztec", 1, 3750),
    /* 1 */ NoLengths(u"Aztec Mesa", kMesa),
    /* 2 */ Lengths(u"Codabar(NW7)", 2, 60, kCodabar),
    /* 3 */ Lengths(u"Code11", 1, 80, kCode11),
    /* 4 */ Lengths(u"Code128", 0, 80),
    /* 5 */ Lengths(u"Code39", 0, 48, kCode39),
    /* 6 */ Lengths(u"Code49", 1, 81),
    /* 7 */ Lengths(u"Code93", 0, 80),
    /* 8 */ Lengths(u"Composite", 1, 300, kComposite),
    /* 9 */ Lengths(u"DataMatrix", 1, 1500),
    /* 10 */ NoLengths(u"EAN / JAN 8", kEan),
    /* 11 */ NoLengths(u"EAN / JAN 13", kEan),
    /* 12 */ Lengths(u"Interleaved2of5(ITF)", 4, 80, kInt25),
    /* 13 */ Lengths(u"Maxicode", 1, 150, kMaxicode),
    /* 14 */ Lengths(u"MicroPDF", 1, 2750),
    /* 15 */ NoLengths(u"OCR"),
    /* 16 */ Lengths(u"PDF417", 1, 2750),
    /* 17 */ NoLengths(u"Postnet", kCheckDigitOut),
    /* 18 */ Lengths(u"QR Code", 1, 3500),
    /* 19 */ Lengths(u"RSS", 1, 80),
    /* 20 */ NoLengths(u"UPCA", kUpcA),
    /* 21 */ NoLengths(u"UPCE", kUpcE),
    /* 22 */ NoLengths(u"UPCE1", kUpcE),
    /* 23 */ NoLengths(u"ISBT"),
    /* 24 */ NoLengths(u""),
    /* 25 */ NoLengths(u""),
    /* 26 */ NoLengths(u""),
    /* 27 */ Lengths(u"IATA", 4, 80),
    /* 28 */ Lengths(u"CodaBlock", 0, 2048),
    /* 29 */ NoLengths(u""),
    /* 30 */ NoLengths(u"Planet", kCheckDigitOut),
    /* 31 */ NoLengths(u""),
    /* 32 */ Lengths(u"MSI / Plessey", 4, 48, kMsi),
    /* 33 */ NoLengths(u"TLCode39"),
};

constexpr int kOneDimensional[] = {5, 2, 10, 11, 20, 21, 12, 7, 4, 32, 27, 3, 23, 19};
constexpr int kTwoDimensional[] = {6, 16, 14, 28, 8, 13, 9, 18, 0, 1, 33};
constexpr int kPostal[] = {17, 30, 26, 24, 25, 31, 29};
// The three page lists joined in order, without the ids that have neither lengths nor options: 23,
// 33, 26, 24, 25, 31 and 29.
constexpr int kDetails[] = {5, 2, 10, 11, 20, 21, 12, 7, 4, 32, 27, 3, 19, 6, 16, 14, 28, 8, 13, 9, 18, 0, 1, 17, 30};

}  // namespace

// The index is not checked, so the caller must keep `id` within the table.
const SymbologyRow& SymbologyOptionRow(int id) { return kRows[static_cast<std::size_t>(id)]; }

std::span<const int> OneDimensionalIds() { return kOneDimensional; }
std::span<const int> TwoDimensionalIds() { return kTwoDimensional; }
std::span<const int> PostalIds() { return kPostal; }
std::span<const int> DetailsIds() { return kDetails; }

}  // namespace kxset
