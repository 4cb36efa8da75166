// The terminal's locale items.
#include "ce/locale.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "ce/last_error.h"
#include "ce/terminal.h"
#include "ce/text.h"

namespace ce {

int GetLocaleInfo(LCID locale, LCTYPE type, char16_t* data, int chars) {
  if ((locale != LOCALE_SYSTEM_DEFAULT && locale != LOCALE_USER_DEFAULT) || type != LOCALE_SLANGUAGE || chars < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string language = kDefaultLanguage;
  // The default serves twice: when no terminal exists, and as the fallback when its configuration
  // names no language.
  if (Terminal::HasCurrent()) language = Terminal::Current().Conf().Get("language", language);
  const std::u16string text = Utf8ToUtf16(language);
  const int needed = static_cast<int>(text.size()) + 1;
  // The size query comes before the check of `data`, so a null pointer is fine with `chars` 0.
  if (chars == 0) return needed;
  if (data == nullptr || chars < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::copy(text.begin(), text.end(), data);
  data[text.size()] = u'\0';
  return needed;
}

// A name that does not fit 64 characters with its terminator makes the call fail, which counts as
// not Japanese.
bool SystemSpeaksJapanese() {
  char16_t name[64];
  return GetLocaleInfo(LOCALE_SYSTEM_DEFAULT, LOCALE_SLANGUAGE, name, 64) != 0 &&
         std::u16string_view(name) == u"日本語";
}

}  // namespace ce
