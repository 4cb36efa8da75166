// The names KXDemo shows for the symbology of a read: by the code ID letter
// the library hands over, through the symbology's number.
#include <array>
#include <string>

#include "ce/resource.h"
#include "kxdemo.h"

namespace kxdemo {

namespace {

constexpr int kSymbologyCount = 34;

// The display name of each SymbologyId; the postal codes' rows (24, 25, 26,
// 29, 31) come from the string table at start.
std::array<std::u16string, kSymbologyCount>& KXDemoSymbologyNames() {
  static std::array<std::u16string, kSymbologyCount> names = {
      u"Aztec",       u"Aztec Mesa", u"Codabar(NW7)", u"Code11",       u"Code128",
      u"Code39",      u"Code49",     u"Code93",       u"Composite / RSS", u"DataMatrix",
      u"EAN / JAN",   u"EAN / JAN 13", u"Interleaved2of5(ITF)", u"Maxicode", u"MicroPDF",
      u"OCR",         u"PDF417",     u"Postnet",      u"QR Code",      u"RSS",
      u"UPCA / UPCE", u"UPCE",       u"UPCE1",        u"ISBT",         u"",
      u"",            u"",           u"IATA",         u"CodaBlock",    u"",
      u"Planet",      u"",           u"MSI / Plessey", u"TLCode39"};
  return names;
}

struct PostalName {
  int symbology;
  ce::UINT string_id;
};
constexpr PostalName kPostalNames[] = {
    {24, kStringPostalNames + 0},  // British Post
    {25, kStringPostalNames + 1},  // Canadian Post
    {26, kStringPostalNames + 2},  // Australian Post
    {29, kStringPostalNames + 3},  // Japanese Post
    {31, kStringPostalNames + 4},  // Dutch Post (shown under the program's own name)
};

struct CodeLetter {
  char letter;
  int symbology;
};
constexpr CodeLetter kCodeLetters[] = {
    {'z', 0},  {'Z', 1},  {'a', 2},  {'h', 3},  {'j', 4},  {'b', 5},  {'l', 6},  {'i', 7},
    {'y', 8},  {'w', 9},  {'d', 10}, {'e', 12}, {'x', 13}, {'R', 14}, {'O', 15}, {'r', 16},
    {'P', 17}, {'s', 18}, {'c', 20}, {'B', 24}, {'C', 25}, {'A', 26}, {'f', 27}, {'q', 28},
    {'J', 29}, {'L', 30}, {'K', 31}, {'g', 32}, {'T', 33},
};

}  // namespace

void LoadPostalNames(ce::HINSTANCE instance) {
  for (const PostalName& p : kPostalNames) KXDemoSymbologyNames()[p.symbology] = ce::LoadString(instance, p.string_id);
}

int CodeIdToSymbology(char16_t code_id) {
  const auto letter = static_cast<char>(code_id & 0xFF);
  for (const CodeLetter& c : kCodeLetters)
    if (c.letter == letter) return c.symbology;
  return -1;
}

std::u16string_view SymbologyNameOfCodeId(char16_t code_id) {
  const int symbology = CodeIdToSymbology(code_id);
  return symbology < 0 ? std::u16string_view() : std::u16string_view(KXDemoSymbologyNames()[symbology]);
}

}  // namespace kxdemo
