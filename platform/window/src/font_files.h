// Which font files the screen's text is drawn from.
//
// The system font is a Japanese Gothic face: terminal.conf `screen_font`
// names its file when set (and then no other file is tried); otherwise the
// files that Debian's Japanese font packages install are looked for, and
// fontconfig is asked last. A character the face lacks is looked for in the
// other fonts fontconfig knows. Each answer is found once per process.
#pragma once
#include <string>
#include <string_view>

namespace ce::win {

// The system font's file; empty when there is none (the built-in font draws).
std::string SystemFontFile();
// The file of a face a program names (LOGFONT lfFaceName): the proportional
// or Mincho face where one is installed, else the system font's file.
std::string FaceFile(std::u16string_view face);
// Another font file that has the character; empty when none has.
std::string FallbackFileFor(char16_t c);
// Why the built-in font draws (empty while a font file does, as far as the
// fonts opened so far tell).
std::string FontFileProblem();
// A font file that was found but FreeType could not open.
void NoteUnreadable(const std::string& file);

}  // namespace ce::win
