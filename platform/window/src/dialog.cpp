// Dialogs: creation from templates, the dialog window procedure and its
// default handling, modal loops, EndDialog, and the control helpers.
#include "ce/dialog.h"

#include <algorithm>
#include <string>

#include "ce/controls.h"
#include "ce/gdi.h"
#include "ce/last_error.h"
#include "ce/message.h"
#include "ce/message_box.h"
#include "dialog_internal.h"
#include "gdi_internal.h"
#include "remote.h"
#include "window_system.h"

namespace ce::win {

// Builds dialogs from templates, answers their messages and runs the modal ones.
// CreateDialogFromTemplate makes the window and its controls hidden, sends WM_INITDIALOG and shows
// the dialog if asked; the modal calls then hand it to RunModalDialog, which pumps messages until
// EndDialog has marked the window's record. Messages go through DialogWindowProc to the dialog's
// own procedure first and to DefDlgProc when that declines. Focus, default button and tab order
// all rest on the list of controls that Walk gathers afresh for each request.
int DluToPixelsX(int v) { return v * kCellWidth / 4; }
// Vertical units are eighths of a cell where horizontal ones are quarters, so 16 units make two
// cell heights. Multiplying first keeps the fraction: 4 units give half a cell instead of 0.
int DluToPixelsY(int v) { return v * kCellHeight / 8; }

// Offers a message to the dialog's own procedure and falls back to DefDlgProc when it returns 0.
// The procedure pointer is copied under the lock and called without it, since the call may send
// messages or destroy the window. Messages that arrive before CreateDialogFromTemplate has stored
// the pointer go straight to DefDlgProc.
LRESULT DialogWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  DLGPROC proc = nullptr;
  {
    auto w = Find(hwnd);
    if (!w) return 0;
    Guard g(Lock());
    proc = w->dlgproc;
  }
  if (proc) {
    INT_PTR r = proc(hwnd, msg, wp, lp);
    if (r) {
      // For the listed messages the procedure's return value is itself the answer, such as a
      // brush. For the others it only says that the message was handled, and the result is taken
      // from msg_result.
      switch (msg) {
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC:
        case WM_INITDIALOG:
          return r;
        default: {
          // Looked up again because the procedure may have destroyed the dialog while it ran.
          auto w = Find(hwnd);
          if (!w) return 0;
          Guard g(Lock());
          return w->msg_result;
        }
      }
    }
  }
  return DefDlgProc(hwnd, msg, wp, lp);
}

namespace {

// The controls that keyboard navigation visits, in order: children, and the
// children of child dialogs that act as part of the dialog.
void Walk(HWND parent, std::vector<HWND>& out) {
  auto w = Find(parent);
  if (!w) return;
  std::vector<HWND> kids;
  {
    Guard g(Lock());
    // The list is copied so that the loop below runs without the lock; a child destroyed in the
    // meantime is skipped when Find fails.
    kids = w->children;
  }
  for (HWND k : kids) {
    auto c = Find(k);
    if (!c) continue;
    bool container;
    {
      Guard g(Lock());
      // A container is replaced by its own children and is not listed itself, so it cannot become
      // a tab stop or a group member.
      container = (c->ex_style & WS_EX_CONTROLPARENT) || (c->is_dialog && (c->style & DS_CONTROL));
    }
    if (container)
      Walk(k, out);
    else
      out.push_back(k);
  }
}

bool Usable(HWND h) {
  auto w = Find(h);
  if (!w) return false;
  Guard g(Lock());
  return VisibleChain(*w) && EnabledChain(*w);
}

DWORD StyleOf(HWND h) { return static_cast<DWORD>(GetWindowLong(h, GWL_STYLE)); }

HWND FirstTabStop(HWND dialog) {
  std::vector<HWND> all;
  Walk(dialog, all);
  for (HWND h : all)
    if ((StyleOf(h) & WS_TABSTOP) && Usable(h)) return h;
  return nullptr;
}

// Returns the focus to the control that held it when the dialog was last deactivated, as saved by
// DefDlgProc. The saved handle may be out of date, so it counts only while it is still inside the
// dialog and usable. Otherwise the first tab stop gets the focus, and without one the focus is not
// moved.
void RestoreFocus(HWND dialog) {
  HWND saved = nullptr;
  {
    auto w = Find(dialog);
    if (!w) return;
    Guard g(Lock());
    saved = w->saved_focus;
  }
  if (saved && IsChild(dialog, saved) && Usable(saved)) {
    SetFocus(saved);
    return;
  }
  HWND first = FirstTabStop(dialog);
  if (first) SetFocus(first);
}

// An id stored by DM_SETDEFID wins; otherwise the first button in Walk order with the default
// style decides. 0 means no default, so storing 0 brings the search back.
WORD DefaultId(HWND dialog) {
  auto w = Find(dialog);
  if (!w) return 0;
  {
    Guard g(Lock());
    if (w->default_id) return w->default_id;
  }
  std::vector<HWND> all;
  Walk(dialog, all);
  for (HWND h : all) {
    if (GetClassName(h) != WC_BUTTON) continue;
    if ((StyleOf(h) & BS_TYPEMASK) == BS_DEFPUSHBUTTON) return static_cast<WORD>(GetDlgCtrlID(h));
  }
  return 0;
}

}  // namespace

