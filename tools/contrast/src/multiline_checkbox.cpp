// The multi-line check boxes of the dimming page: a box and a label that
// wraps over several lines. Each is bound to one setting (its flag is the
// checked state) and enables or disables its combo box whenever it paints.
// The mouse works as on a push button (the toggle happens on release inside
// the control), the space bar toggles, and a toggle reaches the page as a
// posted WM_COMMAND.
#include "multiline_checkbox.h"

#include "ce/controls.h"
#include "ce/gdi.h"
#include "ce/keyboard.h"
#include "ce/message.h"
#include "contrast_ids.h"
#include "display_settings.h"
#include "page_support.h"

namespace contrast {

namespace {

using namespace ce;

constexpr RECT kBoxArea{0, 0, 16, 16};
constexpr int kTextLeft = 20;
constexpr int kMaxText = 511;

struct Member {
  const char16_t* class_name;
  bool (*checked)();
  void (*set_checked)(bool);
  int combo_id;
  bool focus_at_creation;
};

constexpr Member kMembers[2] = {
    {kDimCheckboxClass, DimEnabled, SetDimEnabled, kDimComboId, true},
    {kOffCheckboxClass, OffOnBattery, SetOffOnBattery, kOffComboId, false},
};

struct CheckboxState {
  bool focus = false;
  bool pressed = false;  // the button went down on it and the mouse is captured
  bool inside = false;   // while pressed, the pointer is over it
};

CheckboxState g_boxes[2];

// The combo box follows the flag: the dimming one exactly; the switch-off
// one, which the external-power check box shares, is disabled only while
// neither switch-off is on.
void FollowCombo(int k, HWND h) {
  HWND combo = GetDlgItem(GetParent(h), kMembers[k].combo_id);
  if (!combo) return;
  const bool checked = kMembers[k].checked();
  if (k == 0)
    EnableWindow(combo, checked);
  else if (checked)
    EnableWindow(combo, 1);
  else if (!OffOnExternal())
    EnableWindow(combo, 0);
}

void Paint(int k, HWND h) {
  FollowCombo(k, h);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  const CheckboxState& s = g_boxes[k];
  RECT box{0, 1, 16, 16};
  DrawFrameControl(dc, &box, DFC_BUTTON,
                   DFCS_BUTTONCHECK | (kMembers[k].checked() ? DFCS_CHECKED : 0u) |
                       (s.pressed && s.inside ? DFCS_PUSHED : 0u));
  char16_t text[kMaxText + 1] = {};
  GetWindowText(h, text, kMaxText + 1);
  RECT client;
  GetClientRect(h, &client);
  RECT area = client;
  area.left = kTextLeft;
  SetBkMode(dc, TRANSPARENT);
  DrawText(dc, text, &area, DT_WORDBREAK);
  if (s.focus) {
    RECT measured{kTextLeft, client.top + 1, client.right - 1, client.bottom - 1};
    DrawText(dc, text, &measured, DT_WORDBREAK | DT_CALCRECT);
    InflateRect(&measured, 1, 1);
    DrawFocusRect(dc, &measured);
  }
  EndPaint(h, &ps);
}

void Toggle(int k, HWND h) {
  kMembers[k].set_checked(!kMembers[k].checked());
  InvalidateRect(h, &kBoxArea, 1);
  PostMessage(GetParent(h), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(h)), 1),
              reinterpret_cast<LPARAM>(h));
}

LRESULT CheckboxProc(int k, HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  CheckboxState& s = g_boxes[k];
  switch (msg) {
    case WM_CREATE:
      s.pressed = false;
      s.inside = false;
      s.focus = kMembers[k].focus_at_creation;
      InvalidateRect(h, nullptr, 1);
      return 0;
    case WM_PAINT:
      Paint(k, h);
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      s.focus = msg == WM_SETFOCUS;
      InvalidateRect(h, nullptr, 1);
      return 0;
    case WM_LBUTTONDOWN:
      if (s.pressed) return 0;
      s.pressed = true;
      s.inside = true;
      InvalidateRect(h, &kBoxArea, 1);
      SetFocus(h);
      SetCapture(h);
      return 0;
    case WM_MOUSEMOVE: {
      RECT client;
      GetClientRect(h, &client);
      const bool inside = PtInRect(&client, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}) != 0;
      if (inside != s.inside) {
        s.inside = inside;
        InvalidateRect(h, &kBoxArea, 1);
      }
      return 0;
    }
    case WM_LBUTTONUP: {
      if (!s.pressed) return 0;
      const bool toggles = s.inside;
      s.pressed = false;
      s.inside = false;
      ReleaseCapture();
      InvalidateRect(h, &kBoxArea, 1);
      if (toggles) Toggle(k, h);
      return 0;
    }
    case WM_KEYDOWN:
      if (wp == VK_SPACE) Toggle(k, h);
      return 0;
    case BM_GETCHECK:
      return kMembers[k].checked() ? 1 : 0;
    case BM_SETCHECK:
      kMembers[k].set_checked(wp == 1);
      return 0;
    default:
      return DefWindowProc(h, msg, wp, lp);
  }
}

}  // namespace

void RegisterCheckboxClasses(HINSTANCE instance) {
  RegisterProgramClass(instance, kDimCheckboxClass, MemberProcedure<CheckboxProc, 0>, 0);
  RegisterProgramClass(instance, kOffCheckboxClass, MemberProcedure<CheckboxProc, 1>, 0);
}

}  // namespace contrast
