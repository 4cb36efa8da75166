// KXSet's resources: the ten pages' dialog templates, the string table and
// the icon.
#include "ce/common_controls.h"
#include "ce/controls.h"
#include "ce/dialog.h"
#include "ce/resource.h"
#include "kxset.h"

namespace kxset {
namespace {

using namespace ce;

// Every page is 133 x 139 dialog units in the font "System" at 9 points.
DialogTemplate Page(std::u16string_view caption, std::vector<DialogItemTemplate> items) {
  // All pages share this size, so an item must end within 133 across and 139 down to be seen
  // whole. A property sheet labels the tab with the caption unless the page supplies its own
  // title.
  return DialogTemplate{.style = DS_SETFONT | WS_POPUP | WS_CAPTION,
                        .cx = 133,
                        .cy = 139,
                        .caption = std::u16string(caption),
                        .font_name = u"System",
                        .font_size = 9,
                        .items = std::move(items)};
}

// An up-down that takes the edit box made just before it as its buddy, sits
// at its right edge and shows its position there as a plain number.
DialogItemTemplate UpDown(int id) {
  // UDS_AUTOBUDDY goes by creation order, not by id, so in each page's list the edit box must come
  // directly before its UpDown; an item put between them would break the pair. The position 0, 0
  // is only a placeholder, since UDS_ALIGNRIGHT moves the control to its buddy. UDS_SETBUDDYINT
  // keeps the number in the edit box and the position in step.
  return Control(u"", id, UPDOWN_CLASS,
                 WS_VISIBLE | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS | UDS_NOTHOUSANDS, 0,
                 0, 9, 12);
}
DialogItemTemplate NumberEdit(int id, short x, short y, short cx) { return EditText(id, x, y, cx, 12); }
DialogItemTemplate DropList(int id, short x, short y, short cx, short list_height, DWORD style = 0) {
  // The height given to a combo box includes its dropped list, so list_height is far larger than
  // the closed box. CBS_DROPDOWNLIST allows no typed text: the choice is always an entry or none,
  // which is what TakeSelection relies on.
  return ComboBox(id, x, y, cx, list_height, CBS_DROPDOWNLIST | style);
}
// A label needs an id of its own only when code must reach it, for example to grey it with its
// controls; the others share IDC_STATIC.
DialogItemTemplate Label(std::u16string_view text, short x, short y, short cx, int id = IDC_STATIC) {
  return LText(text, id, x, y, cx, 8);
}

// One check box per symbology, in columns of `rows`.
std::vector<DialogItemTemplate> EnableBoxes(std::initializer_list<std::u16string_view> labels, int first_id,
                                            int rows, short column_width) {
  std::vector<DialogItemTemplate> boxes;
  int k = 0;
  for (std::u16string_view label : labels) {
    // Boxes run down a column before the next one starts. With 7 rows and width 64, k = 8 gives
    // column 1 and row 1: x = 3 + 65 = 68 and y = 5 + 14 = 19.
    const auto x = static_cast<short>(3 + (k / rows) * (column_width + 1));
    const auto y = static_cast<short>(5 + (k % rows) * 14);
    // The id follows the label's place in the list, so inserting or reordering labels changes
    // which id belongs to which symbology.
    boxes.push_back(AutoCheckBox(label, first_id + k, x, y, column_width, 10));
    ++k;
  }
  return boxes;
}

DialogTemplate OneDimensionalPage() {
  // Fourteen boxes, ids 1400 to 1413, in two columns of seven; the second ends at 68 + 64 = 132,
  // just inside the page. The reading page uses some of these ids too, which does no harm because
  // controls are looked up within one page.
  return Page(u"1D", EnableBoxes({u"Code39", u"Codabar (NW7)", u"EAN / JAN 8", u"EAN / JAN 13", u"UPCA", u"UPCE",
                                  u"Int2of5 (ITF)", u"Code93", u"Code128", u"MSI / Plessey", u"IATA", u"Code11",
                                  u"ISBT", u"RSS"},
                                 1400, 7, 64));
}

DialogTemplate TwoDimensionalPage() {
  // Eleven boxes, ids 1450 to 1460: six in the first column and five in the second.
  return Page(u"2D", EnableBoxes({u"Code49", u"PDF417", u"MicroPDF", u"CodaBlock", u"Composite", u"Maxicode",
                                  u"DataMatrix", u"QR Code", u"Aztec", u"Aztec Mesa", u"TLCode39"},
                                 1450, 6, 64));
}

DialogTemplate PostalPage() {
  // Seven labels with seven rows stay in one column, which leaves the full width of 128 for the
  // long names. Their ids are 1500 to 1506.
  return Page(u"郵便", EnableBoxes({u"Postnet", u"Planet", u"オーストラリア郵便コード", u"イギリス郵便コード",
                                    u"カナダ郵便コード", u"ドイツ郵便コード", u"日本郵便コード"},
                                   1500, 7, 128));
}

// The option boxes' labels are set when a symbology is shown. The second to
// fourth may need two lines (the longest add-on labels).
DialogTemplate DetailsPage() {
  constexpr DWORD kWrap = BS_MULTILINE;
  // The boxes are stacked with one unit between them, and the last ends at 128 + 10 = 138 of 139,
  // so making any of them taller means moving or shrinking others. Each of the two number boxes is
  // followed at once by its own up-down.
  return Page(u"詳細設定",
              {DropList(1208, 3, 3, 127, 100, WS_VSCROLL), AutoCheckBox(u"読取有効", 1200, 3, 18, 60, 10),
               Label(u"有効桁数", 3, 32, 36, 1250), NumberEdit(1251, 40, 30, 40), UpDown(1252),
               NumberEdit(1253, 86, 30, 40), UpDown(1254), AutoCheckBox(u"", 1201, 3, 44, 128, 10, kWrap),
               AutoCheckBox(u"", 1202, 3, 55, 128, 16, kWrap), AutoCheckBox(u"", 1203, 3, 72, 128, 16, kWrap),
               AutoCheckBox(u"", 1204, 3, 89, 128, 16, kWrap), AutoCheckBox(u"", 1205, 3, 106, 128, 10, kWrap),
               AutoCheckBox(u"", 1206, 3, 117, 128, 10, kWrap), AutoCheckBox(u"", 1207, 3, 128, 128, 10, kWrap)});
}

DialogTemplate OcrPage() {
  // WS_GROUP on the first radio button opens the group and WS_GROUP on the edit box closes it.
  // Within the group, checking one button clears the others and the arrow keys move between the
  // four.
  std::vector<DialogItemTemplate> items = {
      Label(u"フォント", 3, 3, 60),
      DropList(1801, 3, 12, 62, 60),
      Label(u"向き", 68, 3, 60),
      DropList(1800, 68, 12, 62, 60),
      AutoRadioButton(u"テンプレート", 1803, 3, 28, 62, 10, WS_GROUP | WS_TABSTOP),
      AutoRadioButton(u"ユーザG", 1804, 68, 28, 62, 10),
      AutoRadioButton(u"ユーザH", 1805, 3, 39, 62, 10),
      AutoRadioButton(u"チェックサム", 1806, 68, 39, 62, 10),
      EditText(1802, 3, 51, 127, 44, ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL | WS_GROUP),
  };
  // The order must match kLetters in the OCR page, which picks the character by id - 1807. "BS" is
  // tenth and gets 1816, the id handled there as backspace.
  const std::u16string_view letters[] = {u"a", u"c", u"d", u"e", u"g", u"h", u"l", u"r", u"t", u"BS"};
  // Buttons of 12 units at a pitch of 13: the tenth starts at 3 + 9 * 13 = 120 and ends at 132.
  for (int i = 0; i < 10; ++i)
    items.push_back(PushButton(letters[i], 1807 + i, static_cast<short>(3 + i * 13), 98, 12, 14));
  // 1817 and 1818 must stay adjacent, because the OCR page enables the two check-sum buttons as
  // one run of ids.
  items.push_back(PushButton(u"mod 10", 1817, 3, 116, 40, 14));
  items.push_back(PushButton(u"mod 36", 1818, 46, 116, 40, 14));
  items.push_back(PushButton(u"ISBN", 1819, 89, 116, 41, 14));
  return Page(u"OCR", std::move(items));
}

DialogTemplate DecodePage() {
  // In the lower three rows the edit box has a higher id than its up-down, yet it still stands
  // first in the list, as the pairing needs. Ids 1303 to 1314 cover the four rows without a gap.
  return Page(u"デコード",
              {Label(u"印字濃度", 3, 3, 80), NumberEdit(1300, 12, 13, 36), UpDown(1301),
               Label(u"読取範囲指定", 3, 32, 80), AutoCheckBox(u"ON", 1302, 12, 42, 40, 10),
               Label(u"上位置", 12, 59, 32, 1303), NumberEdit(1304, 48, 57, 40), UpDown(1305),
               Label(u"下位置", 12, 75, 32, 1306), NumberEdit(1308, 48, 73, 40), UpDown(1307),
               Label(u"左位置", 12, 91, 32, 1309), NumberEdit(1311, 48, 89, 40), UpDown(1310),
               Label(u"右位置", 12, 107, 32, 1312), NumberEdit(1314, 48, 105, 40), UpDown(1313)});
}

// The intensity labels take the room "イルミネーションLED" needs (78 units,
// 117 pixels); the boxes and "%" stand right of them, within the page.
DialogTemplate ExposurePage() {
  // The illumination edit box 1351 and up-down 1356 are not neighbours by id: a run from one to
  // the other would also take in 1355, the aimer's up-down. The page procedure therefore enables
  // them one at a time.
  return Page(u"露光・照明",
              {Label(u"スキャンモード設定", 3, 3, 120), DropList(1357, 12, 13, 70, 80),
               Label(u"LED強度設定", 3, 36, 120), Label(u"エイミングLED", 12, 50, 78), NumberEdit(1350, 92, 48, 28),
               UpDown(1355), Label(u"%", 122, 50, 8), Label(u"イルミネーションLED", 12, 66, 78),
               NumberEdit(1351, 92, 64, 28), UpDown(1356), Label(u"%", 122, 66, 8)});
}

DialogTemplate ReadingPage() {
  // The ids carry meaning. A radio button's id less 1401 is the read mode, and 1404 to 1406 and
  // 1407 to 1408 are enabled as runs, which is how the edit box 1405 is greyed without being named
  // in the page's code.
  return Page(u"連続読み",
              {Label(u"デコードモード選択", 3, 3, 120),
               AutoRadioButton(u"通常読み", 1401, 12, 14, 80, 10, WS_GROUP | WS_TABSTOP),
               AutoRadioButton(u"多段読み", 1402, 12, 26, 80, 10), AutoRadioButton(u"一括読み", 1403, 12, 38, 80, 10),
               Label(u"段数", 12, 58, 44, 1404), NumberEdit(1405, 60, 56, 30), UpDown(1406),
               Label(u"区切り文字", 12, 76, 44, 1407), DropList(1408, 60, 74, 60, 90, WS_VSCROLL)});
}

DialogTemplate SystemPage() {
  // Edit box 1707 is paired with up-down 1701 by standing just before it, despite the distant ids.
  // The last check box is 20 units high with BS_MULTILINE so that its long label can wrap.
  return Page(u"システム",
              {Label(u"KXRead設定", 3, 3, 120), Label(u"タイムアウト", 12, 16, 48), NumberEdit(1707, 62, 14, 40),
               UpDown(1701), Label(u"ミリ秒", 104, 16, 26), Label(u"追加出力", 12, 32, 48),
               DropList(1709, 62, 30, 60, 90, WS_VSCROLL), Label(u"読取通知", 3, 52, 120),
               AutoCheckBox(u"LED", 1703, 12, 63, 40, 10), AutoCheckBox(u"ブザー", 1704, 60, 63, 50, 10),
               AutoCheckBox(u"トリガキーによるデバイスの電源ON", 1706, 3, 82, 128, 20, BS_MULTILINE)});
}

DialogTemplate VersionPage() {
  // The text with id 1072 starts empty and is made with LText directly, because Label fixes the
  // height at 8 and this one takes 80 for several lines. The program's own version is literal text
  // here and has to be edited by hand.
  return Page(u"バージョン情報",
              {Icon(kIconId, IDC_STATIC, 6, 6), Label(u"KXSet バージョン 1.12", 36, 12, 95),
               Label(u"ライブラリバージョン情報", 3, 40, 127), LText(u"", 1072, 12, 52, 118, 80)});
}

// Sliders over a bar code, 16 x 16.
PixelArt IconArt() {
  // Each row has 16 characters, one per pixel, and every character used must have an entry in the
  // palette.
  return PixelArt{
      .rows = {"................",
               ".##############.",
               ".#.#.##.#.###.#.",
               ".#.#.##.#.###.#.",
               ".#.#.##.#.###.#.",
               ".##############.",
               "................",
               ".bbbbbbbbbbbbbb.",
               "....kk..........",
               "....kk..........",
               ".bbbbbbbbbbbbbb.",
               ".........kk.....",
               ".........kk.....",
               ".bbbbbbbbbbbbbb.",
               "................",
               "................"},
      .palette = {{'#', 0x000000}, {'.', 0xFFFFFF}, {'b', 0x808080}, {'k', 0x0000FF}},
  };
}

// Built once during static initialization, when the page functions run. Strings loaded as a list
// must have consecutive ids from their base, since FillFromStrings asks for base + i: 4 fonts, 4
// directions and 6 scan modes. The counts are passed by the pages, so an added string also needs a
// change there.
const Resources kResources{
    .dialogs =
        {
            {kPage1D, OneDimensionalPage()},
            {kPage2D, TwoDimensionalPage()},
            {kPagePostal, PostalPage()},
            {kPageDetails, DetailsPage()},
            {kPageOcr, OcrPage()},
            {kPageDecode, DecodePage()},
            {kPageExposure, ExposurePage()},
            {kPageReading, ReadingPage()},
            {kPageSystem, SystemPage()},
            {kPageVersion, VersionPage()},
        },
    .strings =
        {
            {kStringBadParameter, u"不正なパラメータによりエラーが起こりました。"},
            {kStringWriteFailed, u"設定書き込み中にエラーが起こりました。"},
            {kStringReadFailed, u"設定取得中にエラーが起こりました。"},
            {kStringConnectFailed, u"スキャナとの接続に失敗しました。"},
            {1325, u"チェックキャラクタ有効"},
            {1326, u"チェックキャラクタ出力"},
            {1327, u"チェックデジット有効"},
            {1328, u"2桁チェックデジット有効"},
            {1329, u"チェックデジット出力"},
            {1330, u"スタート･ストップコード出力"},
            {1332, u"Full ASCII 変換出力"},
            {1333, u"キャリアメッセージのみ出力"},
            {1334, u"2桁のアドオン出力"},
            {1335, u"5桁のアドオン出力"},
            {1336, u"アドオンがある場合のみ読み取る"},
            {1337, u"アドオンをスペースで区切って出力"},
            {1338, u"システムナンバー出力"},
            {1339, u"12桁UPCAフォーマットで出力"},
            {1340, u"UPCA Mesaコード有効"},
            {1341, u"EAN13 Mesaコード有効"},
            {1342, u"Code39 Mesaコード有効"},
            {1343, u"Code128 Mesaコード有効"},
            {1344, u"Int2of5 Mesaコード有効"},
            {1345, u"Code93 Mesaコード有効"},
            {1346, u"UPCE / EAN Composite有効"},
            {kStringOcrFonts + 0, u"OCR 無効"},
            {kStringOcrFonts + 1, u"OCR A"},
            {kStringOcrFonts + 2, u"OCR B"},
            {kStringOcrFonts + 3, u"US Money"},
            {kStringOcrDirections + 0, u"左から右"},
            {kStringOcrDirections + 1, u"上から下"},
            {kStringOcrDirections + 2, u"右から左"},
            {kStringOcrDirections + 3, u"下から上"},
            {kStringScanModes + 0, u"デフォルト"},
            {kStringScanModes + 1, u"屋外"},
            {kStringScanModes + 2, u"屋内(窓際)"},
            {kStringScanModes + 3, u"屋内"},
            {kStringScanModes + 4, u"倉庫"},
            {kStringScanModes + 5, u"ユーザ指定"},
        },
    .icons = {{kIconId, IconResource{.art = IconArt()}}},
};
// Must stay below kResources: objects in one source file are initialized from top to bottom, so
// the table is complete when this constructor receives it.
const ResourceRegistration kRegistered(kResources);

}  // namespace
}  // namespace kxset
