// KXLoadConfigFile: the whole file is read into values per section first,
// then the sections found are applied in the writer's order. Every value is
// checked against the width of the argument it becomes before anything of
// its section is sent: a value that does not fit gives 15 for its section.
#include <array>
#include <climits>
#include <string>

#include "ce/text.h"
#include "kx/settings_file_io.h"
#include "kx/settings_text.h"
#include "kxdecodece.h"
#include "caller_path.h"
#include "settings_results.h"
#include "symbology_dispatch.h"

namespace kx {

namespace {

using settings::ReadSection;
using settings::SectionSpec;

// Parsed values are signed ints, so both ends are tested before U16 narrows them: 65535 passes,
// while 65536 would wrap to 0 and -1 to 65535.
bool FitsU16(int v) { return v >= 0 && v <= 0xFFFF; }
// Only the sign needs a test, because a non-negative int always fits 32 unsigned bits.
bool FitsU32(int v) { return v >= 0; }

// The places are key positions within the section's value array, given as a braced list from which
// N is deduced. Callers run this before the U16 conversions, so a misfit in a later key also stops
// the earlier ones from being sent.
template <std::size_t N>
bool AllFitU16(const std::array<int, settings::kMaxKeys>& values, const int (&places)[N]) {
  for (int p : places)
    if (!FitsU16(values[static_cast<std::size_t>(p)])) return false;
  return true;
}

// Unpacks the values in key order: Enable, then Min and Max if the section has lengths, then the
// options. With lengths and five keys, v[3] and v[4] become Option[0] and Option[1]; without
// lengths, v[1] is already Option[0].
int ApplySymbologySection(const SectionSpec& section, const ReadSection& read) {
  if (!read.present) return 0;
  const auto& v = read.values.numbers;
  SymbologySettings s{};
  std::size_t i = 0;
  if (!FitsU32(v[i])) return KX_BAD_PARAMETER;
  s.Enable = static_cast<uint32_t>(v[i++]);
  if (section.HasLength()) {
    // i is 1 here, so places 1 and 2 are the ones the two increments below consume.
    if (!FitsU16(v[1]) || !FitsU16(v[2])) return KX_BAD_PARAMETER;
    s.Min = static_cast<uint16_t>(v[i++]);
    s.Max = static_cast<uint16_t>(v[i++]);
  }
  // The key list sets the number of options. Option has seven places, so a section may have at
  // most ten keys with lengths or eight without; places beyond the keys keep the 0 from the
  // initialisation.
  for (std::size_t option = 0; i < section.keys.size(); ++i, ++option) {
    if (!FitsU32(v[i])) return KX_BAD_PARAMETER;
    s.Option[option] = static_cast<uint32_t>(v[i]);
  }
  return SetSymbologySetup(section.number, &s);
}

// A conversion that gives no result becomes an empty text, so it does not fail the section.
std::u16string FromCodePage(const std::string& text) {
  return ce::Cp932ToUtf16(text, ce::Cp932Mode::kReplace).value_or(std::u16string());
}

// The font decides whether anything is sent: at 0 the direction and the texts are not looked at
// and the result is 0.
int ApplyOcrSection(const ReadSection& read) {
  const auto& v = read.values;
  const int font = v.numbers[settings::kOcrFont];
  if (font == 0) return 0;
  const int direction = v.numbers[settings::kOcrDirection];
  if (!FitsU32(font) || !FitsU32(direction)) return KX_BAD_PARAMETER;
  const std::u16string templ = FromCodePage(v.texts[settings::kOcrTemplate]);
  const std::u16string group_g = FromCodePage(v.texts[settings::kOcrGroupG]);
  const std::u16string group_h = FromCodePage(v.texts[settings::kOcrGroupH]);
  const std::u16string check = FromCodePage(v.texts[settings::kOcrCheckSet]);
  // The four texts are named locals, which keeps the c_str() pointers valid for the whole call.
  return KXSetupOCR(static_cast<uint32_t>(font), templ.c_str(), group_g.c_str(), group_h.c_str(), check.c_str(),
                    static_cast<uint32_t>(direction));
}

uint16_t U16(int v) { return static_cast<uint16_t>(v); }

int ApplyGeneralSection(int number, const ReadSection& read) {
  const auto& v = read.values.numbers;
  if (number == settings::kSectionScanMode) {
    // Always applied: without the section the settings stay as read (5).
    if (!read.present) return KXSetScanMode(5);
    // Only the width is checked here; a mode such as 6 passes and is then refused by
    // KXSetScanMode.
    return FitsU32(v[0]) ? KXSetScanMode(static_cast<uint32_t>(v[0])) : KX_BAD_PARAMETER;
  }
  if (!read.present) return 0;
  switch (number) {
    case settings::kSectionPrintWeight:
      return AllFitU16(v, {0}) ? KXSetPrintWeight(U16(v[0])) : KX_BAD_PARAMETER;
    case settings::kSectionDecodeCentering: {
      // The window takes its values in another order than the keys: 10, 20, 30, 40 in places 1 to
      // 4 become {30, 10, 40, 20}.
      if (!FitsU32(v[0]) || !AllFitU16(v, {1, 2, 3, 4})) return KX_BAD_PARAMETER;
      // Keys: Enable Centering, Top, Bottom, Left, Right.
      const CenteringWindow window{U16(v[3]), U16(v[1]), U16(v[4]), U16(v[2])};
      return KXSetDecodeCenteringWindow(static_cast<uint32_t>(v[0]), &window);
    }
    case settings::kSectionLedIntensity:
      return AllFitU16(v, {0, 1}) ? KXSetLEDIntensity(U16(v[0]), U16(v[1])) : KX_BAD_PARAMETER;
    case settings::kSectionExposure: {
      ExposureSettings exposure{};
      // The record is sent only after the loop, so one negative value keeps all the exposure
      // values back.
      for (int i = 0; i < KX_EXPOSURE_VALUES; ++i) {
        if (!FitsU32(v[static_cast<std::size_t>(i)])) return KX_BAD_PARAMETER;
        exposure.values[i] = static_cast<uint32_t>(v[static_cast<std::size_t>(i)]);
      }
      return KXSetExposureSettings(&exposure);
    }
    case settings::kSectionMultiStep:
      return AllFitU16(v, {0, 1, 2}) ? KXSetDecodeMode(U16(v[0]), U16(v[1]), U16(v[2])) : KX_BAD_PARAMETER;
    case settings::kSectionIndicator:
      return AllFitU16(v, {0, 1}) ? KXSetIndicator(U16(v[0]), U16(v[1])) : KX_BAD_PARAMETER;
    case settings::kSectionDecodeTime:
      // Both limits are checked before the first is set, so a bad second value leaves the first
      // unsent too.
      if (!AllFitU16(v, {0, 1})) return KX_BAD_PARAMETER;
      KXSetSearchTimeLimit(U16(v[0]));  // its result is not reported
      return KXSetDecodeAttemptLimit(U16(v[1]));
    default:
      return 0;
  }
}

}  // namespace

}  // namespace kx

