// KXRead's resources: its string table and the taskbar icon.
#include "ce/resource.h"
#include "kxread.h"

namespace kxread {
namespace {

using namespace ce;

// A bar code under the reader's red beam, 16 x 16.
PixelArt IconArt() {
  // Each character of a row picks its colour from the palette, so a new character needs an entry
  // there. The low byte of a colour is its red part: 0x0000FF draws the beam red.
  return PixelArt{
      .rows = {"................",
               ".##############.",
               ".#............#.",
               ".#.#.##.#.###.#.",
               ".#.#.##.#.###.#.",
               ".#.#.##.#.###.#.",
               ".#.#.##.#.###.#.",
               ".rrrrrrrrrrrrrr.",
               ".#.#.##.#.###.#.",
               ".#.#.##.#.###.#.",
               ".#.#.##.#.###.#.",
               ".#.#.##.#.###.#.",
               ".#............#.",
               ".##############.",
               "................",
               "................"},
      .palette = {{'#', 0x000000}, {'.', 0xFFFFFF}, {'r', 0x0000FF}},
  };
}

// The menu finds a mode's name by adding the mode to the first identifier, so each run of names
// must stay unbroken and in mode order: read mode 2 loads string 1627, scan mode 5 string 1930.
const Resources kResources{
    .strings =
        {
            {kStringBadParameter, u"不正なパラメータによりエラーが起こりました。"},
            {kStringConnectFailed, u"スキャナとの接続に失敗しました。"},
            {kStringNoMemory, u"システムのメモリが不足しています。"},
            {kStringReadModeNames + 0, u"通常"},
            {kStringReadModeNames + 1, u"多段読み"},
            {kStringReadModeNames + 2, u"一括読み"},
            {kStringMsec, u"msec"},
            {kStringAddSuffix, u"追加出力"},
            {kStringLed, u"LED"},
            {kStringBuzzer, u"ブザー"},
            {kStringReadTimes, u"読み取り回数"},
            {kStringExit, u"終了"},
            {kStringScanModeNames + 0, u"デフォルト"},
            {kStringScanModeNames + 1, u"屋外"},
            {kStringScanModeNames + 2, u"屋内(窓際)"},
            {kStringScanModeNames + 3, u"屋内"},
            {kStringScanModeNames + 4, u"倉庫"},
            {kStringScanModeNames + 5, u"ユーザ指定"},
        },
    .icons = {{kIconId, IconResource{.art = IconArt()}}},
};
// Constructed during static initialization, before main asks for a string or the icon. It must
// stay below kResources: objects of one source file are initialized in the order of their
// definitions.
const ResourceRegistration kRegistered(kResources);

}  // namespace
}  // namespace kxread
