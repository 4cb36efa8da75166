// Hotwatcher's resources: the key modes' icons, drawn at 16 x 16 (a glyph in
// a frame), and the window title.
#include "ce/resource.h"
#include "hotwatcher.h"

namespace hotwatcher {
namespace {

using namespace ce;

// 'o' the frame, '#' the glyph, '.' the paper.
IconResource Glyph(std::vector<std::string> rows) {
  // Frame and glyph share one ink, so 'o' and '#' draw the same colour; they are separate letters
  // only to keep the pictures readable. Those two and '.' are the palette's only entries, so a
  // picture must use no other character.
  const COLORREF ink = RGB(0, 0, 128), paper = RGB(255, 255, 255);
  return IconResource{.art = PixelArt{.rows = std::move(rows), .palette = {{'o', ink}, {'#', ink}, {'.', paper}}}};
}

// The pictures keep one row of pixels a line.
// clang-format off
// KeyMode 4: small a.
IconResource SmallA() {
  // Sixteen strings of sixteen characters, frame included. The glyph fills rows 4 to 11, counting
  // the top frame as row 0, while the capitals fill rows 2 to 12; the lower height helps tell this
  // icon from the one for mode 3.
  return Glyph({"oooooooooooooooo",
                "o..............o",
                "o..............o",
                "o..............o",
                "o....######....o",
                "o...##....##...o",
                "o.........##...o",
                "o....#######...o",
                "o...##....##...o",
                "o...##....##...o",
                "o...##...###...o",
                "o....####.###..o",
                "o..............o",
                "o..............o",
                "o..............o",
                "oooooooooooooooo"});
}

// KeyMode 2: F.
IconResource LetterF() {
  // Registered as 130, although its mode is 2: icon ids do not follow the mode numbers, and
  // ShowKeyMode goes through kKeyModeIconTable to find them. Computing 129 + mode would give 131
  // here, the hiragana.
  return Glyph({"oooooooooooooooo",
                "o..............o",
                "o...########...o",
                "o...########...o",
                "o...##.........o",
                "o...##.........o",
                "o...##.........o",
                "o...#######....o",
                "o...#######....o",
                "o...##.........o",
                "o...##.........o",
                "o...##.........o",
                "o...##.........o",
                "o..............o",
                "o..............o",
                "oooooooooooooooo"});
}

// KeyMode 5: hiragana a.
IconResource HiraganaA() {
  // Some strokes are one pixel wide, where the letters use two, to fit the loop between columns 3
  // and 13. Should icon 131 fail to load, ShowKeyMode returns before it touches the tray, which
  // then goes on showing the previous mode's picture.
  return Glyph({"oooooooooooooooo",
                "o.....##.......o",
                "o.###########..o",
                "o.....##.......o",
                "o.....##.####..o",
                "o....#####..##.o",
                "o...##.##....#.o",
                "o..##..#.....#.o",
                "o..#...#.....#.o",
                "o..#..##....##.o",
                "o..#.##....##..o",
                "o..###....##...o",
                "o.........#....o",
                "o..............o",
                "o..............o",
                "oooooooooooooooo"});
}

// KeyMode 6: katakana a.
IconResource KatakanaA() {
  // The glyph runs from row 2 to row 13, one row lower than the Latin letters, because the long
  // stroke to the lower left needs the room.
  return Glyph({"oooooooooooooooo",
                "o..............o",
                "o.###########..o",
                "o.###########..o",
                "o.........##...o",
                "o.....##.##....o",
                "o.....####.....o",
                "o.....###......o",
                "o.....##.......o",
                "o.....##.......o",
                "o....##........o",
                "o....##........o",
                "o...##.........o",
                "o..##..........o",
                "o..............o",
                "oooooooooooooooo"});
}

// KeyMode 3: capital A.
IconResource CapitalA() {
  // Mirrored about columns 7 and 8, the middle of an even width, so the tip is two pixels wide.
  // The system library's input mode 4 is key mode 3 and ends up at this picture as well; the two
  // numberings must not be mixed.
  return Glyph({"oooooooooooooooo",
                "o..............o",
                "o......##......o",
                "o......##......o",
                "o.....####.....o",
                "o.....#..#.....o",
                "o....##..##....o",
                "o....##..##....o",
                "o...##....##...o",
                "o...########...o",
                "o...########...o",
                "o..##......##..o",
                "o..##......##..o",
                "o..............o",
                "o..............o",
                "oooooooooooooooo"});
}

// KeyMode 0: L.
IconResource LetterL() {
  // Mode 0 is a real mode with its own picture, not a sign for "none": ShowKeyMode rejects only
  // values from kKeyModes upwards.
  return Glyph({"oooooooooooooooo",
                "o..............o",
                "o...##.........o",
                "o...##.........o",
                "o...##.........o",
                "o...##.........o",
                "o...##.........o",
                "o...##.........o",
                "o...##.........o",
                "o...##.........o",
                "o...##.........o",
                "o...########...o",
                "o...########...o",
                "o..............o",
                "o..............o",
                "oooooooooooooooo"});
}

// KeyMode 1: digit one.
IconResource DigitOne() {
  // Besides standing for mode 1, this is the picture the tray entry starts with. Whatever the mode
  // in force, a 1 can be seen until the window handles the notice it posts to itself in WM_CREATE.
  return Glyph({"oooooooooooooooo",
                "o..............o",
                "o......##......o",
                "o.....###......o",
                "o....####......o",
                "o......##......o",
                "o......##......o",
                "o......##......o",
                "o......##......o",
                "o......##......o",
                "o......##......o",
                "o....######....o",
                "o....######....o",
                "o..............o",
                "o..............o",
                "oooooooooooooooo"});
}

// KeyMode 7: P.
IconResource LetterP() {
  // Its id is 139, not 136: the ids in kResources jump after 135, one more reason to look them up
  // in the table. The system library's input mode 6 leads here.
  return Glyph({"oooooooooooooooo",
                "o..............o",
                "o...#######....o",
                "o...########...o",
                "o...##....##...o",
                "o...##....##...o",
                "o...########...o",
                "o...#######....o",
                "o...##.........o",
                "o...##.........o",
                "o...##.........o",
                "o...##.........o",
                "o...##.........o",
                "o..............o",
                "o..............o",
                "oooooooooooooooo"});
}

// KeyMode 8: N.
IconResource LetterN() {
  // The diagonal moves one column to the right with each row and crosses the middle, columns 7 and
  // 8, at row 6. Mode 8 is the highest one shown; a notice with 9 is ignored, so another picture
  // would also need a larger kKeyModes and an entry in the icon table.
  return Glyph({"oooooooooooooooo",
                "o..............o",
                "o..##......##..o",
                "o..###.....##..o",
                "o..####....##..o",
                "o..##.##...##..o",
                "o..##..##..##..o",
                "o..##...##.##..o",
                "o..##....####..o",
                "o..##.....###..o",
                "o..##......##..o",
                "o..##......##..o",
                "o..##......##..o",
                "o..............o",
                "o..............o",
                "oooooooooooooooo"});
}
// clang-format on

const Resources kResources{
    .strings = {{kTitleString, u"Hotwatcher"}},
    .icons = {{129, SmallA()},
              {130, LetterF()},
              {131, HiraganaA()},
              {132, KatakanaA()},
              {133, CapitalA()},
              {134, LetterL()},
              {135, DigitOne()},
              {139, LetterP()},
              {140, LetterN()}},
};
// Nothing refers to this object by name; constructing it is what registers the table. It has to
// stay below kResources, since objects at namespace scope in one source file are constructed in
// the order of their definitions.
const ResourceRegistration kRegistered(kResources);

}  // namespace
}  // namespace hotwatcher
