// Mirrel's resources: the texts, the command bar's menu, the accelerator
// table, the two settings dialogs with their pictures, the progress dialog
// and the program's icon.
#include "ce/common_controls.h"
#include "ce/controls.h"
#include "ce/dialog.h"
#include "ce/menu.h"
#include "ce/resource.h"
#include "ce/text.h"
#include "mirrel/progress.h"
#include "shell.h"

namespace mirrel::shell {
namespace {

using namespace ce;

// Gathers the dialogs, texts, pictures, menu and keys into one constant table, kResources, and
// registers it through kRegistered while the program's static objects are made, before main's body
// runs. Small functions return the dialog templates and pictures by value, and the table files
// each under its id. Those ids are the only tie to the rest of the program: the dialog procedures,
// LoadString and WinMain ask for entries by number, so an id changed on one side alone breaks the
// lookup.
constexpr DWORD kDialogStyle = DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU;

// Both settings dialogs show this in a label of 148 by 56 units. The adjacent literals join into
// one string without a line break, so the label wraps it.
constexpr const char16_t* kWarning =
    u"起動中のほかのｱﾌﾟﾘｹｰｼｮﾝは、"
    u"すべて終了させて下さい。送受信には数"
    u"分かかりますが、この間ﾍﾟﾝﾀｯﾌﾟ"
    u"など一切の操作を行わないで下さい。";

// A static control with SS_BITMAP takes its text as the name of the bitmap, and "#" before decimal
// digits means a numeric id: kSendBitmap gives "#4043".
DialogItemTemplate Picture(int bitmap, short x, short y) {
  return Control(u"#" + Utf8ToUtf16(std::to_string(bitmap)), IDC_STATIC, u"Static", SS_BITMAP | WS_VISIBLE, x, y, 24,
                 24);
}

// The ids of the boxes must match kBoxes and the cases of SendSettingsProc. The boxes carry no
// state here; ShowBoxes sets it when the dialog opens. Both buttons are 56 wide, at 16 and 84,
// which leaves 16 units free at each side of the 156.
DialogTemplate SendSettingsTemplate() {
  return DialogTemplate{
      .style = kDialogStyle,
      .cx = 156,
      .cy = 172,
      .caption = u"送信設定",
      .items = {
          Picture(kSendBitmap, 4, 4),
          LText(u"送信する項目を選択して\n"
                u"送信開始ボタンを押してください。",
                IDC_STATIC, 24, 4, 130, 24),
          AutoCheckBox(u"ﾗﾑﾃﾞｨｽｸ", kBoxRamDisk, 8, 32, 70, 12),
          AutoCheckBox(u"ﾌﾗｯｼｭﾃﾞｨｽｸ", kBoxFlashDisk, 8, 46, 70, 12),
          AutoCheckBox(u"日付時刻", kBoxDateAndTime, 8, 60, 70, 12),
          AutoCheckBox(u"DataBase", kBoxDatabases, 8, 74, 70, 12),
          AutoCheckBox(u"Reg.ALL", kBoxRegistryAll, 82, 32, 70, 12),
          AutoCheckBox(u"Reg.User", kBoxRegistryUser, 82, 46, 70, 12),
          AutoCheckBox(u"Reg.System", kBoxRegistrySystem, 82, 60, 70, 12),
          LText(kWarning, IDC_STATIC, 4, 90, 148, 56),
          PushButton(u"送信開始", kStartButton, 16, 152, 56, 16),
          PushButton(u"キャンセル", IDCANCEL, 84, 152, 56, 16),
      }};
}

// Without boxes the dialog is 60 units shorter than the send one (112 against 172), and its
// buttons move up by the same 60, from 152 to 92.
DialogTemplate ReceiveSettingsTemplate() {
  return DialogTemplate{
      .style = kDialogStyle,
      .cx = 156,
      .cy = 112,
      .caption = u"受信設定",
      .items = {
          Picture(kReceiveBitmap, 4, 4),
          LText(u"受信開始ボタンを押してください。",
                IDC_STATIC, 24, 4, 130, 24),
          LText(kWarning, IDC_STATIC, 4, 32, 148, 56),
          PushButton(u"受信開始", kStartButton, 16, 92, 56, 16),
          PushButton(u"キャンセル", IDCANCEL, 84, 92, 56, 16),
      }};
}

// Modeless, without a caption of its own: each phase sets it.
DialogTemplate ProgressTemplate() {
  // The percent sign is a label of its own, so ShowPercent replaces the digits alone. They are
  // right-aligned and end at 126 (108 + 18), just before the sign at 128, whether they read 5 or
  // 100. The sign's id, 5004, has no constant in shell.h; keep it free when adding controls.
  return DialogTemplate{
      .style = DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_VISIBLE,
      .cx = 140,
      .cy = 66,
      .items = {
          LText(u"", kProgressText, 6, 6, 128, 12),
          Control(u"", kProgressBar, PROGRESS_CLASS, WS_VISIBLE | WS_BORDER, 6, 22, 100, 10),
          RText(u"0", kProgressPercent, 108, 23, 18, 10),
          LText(u"%", 5004, 128, 23, 8, 10),
          PushButton(u"キャンセル", kProgressCancel, 42, 42, 56, 16),
      }};
}

// The pictures of the settings dialogs: a terminal with its infrared beam,
// red while it sends, green while it receives.
PixelArt Terminal(COLORREF beam) {
  // Each character is one pixel of a 24 by 16 picture, coloured through the palette; only 'x'
  // depends on the caller. A COLORREF has red in its lowest byte, so the 0x2020D0 given for
  // sending is mostly red.
  return PixelArt{
      .rows = {"                        ",
               "  kkkkkkkkkk            ",
               "  kwwwwwwwwk        x   ",
               "  kwbbbbbbwk       x  x ",
               "  kwbbbbbbwk  x   x  x  ",
               "  kwbbbbbbwk x   x  x   ",
               "  kwbbbbbbwk  x   x  x  ",
               "  kwwwwwwwwk       x  x ",
               "  kwgwgwgwwk        x   ",
               "  kwwwwwwwwk            ",
               "  kwgwgwgwwk            ",
               "  kwwwwwwwwk            ",
               "  kwgwgwgwwk            ",
               "  kwwwwwwwwk            ",
               "  kkkkkkkkkk            ",
               "                        "},
      .palette = {{'k', 0x202020}, {'w', 0xF0F0F0}, {'b', 0x3060C0}, {'g', 0x808080}, {'x', beam}},
  };
}

// Must stay above kRegistered, since objects in one file are made in the order they are written.
// FailureText loads a string by the value of the CopyResult itself, so the ids of the failure
// texts have to agree with those values. The menu and the accelerators can share 1001 because each
// kind has its own list. Ctrl+Q sends kCommandCloseRequest, while the menu's last item sends
// kCommandClose.
const Resources kResources{
    .dialogs = {{kSendSettingsDialog, SendSettingsTemplate()},
                {kReceiveSettingsDialog, ReceiveSettingsTemplate()},
                {kProgressDialog, ProgressTemplate()}},
    .strings =
        {
            {kTextVersion, u"Mirrel Ver 1.04"},
            {kTextSendButton, u"送信"},
            {kTextReceiveButton, u"受信"},
            {kTextTitle, u"Mirrel"},
            {kTextFinished, u"終了しました"},
            {kTextSendFailed, u"送信に失敗しました"},
            {kTextReceiveFailed, u"受信に失敗しました"},
            {kTextRestart, u"再起動しますか？"},
            {kTextNameNotSendable, u"送信できない名前です"},
            {kTextPathTooLong, u"パスが長すぎます"},
            {kTextSend, u"送信"},
            {kTextScanningRegistry, u"レジストリを調査中です"},
            {kTextScanningDatabases,
             u"データベースを調査中です"},
            {kTextScanningFiles, u"ファイルを調査中です"},
            {kTextSending, u"送信中です"},
            {kTextReceive, u"受信"},
            {kTextReceiving, u"受信中です"},
            {kTextChangingRegistry, u"レジストリを変更中です"},
            {kTextChangingDatabases,
             u"データベースを変更中です"},
        },
    .icons = {{kProgramIcon, IconResource{.label = u"M", .ink = 0xFFFFFF, .paper = 0x206040}}},
    .bitmaps = {{kSendBitmap, Terminal(0x2020D0)}, {kReceiveBitmap, Terminal(0x20A020)}},
    .accelerators = {{kAccelerators, {ACCEL{FVIRTKEY | FCONTROL, 'Q', static_cast<WORD>(kCommandCloseRequest)}}}},
    .menus = {{kMenu,
               {MenuItemTemplate{
                   .text = u"ﾌｧｲﾙ",
                   .popup = {{.text = u"送信", .id = kCommandSend},
                             {},
                             {.text = u"受信", .id = kCommandReceive},
                             {},
                             {.text = u"閉じる", .id = kCommandClose}}}}}},
};
// Named nowhere else: making the object is what registers the table. As this file offers no symbol
// to others, a linker taking it from a static library could leave it out, and the resources with
// it.
const ResourceRegistration kRegistered(kResources);

}  // namespace
}  // namespace mirrel::shell
