// Contrast's resources: its strings, the pictures of its gauges, arrow
// buttons and pages, and its icon.
#include <cmath>
#include <string>
#include <vector>

#include "ce/resource.h"
#include "contrast_ids.h"

namespace contrast {
namespace {

using ce::PixelArt;
using ce::RGB;

// The colours of the pictures; '.' is the colour of the pages behind them.
const std::map<char, ce::COLORREF> kPalette = {
    {'.', RGB(212, 208, 200)}, {'k', RGB(0, 0, 0)},       {'g', RGB(128, 128, 128)}, {'l', RGB(232, 232, 232)},
    {'w', RGB(255, 255, 255)}, {'b', RGB(0, 80, 200)},    {'B', RGB(0, 40, 120)},    {'r', RGB(220, 0, 0)},
    {'y', RGB(250, 210, 0)},   {'o', RGB(230, 130, 0)},   {'d', RGB(150, 140, 110)}, {'0', RGB(0, 0, 0)},
    {'1', RGB(32, 32, 32)},    {'2', RGB(64, 64, 64)},    {'3', RGB(96, 96, 96)},    {'4', RGB(128, 128, 128)},
    {'5', RGB(160, 160, 160)}, {'6', RGB(192, 192, 192)}, {'7', RGB(224, 224, 224)}, {'8', RGB(255, 255, 255)},
};

// Each picture gets its own copy of the palette. A character without a palette entry is
// transparent, so a mistyped letter leaves a hole instead of a colour.
PixelArt Art(std::vector<std::string> rows) { return PixelArt{std::move(rows), kPalette}; }

// Rows come first: a pixel is rows[y][x]. The dots are painted in the page colour, so these
// pictures blend into a page but would cover anything else beneath them.
std::vector<std::string> Blank(int width, int height) {
  return std::vector<std::string>(static_cast<std::size_t>(height), std::string(static_cast<std::size_t>(width), '.'));
}

// A scale: a mark every 10 pixels.
PixelArt Marks(int width) {
  // The widths are a multiple of ten plus one, so that the last column carries a mark: 81 gives
  // nine marks at 0 to 80, and 71 gives eight at 0 to 70.
  auto rows = Blank(width, 4);
  for (auto& row : rows)
    for (int x = 0; x < width; x += 10) row[static_cast<std::size_t>(x)] = 'k';
  return Art(rows);
}

// A groove the pointer slides in.
PixelArt Rail(int width) {
  // Dark lines above light ones make the groove look sunken. A rail is 12 pixels longer than its
  // scale: with the 13 pixel pointer, 93 leaves 80 pixels of travel, the distance from the first
  // mark to the last.
  const auto w = static_cast<std::size_t>(width);
  return Art({std::string(w, 'g'), std::string(w, 'k'), std::string(w, 'l'), std::string(w, 'w')});
}

// The pointer: a raised blue slider with a point at its foot.
PixelArt Pointer() {
  // Rows 0 to 18 are the body and rows 19 to 24 the point. Each row is replaced as a whole, so its
  // pieces must add up to 13 characters.
  auto rows = Blank(13, 25);
  for (int y = 0; y < 19; ++y) {
    std::string& row = rows[static_cast<std::size_t>(y)];
    row = y == 0 ? std::string(12, 'w') + "k" : "w" + std::string(10, 'b') + "Bk";
    if (y == 18) row = "w" + std::string(11, 'B') + "k";
  }
  for (int i = 0; i < 6; ++i) {
    std::string& row = rows[static_cast<std::size_t>(19 + i)];
    // Each row loses one pixel on either side. With i = 0 it is 1 + 11 + 1 = 13; with i = 5 it is
    // 5 + 1 + 1 + 1 + 5 = 13.
    const int inner = 13 - 2 * i - 2;
    row = std::string(static_cast<std::size_t>(i), '.') + "w" + std::string(static_cast<std::size_t>(inner), 'B') +
          "k" + std::string(static_cast<std::size_t>(i), '.');
  }
  return Art(rows);
}

// The blocked top steps: red hatching over the rail.
PixelArt Blocked(int width) {
  // Diagonals repeat every four pixels, and rows 11 to 14 are solid, as high as the four-row rail.
  // At ten pixels a step plus the closing mark, width 11 spans one step and 31 spans three.
  auto rows = Blank(width, 25);
  for (int y = 0; y < 25; ++y)
    for (int x = 0; x < width; ++x)
      if ((y >= 11 && y <= 14) || (x + y) % 4 == 0) rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = 'r';
  return Art(rows);
}

// An arrow head pointing left or right.
PixelArt Arrow(bool left) {
  auto rows = Blank(6, 11);
  for (int y = 0; y < 11; ++y) {
    // The distance from the middle row is the number of pixels left out at the tip: row 5 has all
    // six, rows 0 and 10 have one. The right arrow mirrors the column with 5 - x.
    const int from = std::abs(y - 5);
    for (int x = from; x < 6; ++x) rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(left ? x : 5 - x)] = 'k';
  }
  return Art(rows);
}

// Nine boxes from the strongest contrast to the faintest.
PixelArt ContrastPicture() {
  // Boxes are 20 pixels wide and start every 22. The last starts at 176 and ends at 195, which
  // exactly fills the width of 196.
  auto rows = Blank(196, 36);
  for (int box = 0; box < 9; ++box) {
    const int left = box * 22;
    // Box 0 uses '0' (black) and box 8 uses '8' (white). More boxes would need more digits in the
    // palette.
    const char shade = static_cast<char>('0' + box);
    for (int y = 4; y < 32; ++y)
      for (int x = left; x < left + 20; ++x) {
        const bool edge = y == 4 || y == 31 || x == left || x == left + 19;
        rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = edge ? 'k' : shade;
      }
  }
  return Art(rows);
}

// A sun: a disc with eight rays; `dimmed` greys its right half.
PixelArt Sun(int width, int height, bool dimmed) {
  auto rows = Blank(width, height);
  // For an even size the centre lies between two pixels (32 gives 15.5), which keeps the disc
  // symmetrical.
  const double cx = (width - 1) / 2.0, cy = (height - 1) / 2.0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double dx = x - cx, dy = y - cy, r = std::sqrt(dx * dx + dy * dy);
      const double angle = std::atan2(dy, dx) * 4 / std::acos(-1.0);  // rays every 45 degrees
      // The angle is counted in eighths of a turn, so straight down is 2.0 and a whole number lies
      // on a ray. The tolerance of 0.12 is about 5 degrees to each side. Rays start at 9.5,
      // leaving a gap outside the rim at 7.5.
      const bool on_ray = std::abs(angle - std::round(angle)) < 0.12 && r >= 9.5 && r <= 13.5;
      char c = '.';
      if (r <= 6.5) c = 'y';
      if (r > 6.5 && r <= 7.5) c = 'o';
      if (on_ray) c = 'o';
      // This comes last so that it recolours disc, rim and rays alike but leaves the background.
      // At width 28 the centre is 13.5, so columns 14 to 27 turn grey.
      if (dimmed && c != '.' && x > cx) c = 'd';
      rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = c;
    }
  return Art(rows);
}

