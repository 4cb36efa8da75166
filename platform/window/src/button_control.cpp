// The button control: push buttons (and the default push button), check
// boxes, radio buttons, group boxes and owner-drawn buttons.
#include "ce/controls.h"
#include "ce/keyboard.h"
#include "ce/message.h"
#include "control_support.h"
#include "text_fit.h"
#include "window_system.h"

namespace ce::win {

namespace {

struct ButtonState {
  UINT check = BST_UNCHECKED;
  bool pushed = false;    // drawn pressed
  bool tracking = false;  // the mouse went down on it
  bool focus = false;
};

DWORD Style(HWND h) { return static_cast<DWORD>(GetWindowLong(h, GWL_STYLE)); }
DWORD Type(HWND h) { return Style(h) & BS_TYPEMASK; }

bool IsCheck(DWORD t) { return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE; }
bool IsRadio(DWORD t) { return t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON; }

// The visible state depends on the type as well as the check, so it is published again after
// either changes.
void Publish(HWND h, const ButtonState& s) {
  DWORD t = Type(h);
  if (IsCheck(t) || IsRadio(t))
    SetVisibleState(h, s.check == BST_CHECKED ? u"checked" : s.check == BST_INDETERMINATE ? u"indeterminate" : u"unchecked");
  else if (t == BS_DEFPUSHBUTTON)
    SetVisibleState(h, u"default");
  else
    SetVisibleState(h, u"");
}

void SetCheck(HWND h, ButtonState* s, UINT check) {
  DWORD t = Type(h);
  // Only the three-state types can hold the indeterminate value; the others turn it into a plain
  // check, as they do with values out of range.
  if (check == BST_INDETERMINATE && t != BS_3STATE && t != BS_AUTO3STATE) check = BST_CHECKED;
  if (check > BST_INDETERMINATE) check = BST_CHECKED;
  if (s->check == check) return;
  s->check = check;
  Publish(h, *s);
  InvalidateRect(h, nullptr, 1);
}

// What a click does: auto check boxes toggle, auto radio buttons take the
// check from their group, and the parent hears BN_CLICKED.
void Click(HWND h, ButtonState* s) {
  DWORD t = Type(h);
  if (t == BS_AUTOCHECKBOX) SetCheck(h, s, s->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
  // Steps through unchecked, checked and indeterminate and back again: 0, 1, 2, 0.
  if (t == BS_AUTO3STATE) SetCheck(h, s, (s->check + 1) % 3);
  if (t == BS_AUTORADIOBUTTON) {
    HWND parent = GetParent(h);
    // The group runs from the last WS_GROUP control before this one to the
    // next WS_GROUP control.
    std::vector<HWND> kids;
    for (HWND k = GetWindow(parent, GW_CHILD); k; k = GetWindow(k, GW_HWNDNEXT)) kids.push_back(k);
    std::size_t i = 0;
    while (i < kids.size() && kids[i] != h) ++i;
    if (i < kids.size()) {
      // With WS_GROUP on kids 0 and 3 and this button at 1, start walks back to 0 and end forward
      // to 3, so kids 0 to 2 are the group. A button that has WS_GROUP itself starts its own
      // group, and the ends of the list close a group that has no marker.
      std::size_t start = i;
      while (start > 0 && !(Style(kids[start]) & WS_GROUP)) --start;
      std::size_t end = i + 1;
      while (end < kids.size() && !(Style(kids[end]) & WS_GROUP)) ++end;
      for (std::size_t j = start; j < end; ++j)
        if (kids[j] != h && GetClassName(kids[j]) == WC_BUTTON && Type(kids[j]) == BS_AUTORADIOBUTTON)
          SendMessage(kids[j], BM_SETCHECK, BST_UNCHECKED, 0);
    }
    // The group is settled before the parent is told, so a handler that asks for the checks sees
    // the new ones.
    SetCheck(h, s, BST_CHECKED);
  }
  // Must stay the last step: the parent's handler may destroy the button, and with it the state.
  // The callers likewise leave s alone after Click.
  NotifyParent(h, BN_CLICKED);
}

void SetPushed(HWND h, ButtonState* s, bool pushed) {
  if (s->pushed == pushed) return;
  s->pushed = pushed;
  InvalidateRect(h, nullptr, 1);
}

void PaintButton(HWND h, ButtonState* s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  RECT r;
  GetClientRect(h, &r);
  DWORD style = Style(h), t = style & BS_TYPEMASK;
  bool enabled = !(style & WS_DISABLED);
  std::u16string text = GetWindowText(h);
  if (t == BS_OWNERDRAW) {
    DRAWITEMSTRUCT dis{ODT_BUTTON,
                       static_cast<UINT>(GetDlgCtrlID(h)),
                       0,
                       ODA_DRAWENTIRE,
                       (s->pushed ? ODS_SELECTED : 0u) | (s->focus ? ODS_FOCUS : 0u) | (enabled ? 0u : ODS_DISABLED),
                       h,
                       dc,
                       r,
                       0};
    // The parent draws the whole button. SendMessage returns only when it is done, so dis may live
    // on the stack and the device context is still open.
    SendMessage(GetParent(h), WM_DRAWITEM, static_cast<WPARAM>(GetDlgCtrlID(h)), reinterpret_cast<LPARAM>(&dis));
    EndPaint(h, &ps);
    return;
  }
  SetBkMode(dc, TRANSPARENT);
  if (t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON) {
    RECT face = r;
    if (t == BS_DEFPUSHBUTTON) {
      // The default button gives up one pixel on each side to a black frame, and its face is drawn
      // inside that.
      FrameRect(dc, &face, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      InflateRect(&face, -1, -1);
    }
    DrawFrameControl(dc, &face, DFC_BUTTON, DFCS_BUTTONPUSH | (s->pushed ? DFCS_PUSHED : 0));
    SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    RECT tr = face;
    // The text moves with the pressed face, one pixel right and down.
    if (s->pushed) OffsetRect(&tr, 1, 1);
    CheckTextFits(h, dc, text, tr, DT_CENTER | ((style & BS_MULTILINE) ? DT_WORDBREAK : DT_VCENTER | DT_SINGLELINE));
    if (style & BS_MULTILINE) {
      // DT_VCENTER works for single lines only, so wrapped text is measured on a copy first and
      // then moved down by half the spare height: 26 pixels of text in 40 start 7 lower.
      RECT calc = tr;
      int height = DrawText(dc, text, &calc, DT_CENTER | DT_WORDBREAK | DT_CALCRECT);
      tr.top += (tr.bottom - tr.top - height) / 2;
      DrawText(dc, text, &tr, DT_CENTER | DT_WORDBREAK);
    } else {
      DrawText(dc, text, &tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    if (s->focus) {
      RECT f = face;
      InflateRect(&f, -3, -3);
      DrawFocusRect(dc, &f);
    }
  } else if (t == BS_GROUPBOX) {
    PaintControlBackground(h, dc, WM_CTLCOLORSTATIC);
    // The frame starts 6 pixels down so that its top line runs behind the caption rather than
    // above it.
    RECT frame{r.left, r.top + 6, r.right, r.bottom};
    HBRUSH shadow = GetSysColorBrush(COLOR_BTNSHADOW);
    FrameRect(dc, &frame, shadow);
    SIZE sz;
    GetTextExtentPoint32(dc, text, &sz);
    if (!text.empty()) {
      // An opaque text background wipes out the piece of frame line behind the caption.
      SetBkMode(dc, OPAQUE);
      CheckTextFits(h, dc, text, RECT{r.left + 6, r.top, r.right - 6, r.top + sz.cy}, DT_SINGLELINE);
      RECT tr{r.left + 6, r.top, r.left + 8 + sz.cx, r.top + sz.cy};
      DrawText(dc, text, &tr, DT_SINGLELINE);
    }
  } else {
    PaintControlBackground(h, dc, WM_CTLCOLORSTATIC);
    int box = 13;
    bool left_text = (style & BS_LEFTTEXT) != 0;
    // The box is centred in the height: a control 21 high puts it from 4 to 17. Right and bottom
    // are filled in just below.
    RECT b{left_text ? r.right - box : 0, (r.bottom - box) / 2, 0, 0};
    b.right = b.left + box;
    b.bottom = b.top + box;
    UINT kind = IsRadio(t) ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK;
    if (s->check == BST_CHECKED) kind |= DFCS_CHECKED;
    // Indeterminate is shown as a greyed check mark, which takes both flags.
    if (s->check == BST_INDETERMINATE) kind |= DFCS_CHECKED | DFCS_INACTIVE;
    if (s->pushed) kind |= DFCS_PUSHED;
    if (!enabled) kind |= DFCS_INACTIVE;
    DrawFrameControl(dc, &b, DFC_BUTTON, kind);
    if (!enabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    // Leaves 4 pixels between box and text, so text on the right begins at 17.
    RECT tr{left_text ? 0 : box + 4, 0, left_text ? r.right - box - 4 : r.right, r.bottom};
    UINT fmt = (style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE;
    CheckTextFits(h, dc, text, tr, fmt);
    // The text stands in the middle of the control's height; the focus
    // rectangle goes round it where it is drawn.
    RECT calc = tr;
    int height = DrawText(dc, text, &calc, fmt | DT_CALCRECT);
    tr.top += (tr.bottom - tr.top - height) / 2;
    DrawText(dc, text, &tr, fmt);
    if (s->focus) {
      // DT_CALCRECT has shrunk calc to the text's size but left it at the old top, so it is moved
      // down by as much as the text was.
      OffsetRect(&calc, 0, tr.top - calc.top);
      InflateRect(&calc, 1, 1);
      DrawFocusRect(dc, &calc);
    }
  }
  EndPaint(h, &ps);
}

LRESULT ButtonProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // The state exists from WM_NCCREATE to WM_NCDESTROY; the cases between those two use s without a
  // test.
  auto* s = ControlState<ButtonState>(h);
  switch (msg) {
    case WM_NCCREATE:
      MakeControlState<ButtonState>(h);
      return DefWindowProc(h, msg, wp, lp);
    case WM_CREATE:
      Publish(h, *s);
      return 0;
    case WM_NCDESTROY:
      DropControlState<ButtonState>(h);
      return 0;
    case WM_PAINT:
      PaintButton(h, s);
      return 0;
    case WM_SETTEXT: {
      // The default handling comes first, so that the new text is in place when the repaint runs.
      LRESULT r = DefWindowProc(h, msg, wp, lp);
      InvalidateRect(h, nullptr, 1);
      return r;
    }
    case WM_ENABLE:
      InvalidateRect(h, nullptr, 1);
      return 0;
    case WM_SETFOCUS:
      s->focus = true;
      InvalidateRect(h, nullptr, 1);
      if (Style(h) & BS_NOTIFY) NotifyParent(h, BN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s->focus = false;
      // Letting the button up here also cancels a space bar press: WM_KEYUP clicks only if the
      // button is still pushed.
      SetPushed(h, s, false);
      InvalidateRect(h, nullptr, 1);
      if (Style(h) & BS_NOTIFY) NotifyParent(h, BN_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN:
      if (Type(h) == BS_GROUPBOX) return 0;
      SetFocus(h);
      // With the mouse captured, moves and the release arrive here even when the pointer has left
      // the button.
      SetCapture(h);
      s->tracking = true;
      SetPushed(h, s, true);
      return 0;
    case WM_MOUSEMOVE:
      if (s->tracking) {
        RECT r;
        GetClientRect(h, &r);
        // While the mouse is held, the button rises as the pointer leaves and sinks as it returns.
        // Captured coordinates can be negative, hence the signed unpacking.
        SetPushed(h, s, PtInRect(&r, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}) != 0);
      }
      return 0;
    case WM_LBUTTONUP:
      if (s->tracking) {
        // Tracking ends and the button is up before Click, whose handler may run for long, for
        // example in a modal dialog.
        s->tracking = false;
        ReleaseCapture();
        RECT r;
        GetClientRect(h, &r);
        bool inside = PtInRect(&r, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}) != 0;
        SetPushed(h, s, false);
        if (inside) Click(h, s);
      }
      return 0;
    case WM_KEYDOWN:
      if (wp == VK_SPACE && Type(h) != BS_GROUPBOX) SetPushed(h, s, true);
      return 0;
    case WM_KEYUP:
      if (wp == VK_SPACE && s->pushed) {
        SetPushed(h, s, false);
        Click(h, s);
      }
      return 0;
    case WM_GETDLGCODE: {
      DWORD t = Type(h);
      if (t == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
      if (t == BS_PUSHBUTTON || t == BS_OWNERDRAW) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
      if (IsRadio(t)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
      if (t == BS_GROUPBOX) return DLGC_STATIC;
      return DLGC_BUTTON;
    }
    case BM_GETCHECK:
      return static_cast<LRESULT>(s->check);
    case BM_SETCHECK:
      // Neither tells the parent nor touches the rest of the group, which is why Click can use
      // this message to clear the other radio buttons.
      SetCheck(h, s, static_cast<UINT>(wp));
      return 0;
    case BM_GETSTATE:
      // The check value is in the low bits with the flags above it: checked with the focus gives 1
      // | 8 = 9.
      return static_cast<LRESULT>(s->check | (s->pushed ? BST_PUSHED : 0u) | (s->focus ? BST_FOCUS : 0u));
    case BM_SETSTATE:
      SetPushed(h, s, wp != 0);
      return 0;
    case BM_SETSTYLE: {
      // Only the type bits are replaced; WS_DISABLED, WS_GROUP, BS_NOTIFY and the like stay as
      // they were.
      DWORD style = (Style(h) & ~BS_TYPEMASK) | (static_cast<DWORD>(wp) & BS_TYPEMASK);
      SetWindowLong(h, GWL_STYLE, static_cast<LONG>(style));
      Publish(h, *s);
      if (LOWORD(static_cast<std::uintptr_t>(lp))) InvalidateRect(h, nullptr, 1);
      return 0;
    }
    case BM_CLICK:
      // Acts at once, without the pressed look, and does nothing on a disabled button.
      if (IsWindowEnabled(h)) Click(h, s);
      return 0;
    default:
      return DefWindowProc(h, msg, wp, lp);
  }
}

}  // namespace

void RegisterButtonClass() { RegisterControlClass(WC_BUTTON, ButtonProc); }

}  // namespace ce::win
