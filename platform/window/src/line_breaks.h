// Where a line of Japanese text may break (kinsoku): closing brackets and
// punctuation, small kana, the long vowel mark and the sound marks never
// begin a line, and opening brackets never end one. A line that would break
// there gives its last characters to the next line instead.
#pragma once

namespace ce::win {

bool MayBeginLine(char16_t c);
bool MayEndLine(char16_t c);

}  // namespace ce::win
