// KXDemo's resources: its strings, the command bar's menu (102), the
// accelerators (2), the about dialog (103), the barcode dialog (104) and the
// program icon (101).
#include "ce/controls.h"
#include "ce/dialog.h"
#include "ce/keyboard.h"
#include "ce/menu.h"
#include "ce/resource.h"
#include "kxdemo.h"

namespace kxdemo {
namespace {

using namespace ce;

// Builds the program's dialogs, menu, key table, icon and texts as plain data and hands them over
// during static initialisation, so that WinMain can load them by id. Each function returns one
// piece, kResources files the pieces under the ids of kxdemo.h, and kRegistered passes the whole
// on. Menu and accelerators carry the command ids that OnCommand switches on.
constexpr DWORD kDialogStyle = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;

// The template has no button of its own: WS_EX_CAPTIONOKBTN puts an OK button in the caption, and
// that is how the box is closed.
DialogTemplate AboutDialogTemplate() {
  return DialogTemplate{
      .style = DS_MODALFRAME | WS_POPUP | WS_CAPTION,
      .ex_style = WS_EX_CAPTIONOKBTN,
      .cx = 140,
      .cy = 40,
      .caption = u"KXDemoのバージョン情報",
      .items = {
          Icon(kIconId, IDC_STATIC, 8, 10),
          LText(u"KXDemo バージョン 1.12", IDC_STATIC, 36, 14, 100, 8, SS_NOPREFIX),
      }};
}

// The symbology and length fields start empty and have their own ids so that text can be set at
// run time. ES_WANTRETURN lets Enter start a new line in the message box instead of pressing a
// default button.
DialogTemplate BarcodeDialogTemplate() {
  return DialogTemplate{
      .style = kDialogStyle,
      .cx = 156,
      .cy = 168,
      .caption = u"バーコード読み取り",
      .items = {
          LText(u"読み取りメッセージ", IDC_STATIC, 4, 4, 120, 8),
          EditText(kMessageEdit, 4, 14, 148, 82,
                   ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | WS_VSCROLL | WS_BORDER),
          LText(u"シンボル", IDC_STATIC, 4, 102, 60, 8),
          LText(u"", kSymbologyField, 10, 112, 142, 8, SS_NOPREFIX),
          LText(u"桁数", IDC_STATIC, 4, 124, 60, 8),
          LText(u"", kLengthField, 10, 134, 60, 8),
          LText(u"バーコード数", IDC_STATIC, 4, 150, 60, 8),
          EditText(kCodeCountEdit, 68, 148, 30, 12, WS_BORDER),
      }};
}

std::vector<MenuItemTemplate> MainMenu() {
  return {
      {.text = u"ファイル",
       .popup = {{.text = u"バーコード読み取り", .id = kCommandBarcodeDialog},
                 {.text = u"画像キャプチャ", .id = kCommandCapture},
                 {.text = u"キャプチャ保存", .id = kCommandCaptureAndSave},
                 {.text = u"ストリーミング", .id = kCommandStreaming},
                 {.text = u"サインキャプチャ", .id = kCommandSignature},
                 {},
                 {.text = u"終了", .id = kCommandExit}}},
      {.text = u"ヘルプ", .popup = {{.text = u"バージョン情報", .id = kCommandAbout}}},
  };
}

// Alt with the character '/' for the about box, Alt+F4 (the key) for the exit.
std::vector<ACCEL> Accelerators() {
  // Without FVIRTKEY the entry matches the typed character; with it, the virtual key code.
  return {
      ACCEL{FALT, '/', static_cast<WORD>(kCommandAbout)},
      ACCEL{static_cast<BYTE>(FVIRTKEY | FALT), VK_F4, static_cast<WORD>(kCommandExit)},
  };
}

// A gray picture under the reader's red beam, 16 x 16.
PixelArt IconArt() {
  // Sixteen strings of sixteen characters, each character a key of the palette. Colours hold red
  // in the low byte, so 0x0000FF is the red beam.
  return PixelArt{
      .rows = {"................",
               ".##############.",
               ".#............#.",
               ".#.gggg..gggg.#.",
               ".#.gkkg..gkkg.#.",
               ".#.gkkg..gkkg.#.",
               ".#.gggg..gggg.#.",
               ".rrrrrrrrrrrrrr.",
               ".#.gggg..gggg.#.",
               ".#.gkkg..gkkg.#.",
               ".#.gkkg..gkkg.#.",
               ".#.gggg..gggg.#.",
               ".#............#.",
               ".##############.",
               "................",
               "................"},
      .palette = {{'#', 0x000000}, {'.', 0xFFFFFF}, {'g', 0x808080}, {'k', 0x404040}, {'r', 0x0000FF}},
  };
}

// The mode titles must stay in the order of the mode commands, since ChooseMode computes the
// string id: kCommandStreaming, 40005 - 38778 = 1227, is kStringModeTitles + 2.
const Resources kResources{
    .dialogs = {{kAboutDialogId, AboutDialogTemplate()}, {kBarcodeDialogId, BarcodeDialogTemplate()}},
    .strings =
        {
            {kStringTitle, u"KXDemo"},
            {kStringWindowClass, u"KXDemoWindow"},
            {kStringModeTitles + 0, u"[ 画像キャプチャ ]"},
            {kStringModeTitles + 1, u"[ キャプチャ保存 ]"},
            {kStringModeTitles + 2, u"[ ストリーミング ]"},
            {kStringModeTitles + 3, u"[ サインキャプチャ ]"},
            {kStringConnectFailed, u"スキャナとの接続に失敗しました。"},
            {kStringNoMemory, u"システムのメモリが不足しています。"},
            {kStringPostalNames + 0, u"イギリス郵便コード"},
            {kStringPostalNames + 1, u"カナダ郵便コード"},
            {kStringPostalNames + 2, u"オーストラリア郵便コード"},
            {kStringPostalNames + 3, u"日本郵便コード"},
            {kStringPostalNames + 4, u"ドイツ郵便コード"},
        },
    .icons = {{kIconId, IconResource{.art = IconArt()}}},
    .accelerators = {{ResourceId(kAcceleratorsId), Accelerators()}},
    .menus = {{ResourceId(kMenuId), MainMenu()}},
};
// Must stay below kResources: objects of one file are initialised in order of definition, so the
// table is complete when it is registered.
const ResourceRegistration kRegistered(kResources);

}  // namespace
}  // namespace kxdemo
