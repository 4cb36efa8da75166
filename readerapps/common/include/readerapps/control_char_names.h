// How the reader programs show a character that is typed after a result or
// that separates codes: control characters and the blank by their names.
#pragma once
#include <string>

namespace readerapps {

// "<NULL>", "<SOH>", ... "<US>", "<SP>" for codes 0 to 32, "<DEL>" for 127,
// any other code the character itself.
std::u16string SuffixDisplayName(char16_t code);

}  // namespace readerapps