using namespace kx;

// A bad path or an unreadable file ends the load before any setting is sent. After that a failing
// section does not stop the others, so settings can be partly changed when an error is returned.
int KXLoadConfigFile(const char16_t* path) {
  const auto file = CallerPath(path);
  if (!file) return KX_BAD_PARAMETER;
  std::string bytes;
  if (int r = settings::ReadSettingsFile(*file, bytes)) return r;
  const auto& table = settings::ReaderSettingsTable();
  const settings::ReadSettings read = settings::ParseSettingsText(bytes, table);

  std::array<int, settings::kReaderSectionCount> results{};
  // Order matters because sections overlap: a preset scan mode rewrites exposure values and the
  // illumination, which have sections of their own. Results are stored by section number, so
  // FirstFailure reports the lowest failing number, not the section that failed first in time.
  for (int n : table.write_order) {
    const auto& section = table.sections[static_cast<std::size_t>(n)];
    const auto& found = read.sections[static_cast<std::size_t>(n)];
    // OCR has its own key layout with texts, so it is picked out before the number ranges are
    // tested.
    if (n == settings::kSectionOcr)
      results[static_cast<std::size_t>(n)] = ApplyOcrSection(found);
    else if (n < settings::kSymbologySections)
      results[static_cast<std::size_t>(n)] = ApplySymbologySection(section, found);
    else
      results[static_cast<std::size_t>(n)] = ApplyGeneralSection(n, found);
  }
  return FirstFailure(results);
}
