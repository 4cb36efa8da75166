// KXSaveConfigFile: every setting is read first and the whole text built;
// the file is replaced only when every part could be read, so a failed read
// leaves the previous file as it was and returns that read's result.
#include <array>
#include <string>

#include "ce/text.h"
#include "create_folders.h"
#include "kx/settings_file_io.h"
#include "kx/settings_text.h"
#include "kxdecodece.h"
#include "caller_path.h"
#include "settings_results.h"
#include "symbology_dispatch.h"

namespace kx {

namespace {

using settings::SectionSpec;
using settings::SectionValues;

// The flag value that asks the getters for the settings in force instead of the kit's defaults.
constexpr uint32_t kCurrent = 1;

// Results by section number 0..34; the general sections count as one, 34.
using SaveResults = std::array<int, settings::kSectionPrintWeight + 1>;

// Lays the record out just as ApplySymbologySection takes it apart, so the two must change
// together. When the getter fails, v is left untouched.
int ReadSymbologySection(const SectionSpec& section, SectionValues& v) {
  SymbologySettings s{};
  if (int r = GetSymbologySetup(section.number, kCurrent, &s)) return r;
  std::size_t i = 0;
  v.numbers[i++] = static_cast<int>(s.Enable);
  if (section.HasLength()) {
    v.numbers[i++] = s.Min;
    v.numbers[i++] = s.Max;
  }
  // i continues after Enable or after the lengths, so Option[0] lands in place 3 for a section
  // with lengths and in place 1 for one without.
  for (std::size_t option = 0; i < section.keys.size(); ++i, ++option)
    v.numbers[i] = static_cast<int>(s.Option[option]);
  return 0;
}

// A UTF-16 text of a fixed buffer (terminated within it or cut at its end)
// in the system code page.
std::string ToCodePage(const char16_t* text, std::size_t buffer_chars) {
  // The bound is tested before the character is read, so a full buffer without a terminator is not
  // overrun.
  std::size_t n = 0;
  while (n < buffer_chars && text[n] != 0) ++n;
  // If the conversion yields nothing, an empty text is saved and the save goes on.
  return ce::Utf16ToCp932(std::u16string_view(text, n), ce::Cp932Mode::kReplace).value_or(std::string());
}

// The buffer sizes given to ToCodePage must be those of the arrays declared here, since they bound
// its scan. Nothing is stored in v until the getter has succeeded.
int ReadOcrSection(SectionValues& v) {
  uint32_t font = 0, direction = 0;
  char16_t templ[KX_OCR_TEMPLATE_CHARS] = {};
  char16_t group_g[KX_OCR_GROUP_CHARS] = {}, group_h[KX_OCR_GROUP_CHARS] = {}, check[KX_OCR_GROUP_CHARS] = {};
  if (int r = KXGetSetupOCR(kCurrent, &font, templ, group_g, group_h, check, &direction)) return r;
  v.numbers[settings::kOcrFont] = static_cast<int>(font);
  v.numbers[settings::kOcrDirection] = static_cast<int>(direction);
  v.texts[settings::kOcrTemplate] = ToCodePage(templ, KX_OCR_TEMPLATE_CHARS);
  v.texts[settings::kOcrGroupG] = ToCodePage(group_g, KX_OCR_GROUP_CHARS);
  v.texts[settings::kOcrGroupH] = ToCodePage(group_h, KX_OCR_GROUP_CHARS);
  v.texts[settings::kOcrCheckSet] = ToCodePage(check, KX_OCR_GROUP_CHARS);
  return 0;
}

// The general sections 34..41, read in the writer's order; the first failing
// read ends it.
int ReadGeneralSections(std::array<SectionValues, 8>& g) {
  // Each place in g is fixed by the copy in KXSaveConfigFile, where g[i] becomes section 34 + i:
  // g[6], the scan mode, becomes section 40. Reordering these names would save values under the
  // wrong section.
  auto& print_weight = g[0].numbers;
  auto& centering = g[1].numbers;
  auto& intensity = g[2].numbers;
  auto& exposure_values = g[3].numbers;
  auto& multi_step = g[4].numbers;
  auto& indicator = g[5].numbers;
  auto& scan_mode = g[6].numbers;
  auto& decode_time = g[7].numbers;

  uint16_t weight = 0;
  if (int r = KXGetPrintWeight(kCurrent, &weight)) return r;
  print_weight[0] = weight;
  uint32_t centering_on = 0;
  CenteringWindow window{};
  if (int r = KXGetDecodeCenteringWindow(kCurrent, &centering_on, &window)) return r;
  // The values follow the key order Top, Bottom, Left, Right that the loader expects. Assigning a
  // braced list also sets the remaining places of the array to 0.
  centering = {static_cast<int>(centering_on), static_cast<int>(window.Top), static_cast<int>(window.Bottom),
               static_cast<int>(window.Left), static_cast<int>(window.Right)};
  uint16_t aimer = 0, illumination = 0;
  if (int r = KXGetLEDIntensity(&aimer, &illumination)) return r;
  intensity = {aimer, illumination};
  ExposureSettings exposure{};
  if (int r = KXGetExposureSettings(&exposure)) return r;
  // The value's index serves as its key place, which lets the loader restore the record with the
  // same loop.
  for (int i = 0; i < KX_EXPOSURE_VALUES; ++i) exposure_values[static_cast<std::size_t>(i)] = static_cast<int>(exposure.values[i]);
  uint16_t mode = 0, times = 0, separator = 0;
  if (int r = KXGetDecodeMode(&mode, &times, &separator)) return r;
  multi_step = {mode, times, separator};
  uint16_t led = 0, buzzer = 0;
  if (int r = KXGetIndicator(&led, &buzzer)) return r;
  indicator = {led, buzzer};
  // The mode is worked out from the exposure values and illumination, not stored. For a kit that
  // holds the limits, exposure 400, gain 2, frame rate 30 and illumination 100 give mode 3.
  // Without a matching row it is 5, which changes nothing when loaded, so the exposure and
  // intensity sections carry the values.
  uint32_t scan = 0;
  if (int r = KXGetScanMode(&scan)) return r;
  scan_mode[0] = static_cast<int>(scan);
  uint16_t search = 0, attempt = 0;
  if (int r = KXGetSearchTimeLimit(&search)) return r;
  if (int r = KXGetDecodeAttemptLimit(&attempt)) return r;
  decode_time = {search, attempt};
  return 0;
}

// Gives CreateFolders the form in which ReplaceSettingsFile takes it as an argument.
int MakeFolders(std::u16string_view path) { return CreateFolders(path); }

}  // namespace

}  // namespace kx

