// The command bar: a strip at the top of a main window with the program's
// menu (one button per menu, opening its popup) and the adornments (close,
// help, OK) at the right.
#include <vector>

#include "ce/common_controls.h"
#include "ce/controls.h"
#include "ce/dialog.h"
#include "ce/last_error.h"
#include "ce/menu.h"
#include "ce/message.h"
#include "command_bar_ids.h"
#include "control_support.h"
#include "gdi_internal.h"
#include "screen_font.h"
#include "window_system.h"

namespace ce::win {

namespace {

struct BarState {
  // Owned by the bar: destroyed when another menu replaces it or when the bar goes.
  HMENU menu = nullptr;
  std::vector<HWND> menu_buttons;
  std::vector<HWND> adornments;
};

int BarWidth(HWND bar) {
  RECT r;
  GetClientRect(bar, &r);
  return r.right;
}

// Menu buttons run from the left edge and adornments from the right, each in the order of its
// list.
void Layout(HWND bar, BarState* s) {
  int x = 2;
  for (HWND b : s->menu_buttons) {
    // A title 30 pixels wide gives a button of 40, and the next one starts at 2 + 40 + 2 = 44.
    int w = SystemFont()->Width(GetWindowText(b)) + 10;
    MoveWindow(b, x, 2, w, kCommandBarHeight - 4, 1);
    x += w + 2;
  }
  // On a bar 240 wide the first adornment covers 218 to 238, and an OK button after it 190 to 216.
  int right = BarWidth(bar) - 2;
  for (HWND a : s->adornments) {
    int w = GetWindowText(a) == u"OK" ? 26 : 20;
    MoveWindow(a, right - w, 3, w, kCommandBarHeight - 6, 1);
    right -= w + 2;
  }
}

void AddAdornment(HWND bar, BarState* s, const char16_t* text, int id) {
  // For a child window the menu argument carries the control id. The position is provisional;
  // Layout sets the real one.
  HWND b = CreateWindowEx(0, WC_BUTTON, text, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, 0, 20, 20, bar,
                          reinterpret_cast<HMENU>(static_cast<std::intptr_t>(id)), nullptr, nullptr);
  if (b) s->adornments.push_back(b);
}

LRESULT BarProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto* s = ControlState<BarState>(h);
  switch (msg) {
    case WM_NCCREATE:
      MakeControlState<BarState>(h);
      return DefWindowProc(h, msg, wp, lp);
    case WM_NCDESTROY:
      if (s && s->menu) DestroyMenu(s->menu);
      DropControlState<BarState>(h);
      return 0;
    // The buttons are children of the bar, so their clicks come here and are turned into messages
    // for the main window.
    case WM_COMMAND: {
      HWND parent = GetParent(h);
      int id = LOWORD(wp);
      if (id == kAdornmentClose) {
        SendMessage(parent, WM_CLOSE, 0, 0);
      } else if (id == kAdornmentOk) {
        // To the main window this looks like a click on an IDOK button, except that no control
        // handle comes with it.
        SendMessage(parent, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      } else if (id == kAdornmentHelp) {
        HELPINFO info{sizeof(HELPINFO), 1, 0, parent, 0, {0, 0}};
        SendMessage(parent, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
      } else if (id >= kMenuButtonFirst && s && s->menu) {
        // The id holds the menu's position: kMenuButtonFirst + 2 opens the third one. The
        // adornment ids lie below that range, so the two cannot be confused.
        HMENU sub = GetSubMenu(s->menu, id - kMenuButtonFirst);
        RECT r;
        // lp is the handle of the clicked button; the popup opens at its lower left corner.
        GetWindowRect(reinterpret_cast<HWND>(lp), &r);
        // The main window is the popup's owner, so the chosen command goes to it and not to the
        // bar.
        if (sub) TrackPopupMenuEx(sub, TPM_LEFTALIGN | TPM_TOPALIGN, r.left, r.bottom, parent, nullptr);
      }
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      RECT r;
      GetClientRect(h, &r);
      FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
      RECT line{r.left, r.bottom - 1, r.right, r.bottom};
      FillRect(dc, &line, GetSysColorBrush(COLOR_BTNSHADOW));
      EndPaint(h, &ps);
      return 0;
    }
    default:
      return DefWindowProc(h, msg, wp, lp);
  }
}

}  // namespace

void RegisterCommandBarClass() { RegisterControlClass(WC_COMMANDBAR, BarProc); }

}  // namespace ce::win

namespace ce {

using namespace win;

HWND CommandBar_Create(HINSTANCE instance, HWND parent, int id) {
  RECT r;
  // The width is taken once, from the parent's client area at this moment.
  if (!GetClientRect(parent, &r)) return nullptr;
  return CreateWindowEx(0, WC_COMMANDBAR, u"", WS_CHILD | WS_VISIBLE, 0, 0, r.right, kCommandBarHeight, parent,
                        reinterpret_cast<HMENU>(static_cast<std::intptr_t>(id)), instance, nullptr);
}

namespace {
// Takes over the menu in every case: it is kept in the bar, or destroyed on failure. A null menu,
// as from a failed load, is refused and leaves the old menu in place.
BOOL InsertMenubar(HWND bar, HMENU menu) {
  auto* s = ControlState<BarState>(bar);
  // The class test keeps another control's state from being used as a BarState.
  if (!s || !menu || GetClassName(bar) != WC_COMMANDBAR) {
    SetLastError(ERROR_INVALID_PARAMETER);
    if (menu) DestroyMenu(menu);
    return 0;
  }
  if (s->menu) DestroyMenu(s->menu);
  for (HWND b : s->menu_buttons) DestroyWindow(b);
  s->menu_buttons.clear();
  s->menu = menu;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    std::u16string title = GetMenuItemText(menu, static_cast<UINT>(i), MF_BYPOSITION);
    // The id comes from the item's position and not from the list of buttons, so a button that
    // could not be created does not shift the menus of the others.
    HWND b = CreateWindowEx(0, WC_BUTTON, title, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, 0, 10, 10, bar,
                            reinterpret_cast<HMENU>(static_cast<std::intptr_t>(kMenuButtonFirst + i)), nullptr,
                            nullptr);
    if (b) s->menu_buttons.push_back(b);
  }
  Layout(bar, s);
  return 1;
}
}  // namespace

BOOL CommandBar_InsertMenubar(HWND bar, HINSTANCE instance, WORD menu_id, WORD) {
  return InsertMenubar(bar, LoadMenu(instance, static_cast<int>(menu_id)));
}

BOOL CommandBar_InsertMenubarEx(HWND bar, HINSTANCE instance, const char16_t* menu_name, WORD) {
  return InsertMenubar(bar, LoadMenu(instance, menu_name));
}

BOOL CommandBar_AddAdornments(HWND bar, DWORD flags, DWORD) {
  auto* s = ControlState<BarState>(bar);
  if (!s || GetClassName(bar) != WC_COMMANDBAR) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Adornments are added once; a later call succeeds without looking at its flags.
  if (!s->adornments.empty()) return 1;
  // Added first and whatever the flags say, so the close button stands at the far right.
  AddAdornment(bar, s, u"X", kAdornmentClose);
  if (flags & CMDBAR_OK) AddAdornment(bar, s, u"OK", kAdornmentOk);
  if (flags & CMDBAR_HELP) AddAdornment(bar, s, u"?", kAdornmentHelp);
  Layout(bar, s);
  return 1;
}

BOOL CommandBar_Show(HWND bar, BOOL show) {
  ShowWindow(bar, show ? SW_SHOW : SW_HIDE);
  return 1;
}

// A hidden bar still reports its full height.
int CommandBar_Height(HWND bar) { return IsWindow(bar) ? kCommandBarHeight : 0; }

// The bar keeps ownership, so the caller must not destroy the menu.
HMENU CommandBar_GetMenu(HWND bar, WORD) {
  auto* s = ControlState<BarState>(bar);
  return s && GetClassName(bar) == WC_COMMANDBAR ? s->menu : nullptr;
}

BOOL CommandBar_IsVisible(HWND bar) { return IsWindowVisible(bar); }

}  // namespace ce
