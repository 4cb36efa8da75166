#include "line_breaks.h"

#include <string_view>

namespace ce::win {

namespace {

// Closing brackets and punctuation (full- and half-width), iteration marks,
// small kana, the long vowel mark and the voiced sound marks.
constexpr std::u16string_view kNeverFirst =
    u")]},.:;!?%"
    u"、。，．・：；？！゛゜ヽヾゝゞ々ー‐–—…‥"
    u"）〕］｝〉》」』】〙〗〟’”｠»％"
    u"ぁぃぅぇぉっゃゅょゎゕゖァィゥェォッャュョヮヵヶ"
    u"｡｣､･ｰﾞﾟｧｨｩｪｫｬｭｮｯ";
// Opening brackets.
constexpr std::u16string_view kNeverLast = u"([{（〔［｛〈《「『【〘〖〝‘“｟«｢";

}  // namespace

bool MayBeginLine(char16_t c) { return kNeverFirst.find(c) == std::u16string_view::npos; }
bool MayEndLine(char16_t c) { return kNeverLast.find(c) == std::u16string_view::npos; }

}  // namespace ce::win
