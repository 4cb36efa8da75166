/*
 * Reads the system default language's name into a fixed, zeroed buffer of 80 characters.
 */
#include "install/language.h"

#include "ce/locale.h"

namespace install {

std::u16string SystemLanguageName() {
  char16_t name[80] = {};
  if (ce::GetLocaleInfo(ce::LOCALE_SYSTEM_DEFAULT, ce::LOCALE_SLANGUAGE, name, 80) == 0) return {};
  return name;
}

}  // namespace install