HWND DialogFirstTabStop(HWND dialog) { return FirstTabStop(dialog); }
WORD DialogDefaultId(HWND dialog) { return DefaultId(dialog); }
std::vector<HWND> DialogControls(HWND dialog) {
  std::vector<HWND> all;
  Walk(dialog, all);
  return all;
}

// Returns null when the window or one of its controls cannot be created, and also when the dialog
// was destroyed during WM_INITDIALOG, so a returned handle was still a window at the end.
HWND CreateDialogFromTemplate(HINSTANCE instance, const DialogTemplate& tmpl, HWND owner, DLGPROC proc,
                              LPARAM init_param, bool show, bool message_box) {
  DWORD style = tmpl.style;
  DWORD ex_style = tmpl.ex_style;
  if (style & DS_MODALFRAME) ex_style |= WS_EX_DLGMODALFRAME;
  bool child = (style & WS_CHILD) != 0;
  RECT r{0, 0, DluToPixelsX(tmpl.cx), DluToPixelsY(tmpl.cy)};
  // The template gives the size of the client area; the frame is added here so that the controls
  // keep the room the template meant for them.
  AdjustWindowRectEx(&r, style, 0, ex_style);
  int width = r.right - r.left, height = r.bottom - r.top;
  int x = DluToPixelsX(tmpl.x), y = DluToPixelsY(tmpl.y);
  if (!child) {
    RECT work = WorkArea();
    RECT base = work;
    if (owner && !(style & DS_ABSALIGN)) {
      RECT orect;
      if (GetWindowRect(TopLevelOf(owner), &orect)) {
        RECT client;
        POINT origin{0, 0};
        // Template offsets count from the owner's client origin, below its caption. For an owner
        // that is not a local handle the corner of its window rectangle is used instead.
        if (IsLocalHandle(TopLevelOf(owner)) && GetClientRect(TopLevelOf(owner), &client))
          ClientToScreen(TopLevelOf(owner), &origin);
        else
          origin = POINT{orect.left, orect.top};
        base = RECT{origin.x, origin.y, orect.right, orect.bottom};
      }
    }
    if (style & DS_CENTER) {
      x = work.left + (work.right - work.left - width) / 2;
      y = work.top + (work.bottom - work.top - height) / 2;
    } else {
      x += base.left;
      y += base.top;
    }
    // Keep the dialog on the screen.
    x = std::max<int>(work.left, std::min<int>(x, work.right - width));
    // The outer max decides when the dialog is taller than the work area: with top 0, bottom 240
    // and height 300 the min gives -60 and the max returns y to 0, keeping the top edge in view.
    y = std::max<int>(work.top, std::min<int>(y, work.bottom - height));
  }
  std::u16string cls = tmpl.class_name.empty() ? std::u16string(message_box ? kMessageBoxClass : kDialogClass)
                                               : tmpl.class_name;
  // WS_VISIBLE is held back so that a half-built dialog does not appear. A child dialog gets the
  // owner itself as parent, another one the owner's top-level window.
  HWND dlg = CreateWindowEx(ex_style, cls, tmpl.caption, style & ~WS_VISIBLE, x, y, width, height,
                            child ? owner : owner ? TopLevelOf(owner) : nullptr, nullptr, instance, nullptr);
  if (!dlg) return nullptr;
  {
    auto w = Find(dlg);
    Guard g(Lock());
    w->is_dialog = true;
    w->dlgproc = proc;
    w->message_box = message_box;
    // Published after the fields above are set, so that it is done from the completed record.
    if (!w->parent) PublishTopLevel(*w);
  }
  HFONT font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
  SendMessage(dlg, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  for (const auto& item : tmpl.items) {
    HWND c = CreateWindowEx(item.ex_style, item.class_name, item.text, item.style | WS_CHILD, DluToPixelsX(item.x),
                            DluToPixelsY(item.y), DluToPixelsX(item.cx), DluToPixelsY(item.cy), dlg,
                            reinterpret_cast<HMENU>(static_cast<std::intptr_t>(item.id)), instance, nullptr);
    if (!c) {
      // The error is kept across DestroyWindow, which could overwrite it before the caller reads
      // it.
      DWORD err = GetLastError();
      DestroyWindow(dlg);
      SetLastError(err);
      return nullptr;
    }
    SendMessage(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  }
  HWND first = FirstTabStop(dlg);
  // A nonzero answer asks for the focus to be set here; 0 means that the procedure has placed it.
  // The procedure may have destroyed the control or the whole dialog, hence the IsWindow tests
  // here and below.
  if (SendMessage(dlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), init_param) && first && IsWindow(first))
    SetFocus(first);
  if (show && IsWindow(dlg) && (style & WS_VISIBLE)) ShowWindow(dlg, SW_SHOW);
  return IsWindow(dlg) ? dlg : nullptr;
}

// Blocks until the dialog has ended, pumping messages for the whole thread meanwhile. The result
// stays 0 when the window is destroyed without EndDialog or when a quit message stops the loop.
INT_PTR RunModalDialog(HWND dlg, HWND owner) {
  HWND owner_top = owner ? TopLevelOf(owner) : nullptr;
  bool disabled_owner = false;
  // Only an owner that was enabled is disabled and remembered. A dialog opened over an already
  // disabled window therefore does not enable it on leaving.
  if (owner_top && IsLocalHandle(owner_top) && IsWindowEnabled(owner_top)) {
    EnableWindow(owner_top, 0);
    disabled_owner = true;
  }
  {
    auto w = Find(dlg);
    Guard g(Lock());
    if (w) w->modal = true;
  }
  auto ended = [dlg](INT_PTR* result) {
    auto w = Find(dlg);
    if (!w) return true;
    Guard g(Lock());
    if (!w->dialog_ended) return false;
    *result = w->dialog_result;
    return true;
  };
  INT_PTR result = 0;
  // EndDialog may already have been called during WM_INITDIALOG; then the dialog is not shown and
  // the loop below is not entered.
  if (!ended(&result)) ShowWindow(dlg, SW_SHOW);
  bool quit = false;
  WPARAM quit_code = 0;
  MSG m;
  while (!ended(&result)) {
    if (!GetMessage(&m, nullptr, 0, 0)) {
      quit = true;
      quit_code = m.wParam;
      break;
    }
    if (!IsDialogMessage(dlg, &m)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  }
  // The owner is enabled before the dialog is destroyed, so that activation can pass back to it.
  if (disabled_owner) EnableWindow(owner_top, 1);
  if (IsWindow(dlg)) DestroyWindow(dlg);
  // This loop has consumed the quit message, so it is posted again with the same code for the loop
  // outside to end too.
  if (quit) PostQuitMessage(static_cast<int>(quit_code));
  return result;
}

}  // namespace ce::win

namespace ce {

using namespace win;

HWND CreateDialogIndirectParam(HINSTANCE instance, const DialogTemplate& tmpl, HWND owner, DLGPROC proc,
                               LPARAM init_param) {
  return CreateDialogFromTemplate(instance, tmpl, owner, proc, init_param, true, false);
}

HWND CreateDialogParam(HINSTANCE instance, const ResourceId& template_id, HWND owner, DLGPROC proc,
                       LPARAM init_param) {
  const DialogTemplate* t = FindDialogTemplate(instance, template_id);
  if (!t) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return CreateDialogIndirectParam(instance, *t, owner, proc, init_param);
}

INT_PTR DialogBoxIndirectParam(HINSTANCE instance, const DialogTemplate& tmpl, HWND owner, DLGPROC proc,
                               LPARAM init_param) {
  // Made with show false because RunModalDialog shows the dialog after disabling the owner. -1
  // reports that no dialog could be made.
  HWND dlg = CreateDialogFromTemplate(instance, tmpl, owner, proc, init_param, false, false);
  if (!dlg) return -1;
  return RunModalDialog(dlg, owner);
}

INT_PTR DialogBoxParam(HINSTANCE instance, const ResourceId& template_id, HWND owner, DLGPROC proc,
                       LPARAM init_param) {
  const DialogTemplate* t = FindDialogTemplate(instance, template_id);
  if (!t) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return -1;
  }
  return DialogBoxIndirectParam(instance, *t, owner, proc, init_param);
}

// Only records the result; a modal dialog is destroyed later by RunModalDialog, when its loop sees
// dialog_ended. A dialog not marked modal is hidden and its window continues to exist.
BOOL EndDialog(HWND dialog, INT_PTR result) {
  auto w = FindOrFail(dialog);
  if (!w) return 0;
  bool modal;
  {
    Guard g(Lock());
    w->dialog_ended = true;
    w->dialog_result = result;
    modal = w->modal;
  }
  if (!modal) {
    ShowWindow(dialog, SW_HIDE);
  } else {
    // Wakes the dialog's loop.
    PostMessage(dialog, WM_NULL, 0, 0);
  }
  return 1;
}

LRESULT DefDlgProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp) {
  auto w = Find(dialog);
  if (!w) return 0;
  switch (msg) {
    case WM_CLOSE:
      // Closing becomes a press of Cancel, so the dialog procedure decides how to end and nothing
      // is destroyed here.
      SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                  reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wp) == WA_INACTIVE) {
        HWND focus = GetFocus();
        Guard g(Lock());
        // Saved only when the focus is inside the dialog, so that a focus elsewhere does not
        // overwrite the last useful place.
        if (focus && IsChild(dialog, focus)) w->saved_focus = focus;
      } else {
        RestoreFocus(dialog);
      }
      return 0;
    case WM_SETFOCUS:
      RestoreFocus(dialog);
      return 0;
    case DM_GETDEFID: {
      WORD id = DefaultId(dialog);
      return id ? static_cast<LRESULT>(MAKELONG(id, DC_HASDEFID)) : 0;
    }
    case DM_SETDEFID: {
      // Read before default_id changes, since DefaultId would then return the new id. The style
      // messages below move the default look from the old button to the new one; if both are the
      // same button it turns plain and then default again.
      WORD old = DefaultId(dialog);
      {
        Guard g(Lock());
        w->default_id = static_cast<WORD>(wp);
      }
      HWND a = old ? GetDlgItem(dialog, old) : nullptr;
      HWND b = GetDlgItem(dialog, static_cast<int>(wp));
      if (a && GetClassName(a) == WC_BUTTON && (StyleOf(a) & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
        SendMessage(a, BM_SETSTYLE, BS_PUSHBUTTON, 1);
      if (b && GetClassName(b) == WC_BUTTON && (StyleOf(b) & BS_TYPEMASK) == BS_PUSHBUTTON)
        SendMessage(b, BM_SETSTYLE, BS_DEFPUSHBUTTON, 1);
      return 1;
    }
    case WM_NEXTDLGCTL: {
      HWND target;
      // A nonzero low word of lp makes wp a control's handle; otherwise wp is a direction, 0 for
      // the next tab stop and nonzero for the previous one.
      if (LOWORD(static_cast<std::uintptr_t>(lp)))
        target = reinterpret_cast<HWND>(wp);
      else
        target = GetNextDlgTabItem(dialog, GetFocus(), wp != 0);
      if (target) {
        SetFocus(target);
        if (SendMessage(target, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessage(target, EM_SETSEL, 0, -1);
      }
      return 0;
    }
    case WM_ERASEBKGND: {
      HDC dc = reinterpret_cast<HDC>(wp);
      auto brush = reinterpret_cast<HBRUSH>(SendMessage(dialog, WM_CTLCOLORDLG, wp, reinterpret_cast<LPARAM>(dialog)));
      if (!brush) brush = GetSysColorBrush(COLOR_STATIC);
      RECT r;
      GetClientRect(dialog, &r);
      FillRect(dc, &r, brush);
      return 1;
    }
    default:
      return DefWindowProc(dialog, msg, wp, lp);
  }
}

BOOL MapDialogRect(HWND, RECT* r) {
  if (!r) return 0;
  r->left = DluToPixelsX(r->left);
  r->right = DluToPixelsX(r->right);
  r->top = DluToPixelsY(r->top);
  r->bottom = DluToPixelsY(r->bottom);
  return 1;
}

LONG GetDialogBaseUnits() { return static_cast<LONG>(MAKELONG(kCellWidth, kCellHeight)); }

BOOL SetDlgItemText(HWND dialog, int id, std::u16string_view text) {
  HWND c = GetDlgItem(dialog, id);
  return c ? SetWindowText(c, text) : 0;
}

UINT GetDlgItemText(HWND dialog, int id, char16_t* buffer, int max_count) {
  HWND c = GetDlgItem(dialog, id);
  if (!c) {
    if (buffer && max_count > 0) buffer[0] = 0;
    return 0;
  }
  return static_cast<UINT>(GetWindowText(c, buffer, max_count));
}

std::u16string GetDlgItemText(HWND dialog, int id) {
  HWND c = GetDlgItem(dialog, id);
  return c ? GetWindowText(c) : std::u16string();
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL is_signed) {
  // The cast reads the same 32 bits as signed: 0xFFFFFFFF is written as "-1", or as "4294967295"
  // when is_signed is 0.
  std::string s = is_signed ? std::to_string(static_cast<std::int32_t>(value)) : std::to_string(value);
  return SetDlgItemText(dialog, id, std::u16string(s.begin(), s.end()));
}

// Clears translated at the start and sets it only at the successful end, so that a caller can tell
// a real 0 from a failure, which returns 0 as well.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL is_signed) {
  if (translated) *translated = 0;
  std::u16string t = GetDlgItemText(dialog, id);
  std::size_t i = 0;
  while (i < t.size() && t[i] == u' ') ++i;
  bool negative = false;
  if (is_signed && i < t.size() && t[i] == u'-') {
    negative = true;
    ++i;
  }
  if (i >= t.size()) return 0;
  std::uint64_t v = 0;
  for (; i < t.size(); ++i) {
    if (t[i] == u' ') break;
    if (t[i] < u'0' || t[i] > u'9') return 0;
    v = v * 10 + static_cast<unsigned>(t[i] - u'0');
    // Tested after each digit, so v cannot overflow 64 bits however long the text is. The signed
    // bound lets 2147483648 through for the sake of -2147483648; without a minus it is refused
    // further down.
    if (v > (is_signed ? 0x80000000ULL : 0xFFFFFFFFULL)) return 0;
  }
  for (; i < t.size(); ++i)
    if (t[i] != u' ') return 0;
  if (is_signed && !negative && v > 0x7FFFFFFFULL) return 0;
  if (translated) *translated = 1;
  return negative ? static_cast<UINT>(-static_cast<std::int64_t>(v)) : static_cast<UINT>(v);
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT msg, WPARAM wp, LPARAM lp) {
  HWND c = GetDlgItem(dialog, id);
  return c ? SendMessage(c, msg, wp, lp) : 0;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND c = GetDlgItem(dialog, id);
  if (!c) return 0;
  SendMessage(c, BM_SETCHECK, check, 0);
  return 1;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  return static_cast<UINT>(SendDlgItemMessage(dialog, id, BM_GETCHECK, 0, 0));
}

// Ids in the range without a control are passed over. A check_id outside the range clears the
// whole group.
BOOL CheckRadioButton(HWND dialog, int first_id, int last_id, int check_id) {
  for (int id = first_id; id <= last_id; ++id) {
    HWND c = GetDlgItem(dialog, id);
    if (c) SendMessage(c, BM_SETCHECK, id == check_id ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  return 1;
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  std::vector<HWND> all;
  Walk(dialog, all);
  std::vector<HWND> stops;
  // The starting control is listed even when it is no usable tab stop, so that the search can
  // begin from its place.
  for (HWND h : all)
    if (((StyleOf(h) & WS_TABSTOP) && Usable(h)) || h == control) stops.push_back(h);
  if (stops.empty()) return nullptr;
  auto it = std::find(stops.begin(), stops.end(), control);
  if (it == stops.end()) return previous ? stops.back() : stops.front();
  std::size_t n = stops.size(), i = static_cast<std::size_t>(it - stops.begin());
  for (std::size_t step = 1; step <= n; ++step) {
    // Adding n first keeps the unsigned index from dropping below zero: with 3 stops, going back
    // from 0 gives (0 + 3 - 1) % 3 = 2. The last step returns to i, so a lone stop finds itself.
    std::size_t j = previous ? (i + n - step) % n : (i + step) % n;
    if ((StyleOf(stops[j]) & WS_TABSTOP) && Usable(stops[j])) return stops[j];
  }
  return control;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
  std::vector<HWND> all;
  Walk(dialog, all);
  auto it = std::find(all.begin(), all.end(), control);
  if (it == all.end()) return nullptr;
  std::size_t i = static_cast<std::size_t>(it - all.begin());
  // A group begins at a control with WS_GROUP, or at the first control if none comes before, and
  // ends just before the next WS_GROUP. The index then wraps within it: in a group of 3 starting
  // at 4, going back from 4 gives 4 + (0 + 3 - 1) % 3 = 6.
  std::size_t start = i;
  while (start > 0 && !(StyleOf(all[start]) & WS_GROUP)) --start;
  std::size_t end = i + 1;
  while (end < all.size() && !(StyleOf(all[end]) & WS_GROUP)) ++end;
  std::size_t n = end - start;
  for (std::size_t step = 1; step <= n; ++step) {
    std::size_t j = previous ? start + (i - start + n - step) % n : start + (i - start + step) % n;
    if (Usable(all[j])) return all[j];
  }
  return control;
}

}  // namespace ce