// The program's icon: a disc, dark on the left and light on the right.
ce::IconResource ProgramIcon() {
  auto rows = Blank(16, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const double dx = x - 7.5, dy = y - 7.5, r = std::sqrt(dx * dx + dy * dy);
      char c = '.';
      if (r <= 7.5) c = x < 8 ? 'k' : 'w';
      // The rim is drawn over both halves, otherwise the white half would have no outline.
      if (r > 6.5 && r <= 7.5) c = 'k';
      rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = c;
    }
  // A copy is changed, because the other pictures need '.' to stay an opaque page colour.
  auto palette = kPalette;
  palette.erase('.');  // transparent around the disc
  return ce::IconResource{.art = PixelArt{rows, palette}};
}

// Must stay below kPalette: objects at this level are built from top to bottom, and the picture
// functions called here read the palette. Bitmap names are also used as control text, as the
// dimming page does with Reduce01, so both places must agree.
const ce::Resources kResources{
    .strings =
        {
            {kTitleString, u"ｺﾝﾄﾗｽﾄ & 明るさ"},
            {kContrastTabString, u"ｺﾝﾄﾗｽﾄ"},
            {kBatteryTabString, u"明るさ(バッテリ)"},
            {kExternalTabString, u"明るさ(外部電源)"},
            {kReduceTabString, u"ﾊﾞｯｸﾗｲﾄ"},
            {kFaintString, u"淡く"},
            {kStrongString, u"濃く"},
            {kContrastHelpString,
             u"次の操作でもｺﾝﾄﾗｽﾄの調整を行うことができます。\r\n"
             u"[機能]を押し、ﾃﾝｷｰの[2]を押すと濃くなり、ﾃﾝｷｰの[3]を押すと淡くなります。"},
            {kDimBoldString, u"ﾊﾞｯｸﾗｲﾄを自動的に減光:"},
            {kDimCheckboxString, u"ﾊﾞｯﾃﾘ使用時に"},
            {kReduceTextString, u"ﾊﾞｯﾃﾘを長持ちさせるために、\r\nﾊﾞｯｸﾗｲﾄを自動的に減光する\r\nことができます。"},
            {kDarkString, u"暗い"},
            {kBrightString, u"明るい"},
            {kBrightTextString, u"ﾊﾞｯｸﾗｲﾄの明るさを調整して\r\n使いやすくできます。"},
            {kOnBatteryString, u"ﾊﾞｯﾃﾘ使用時に"},
            {kOnExternalString, u"外部電源使用時に"},
            {kBrightHelpString,
             u"次の操作でも明るさの調整を行うことが\r\nできます。\r\n"
             u"[機能]を押し、ﾃﾝｷｰの[5]を押すと暗くなり、ﾃﾝｷｰの[6]を押すと明るくなります。"},
            {kOffCheckboxString, u"ﾊﾞｯﾃﾘ使用時に"},
            {kIdleString, u"ｱｲﾄﾞﾙ時間経過後"},
            {kOffExternalString, u"外部電源使用時に"},
            {kOffBoldString, u"ﾊﾞｯｸﾗｲﾄを自動的にｵﾌ:"},
            {kDimLabelString, u"自動減光"},
            {kTimeoutStrings[0], u"5秒"},
            {kTimeoutStrings[1], u"10秒"},
            {kTimeoutStrings[2], u"20秒"},
            {kTimeoutStrings[3], u"30秒"},
            {kTimeoutStrings[4], u"1分"},
            {kTimeoutStrings[5], u"2分"},
            {kTimeoutStrings[6], u"5分"},
        },
    .icons = {{kProgramIcon, ProgramIcon()}},
    .bitmaps =
        {
            {u"MARK", Marks(81)},
            {u"RAIL", Rail(93)},
            {u"MARK02", Marks(71)},
            {u"RAIL02", Rail(83)},
            {u"POINTER", Pointer()},
            {u"TEMPOVER01", Blocked(11)},
            {u"TEMPOVER02", Blocked(31)},
            {u"LEFTARROW", Arrow(true)},
            {u"RIGHTARROW", Arrow(false)},
            {u"CONTRAST01", ContrastPicture()},
            {u"Bright01", Sun(32, 32, false)},
            {u"Reduce01", Sun(28, 32, true)},
        },
};
// Its constructor runs before main, so the resources are registered by the time WinMain loads its
// title. It has to follow kResources, which it is given.
const ce::ResourceRegistration kRegistered(kResources);

}  // namespace
}  // namespace contrast
