// The settings file KXSet.ini as a table: its sections with their numbers,
// names and keys in order, the misspelt names that older files hold (accepted
// only when reading) and the order in which sections are written and applied.
// The writer and the reader both work from a table; the library's own table
// is ReaderSettingsTable(), and a program with sections of its own describes
// them in a table of the same shape.
#pragma once
#include <span>
#include <string_view>

namespace kx::settings {

// The most keys a section has (and so the values a section keeps).
inline constexpr int kMaxKeys = 25;

enum class ValueKind {
  kNumber,  // a signed decimal number
  kText,    // text in the system code page, to the end of the line
};

struct KeySpec {
  std::string_view name;
  std::string_view alias = {};  // also accepted when reading
  ValueKind kind = ValueKind::kNumber;
  int max_chars = 0;  // text keys: the longest text kept, in characters
};

struct SectionSpec {
  int number = 0;
  std::string_view name;
  std::span<const KeySpec> keys;
  std::string_view alias = {};  // also accepted when reading

  // A symbology section with message lengths: keys Enable, Min, Max, options.
  bool HasLength() const { return keys.size() >= 3 && keys[1].name == "Min" && keys[2].name == "Max"; }
};

struct SettingsTable {
  std::span<const SectionSpec> sections;  // sections[n].number == n
  std::span<const int> write_order;       // every section number once

  const SectionSpec* Find(std::string_view name) const;  // by name or section alias
};

// The library's 42 sections: 0..33 the symbologies (numbered as SymbologyId,
// 15 "OCR"), 34..41 the general sections.
const SettingsTable& ReaderSettingsTable();

// Section numbers of the library's table.
enum ReaderSection : int {
  kSectionOcr = 15,
  kSectionPrintWeight = 34,
  kSectionDecodeCentering = 35,
  kSectionLedIntensity = 36,
  kSectionExposure = 37,
  kSectionMultiStep = 38,
  kSectionIndicator = 39,
  kSectionScanMode = 40,
  kSectionDecodeTime = 41,
  kReaderSectionCount = 42,
};
inline constexpr int kSymbologySections = 34;

// Places of the OCR keys.
enum OcrKey : int { kOcrFont, kOcrDirection, kOcrTemplate, kOcrGroupG, kOcrGroupH, kOcrCheckSet };
inline constexpr int kOcrTemplateChars = 511;
inline constexpr int kOcrGroupChars = 59;

}  // namespace kx::settings
