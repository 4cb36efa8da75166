// WlanPower's resources: dialog 104, the program icon 101, the command bar
// menu 102 and strings 1 to 3.
#include "ce/controls.h"
#include "ce/dialog.h"
#include "ce/resource.h"
#include "wlan_power.h"

namespace wlanpower {
namespace {

using namespace ce;

// The radio button ids are 1003 + level, and the dialog procedure converts both ways by that sum:
// level 2 is 1005. The ids must therefore stay consecutive. WS_GROUP on LEVEL 0 opens the radio
// group and on the check box ends it, so choosing a level clears only the other levels.
DialogTemplate PowerDialogTemplate() {
  return DialogTemplate{.style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                        .cx = 150,
                        .cy = 132,
                        .caption = u"Set WLAN Power",
                        .items = {
                            LText(u"無線LAN電源モード", IDC_STATIC, 6, 4, 138, 10),
                            AutoRadioButton(u"LEVEL 0 : 省電力無効", kLevelButton0, 12, 16, 132, 10, WS_GROUP),
                            AutoRadioButton(u"LEVEL 1 : 省電力有効", kLevelButton0 + 1, 12, 28, 132, 10),
                            AutoRadioButton(u"LEVEL 2", kLevelButton0 + 2, 12, 40, 132, 10),
                            AutoRadioButton(u"LEVEL 3", kLevelButton0 + 3, 12, 52, 132, 10),
                            AutoRadioButton(u"LEVEL 4", kLevelButton0 + 4, 12, 64, 132, 10),
                            AutoRadioButton(u"LEVEL 5 : 最省電力", kLevelButton5, 12, 76, 132, 10),
                            AutoCheckBox(u"無線LANを使用する", kUseCardBox, 6, 94, 138, 10, WS_GROUP),
                            DefPushButton(u"OK", IDOK, 20, 112, 50, 14, WS_GROUP),
                            PushButton(u"Cancel", IDCANCEL, 80, 112, 50, 14),
                        }};
}

// The title and the class name hold the same text but are loaded separately by WinMain, one for
// the window's caption and one for RegisterClass, so either can change without the other.
const Resources kResources{
    .dialogs = {{kPowerDialog, PowerDialogTemplate()}},
    .strings = {{kTitleString, u"Set WLAN Power"},
                {kWindowTextString, u"Set WLAN Power"},
                {kClassString, u"Set WLAN Power"}},
    .icons = {{kProgramIcon, IconResource{.label = u"W", .ink = 0xFFFFFF, .paper = 0x8B4513}}},
    // The main window is never shown; its command bar's menu has no commands.
    .menus = {{kMainMenu, {}}},
};
// Registers the table through its constructor, and so must follow kResources, which has to be
// built first.
const ResourceRegistration kRegistered(kResources);

}  // namespace
}  // namespace wlanpower
