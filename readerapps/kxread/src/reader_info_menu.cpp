// The information menu of the taskbar icon: the reading settings, and the
// exit. Only the exit does anything; the other items show.
#include <string>

#include "ce/menu.h"
#include "ce/message.h"
#include "ce/resource.h"
#include "kxread.h"
#include "readerapps/control_char_names.h"

namespace kxread {

namespace {

using namespace ce;

std::u16string Text(UINT id) { return LoadString(Reader().instance, id); }

std::u16string Number(std::int64_t n) {
  const std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());
}

// The suffix as the menu shows it: a code beyond the keyboard's characters
// types nothing, and shows no name.
std::u16string SuffixName(std::uint32_t add_suffix) {
  const auto c = static_cast<char16_t>(add_suffix & 0xFF);
  return c <= 0x7F ? readerapps::SuffixDisplayName(c) : std::u16string();
}

void Append(HMENU menu, UINT id, const std::u16string& text) { AppendMenu(menu, MF_STRING, id, text); }
void AppendSeparator(HMENU menu) { AppendMenu(menu, MF_SEPARATOR, 0, u""); }

HMENU BuildMenu(ReaderData& r, std::uint32_t scan_mode) {
  const std::u16string read_mode_name = Text(kStringReadModeNames + r.read_mode);
  const std::u16string scan_mode_name = Text(kStringScanModeNames + scan_mode);
  if (r.read_mode == kSingleRead) r.read_times = 1;
  HMENU menu = CreatePopupMenu();
  // Timeout is shown as a signed number, as the settings file writes it.
  Append(menu, kMenuTimeout, Number(static_cast<std::int32_t>(r.settings.timeout)) + u" " + Text(kStringMsec));
  Append(menu, kMenuSuffix, Text(kStringAddSuffix) + u": " + SuffixName(r.settings.add_suffix));
  Append(menu, kMenuLed, Text(kStringLed));
  if (r.led_mark) CheckMenuItem(menu, kMenuLed, MF_BYCOMMAND | MF_CHECKED);
  Append(menu, kMenuBuzzer, Text(kStringBuzzer));
  if (r.buzzer_mark) CheckMenuItem(menu, kMenuBuzzer, MF_BYCOMMAND | MF_CHECKED);
  AppendSeparator(menu);
  Append(menu, kMenuReadMode,
         r.read_mode == kMultiCode
             ? read_mode_name + u" (" + readerapps::SuffixDisplayName(r.separator) + u")"
             : read_mode_name);
  Append(menu, kMenuReadTimes, Text(kStringReadTimes) + u": " + Number(r.read_times));
  AppendSeparator(menu);
  Append(menu, kMenuScanMode, scan_mode_name);
  AppendSeparator(menu);
  Append(menu, kMenuExit, Text(kStringExit));
  return menu;
}

}  // namespace

void ShowReaderInfoMenu() {
  ReaderData& r = Reader();
  if (r.open_menu) {
    // A tap while the menu is open closes it (a tap outside it); no second menu.
    PostMessage(nullptr, WM_LBUTTONDOWN, 0, 0);
    return;
  }
  std::uint32_t scan_mode = 0;
  KXGetScanMode(&scan_mode);
  r.open_menu = BuildMenu(r, scan_mode);
  TrackPopupMenuEx(r.open_menu, TPM_LEFTALIGN | TPM_TOPALIGN, GetSystemMetrics(SM_CXSCREEN) / 2 - 60,
                   GetSystemMetrics(SM_CYSCREEN) - 210, r.window, nullptr);
  DestroyMenu(r.open_menu);
  r.open_menu = nullptr;
}

}  // namespace kxread
