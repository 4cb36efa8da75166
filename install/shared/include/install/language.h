// The installers' messages: each an (English, Japanese) pair.
#pragma once
#include <string>

namespace install {

struct MessagePair {
  const char16_t* english;
  const char16_t* japanese;
  const char16_t* In(bool japanese_text) const { return japanese_text ? japanese : english; }
};

inline constexpr char16_t kJapaneseLanguageName[] = u"日本語";
inline constexpr char16_t kEnglishLanguageName[] = u"English";
inline constexpr char16_t kSetupCaption[] = u"Setup";

// The name of the system default locale's language (LOCALE_SLANGUAGE), empty
// when it cannot be read.
std::u16string SystemLanguageName();

}  // namespace install
