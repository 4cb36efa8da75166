// OCR setup: the font, the template (or one of two presets for Japanese book
// codes), the character groups G and H, the check set and the direction.
// Texts longer than the settings file can carry (template 511 characters,
// the others 59) are refused with 15 before anything is sent.
#include <optional>
#include <string>
#include <string_view>

#include "decoder_kit.h"
#include "kxdecodece.h"

using namespace kx;

namespace {

constexpr std::size_t kTemplateChars = KX_OCR_TEMPLATE_CHARS - 1;  // 511
constexpr std::size_t kGroupChars = KX_OCR_GROUP_CHARS - 1;        // 59

constexpr std::u16string_view kDefaultGroupG = u"0123456789-";
constexpr std::u16string_view kDefaultGroupH = u"\\P";
constexpr std::u16string_view kDefaultCheckSet = u"0123456789X";

constexpr std::u16string_view kIsbnJpnName = u"ISBN_JPN";
constexpr std::u16string_view kIsbnJpnTemplate = u"ISBNggggggggggggc";
constexpr std::u16string_view kIsbnCcodeJpnName = u"ISBN_CCODE_JPN";
constexpr std::u16string_view kIsbnCcodeJpnTemplate =
    u"ISBNggggggggggggctCdddd hdEtCdddd hddEtCdddd hdddEtCdddd hddddEtCdddd hdddddE";

// The text up to its terminator, looking at no more than `limit` + 1
// characters; nullopt when it is longer than `limit`.
std::optional<std::u16string_view> Bounded(const char16_t* text, std::size_t limit) {
  std::size_t n = 0;
  while (n <= limit && text[n] != 0) ++n;
  if (n > limit) return std::nullopt;
  return std::u16string_view(text, n);
}

// A group as given, or its default when none is given.
std::optional<std::u16string> Group(const char16_t* given, std::u16string_view fallback) {
  if (!given) return std::u16string(fallback);
  auto text = Bounded(given, kGroupChars);
  if (!text) return std::nullopt;
  return std::u16string(*text);
}

std::u16string_view ChooseTemplate(std::u16string_view given) {
  if (given.starts_with(kIsbnJpnName)) return kIsbnJpnTemplate;
  if (given.starts_with(kIsbnCcodeJpnName)) return kIsbnCcodeJpnTemplate;
  return given;
}

}  // namespace

int KXGetSetupOCR(uint32_t flag, uint32_t* font, char16_t* templ, char16_t* groupG, char16_t* groupH,
                  char16_t* checkSet, uint32_t* direction) {
  return Kit().GetSetupOCR(flag, font, templ, groupG, groupH, checkSet, direction);
}

int KXSetupOCR(uint32_t font, const char16_t* templ, const char16_t* groupG, const char16_t* groupH,
               const char16_t* checkSet, uint32_t direction) {
  if (!templ) return KX_BAD_PARAMETER;
  const auto given = Bounded(templ, kTemplateChars);
  const auto group_g = Group(groupG, kDefaultGroupG);
  const auto group_h = Group(groupH, kDefaultGroupH);
  const auto check_set = Group(checkSet, kDefaultCheckSet);
  if (!given || !group_g || !group_h || !check_set) return KX_BAD_PARAMETER;
  const std::u16string chosen(ChooseTemplate(*given));
  return Kit().SetupOCR(font, chosen.c_str(), group_g->c_str(), group_h->c_str(), check_set->c_str(), direction);
}