using namespace kx;

// Gathers the symbologies, OCR and the general sections into one array by section number, then
// writes them as text in the writer's order. The path is checked before any setting is read.
int KXSaveConfigFile(const char16_t* path) {
  const auto file = CallerPath(path);
  if (!file) return KX_BAD_PARAMETER;
  const auto& table = settings::ReaderSettingsTable();
  std::array<SectionValues, settings::kReaderSectionCount> values;
  SaveResults results{};
  // A failed read does not end this loop; its result is kept under its number and judged later.
  // OCR and the general sections are skipped because they have readers of their own.
  for (int n : table.write_order) {
    if (n >= settings::kSymbologySections || n == settings::kSectionOcr) continue;
    results[static_cast<std::size_t>(n)] = ReadSymbologySection(table.sections[static_cast<std::size_t>(n)], values[n]);
  }
  results[settings::kSectionOcr] = ReadOcrSection(values[settings::kSectionOcr]);
  std::array<SectionValues, 8> general;
  // All general sections share the last result place, so a symbology failure takes precedence: 15
  // at place 3 is returned even if place 34 holds another failure.
  results[settings::kSectionPrintWeight] = ReadGeneralSections(general);
  if (int r = FirstFailure(results)) return r;

  // Moves the general values to their section numbers, place 0 to 34 and place 7 to 41, so that
  // the loop below can treat all sections alike.
  for (int i = 0; i < 8; ++i) values[static_cast<std::size_t>(settings::kSectionPrintWeight + i)] = general[static_cast<std::size_t>(i)];
  std::string text;
  for (int n : table.write_order) settings::AppendSection(text, table.sections[static_cast<std::size_t>(n)], values[static_cast<std::size_t>(n)]);
  return settings::ReplaceSettingsFile(*file, text, MakeFolders);
}
