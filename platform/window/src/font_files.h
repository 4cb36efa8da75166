// Which font files the screen's text is drawn from.
//
// The screen's Gothic text comes from bitmap strikes, the hand-drawn pixels
// of one size each that a small LCD shows crisply: the biwidth strikes of
// Debian's xfonts-efont-unicode (10, 12, 14, 16 and 24 pixels, 6-pixel
// half-width and 12-pixel full-width cells at 12, with kana and kanji), with
// their bold and italic forms where installed. A height no strike has, and
// a character a strike lacks, comes from the outline font: a Japanese Gothic
// face, whose file terminal.conf `screen_font` names when set (and then no
// other file is tried, strikes neither); otherwise the files that Debian's
// Japanese font packages install are looked for, and fontconfig is asked
// last. A character no face has is looked for in the other fonts fontconfig
// knows. Each answer is found once per process.
#pragma once
#include <string>
#include <string_view>

namespace ce::win {

// The system font's outline file; empty when there is none (the built-in
// font draws).
std::string SystemFontFile();
// The biwidth strike of that many pixels (the line's height and the em) in
// the style asked for; `styled` tells whether the file has that style (else
// it is the regular strike, to be made bold by the caller). Empty when no
// strike has that height, or when terminal.conf names the screen's font.
struct StrikeFile {
  std::string file;
  bool styled = false;
};
StrikeFile StrikeFor(int pixels, bool bold, bool italic);
// The outline file of a face a program names (LOGFONT lfFaceName) in the
// pitch it asks for: the proportional or Mincho face where one is
// installed, else the system font's file.
std::string FaceFile(std::u16string_view face, bool proportional);
// Whether a face's name asks for Mincho (which has no strikes), or for a
// proportional face.
bool IsMinchoFaceName(std::u16string_view face);
bool IsProportionalFaceName(std::u16string_view face);
// Another font file that has the character; empty when none has.
std::string FallbackFileFor(char16_t c);
// Why the built-in font draws (empty while a font file does, as far as the
// fonts opened so far tell).
std::string FontFileProblem();
// Why the outline font draws at the strikes' heights (empty while the
// system font's strike is found, or terminal.conf names the screen's font).
std::string StrikeProblem();
// A font file that was found but FreeType could not open.
void NoteUnreadable(const std::string& file);

}  // namespace ce::win
