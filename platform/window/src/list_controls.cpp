// The list box and the combo box (a drop-down list: a face showing the
// chosen item and, when opened, a list below it whose rows are tapped).
#include <algorithm>
#include <string>
#include <vector>

#include "ce/controls.h"
#include "ce/keyboard.h"
#include "ce/message.h"
#include "ce/text.h"
#include "control_support.h"
#include "gdi_internal.h"
#include "window_system.h"

namespace ce::win {

namespace {

constexpr int kRowHeight = kCellHeight + 2;
constexpr int kFaceHeight = kCellHeight + 6;
constexpr UINT kListChosen = WM_USER + 0x7E0;  // from the drop-down list to its combo box: wParam the row
constexpr int kDropListId = 1000;
constexpr char16_t kDropClass[] = u"ComboLBox";

struct Item {
  std::u16string text;
  LRESULT data = 0;
};

// The rows and the chosen one, as both controls keep them.
struct ListModel {
  std::vector<Item> items;
  int selected = -1;
  int top = 0;
  bool sorted = false;

  int Insert(int at, std::u16string text) {
    if (sorted) {
      at = 0;
      while (at < static_cast<int>(items.size()) && CompareNoCase(items[static_cast<std::size_t>(at)].text, text) <= 0) ++at;
    } else if (at < 0 || at > static_cast<int>(items.size())) {
      at = static_cast<int>(items.size());
    }
    items.insert(items.begin() + at, Item{std::move(text), 0});
    if (selected >= at) ++selected;
    return at;
  }
  bool Remove(int at) {
    if (at < 0 || at >= static_cast<int>(items.size())) return false;
    items.erase(items.begin() + at);
    if (selected == at) selected = -1;
    else if (selected > at) --selected;
    return true;
  }
  int Find(int start, std::u16string_view text, bool exact) const {
    int n = static_cast<int>(items.size());
    for (int k = 1; k <= n; ++k) {
      int i = (start + k) % n;
      if (start < 0) i = k - 1;
      const auto& t = items[static_cast<std::size_t>(i)].text;
      if (exact ? CompareNoCase(t, text) == 0 : CompareNoCase(t.substr(0, std::min(t.size(), text.size())), text) == 0)
        return i;
    }
    return -1;
  }
  std::vector<std::u16string> Texts() const {
    std::vector<std::u16string> t;
    for (auto& i : items) t.push_back(i.text);
    return t;
  }
  static int CompareNoCase(std::u16string_view a, std::u16string_view b) {
    std::u16string x = AsciiUpper(a), y = AsciiUpper(b);
    return x < y ? -1 : x == y ? 0 : 1;
  }
};

// What the operator reads: a combo box lists all its items, a list box the
// rows it shows.
void Publish(HWND h, const ListModel& m) {
  if (GetClassName(h) == WC_LISTBOX) {
    RECT r;
    GetClientRect(h, &r);
    int rows = std::max(1, static_cast<int>(r.bottom) / kRowHeight);
    std::vector<std::u16string> shown;
    for (int i = m.top; i < static_cast<int>(m.items.size()) && i < m.top + rows; ++i)
      shown.push_back(m.items[static_cast<std::size_t>(i)].text);
    SetVisibleItems(h, shown);
  } else {
    SetVisibleItems(h, m.Texts());
  }
  SetVisibleState(h, m.selected >= 0 ? u"selected: " + m.items[static_cast<std::size_t>(m.selected)].text
                                     : std::u16string(u"nothing selected"));
}

// The list messages both controls answer (LB_ and CB_ share the meaning).
bool ListMessage(HWND h, ListModel& m, UINT msg, WPARAM wp, LPARAM lp, bool combo, LRESULT* result) {
  const auto* text = reinterpret_cast<const char16_t*>(lp);
  auto index = static_cast<int>(static_cast<std::intptr_t>(wp));
  LRESULT err = combo ? CB_ERR : LB_ERR;
  auto is = [&](UINT lb, UINT cb) { return msg == (combo ? cb : lb); };
  if (is(LB_ADDSTRING, CB_ADDSTRING) || is(LB_INSERTSTRING, CB_INSERTSTRING)) {
    bool add = is(LB_ADDSTRING, CB_ADDSTRING);
    *result = m.Insert(add ? -1 : index, text ? std::u16string(text) : std::u16string());
  } else if (is(LB_DELETESTRING, CB_DELETESTRING)) {
    *result = m.Remove(index) ? static_cast<LRESULT>(m.items.size()) : err;
  } else if (is(LB_RESETCONTENT, CB_RESETCONTENT)) {
    m.items.clear();
    m.selected = -1;
    m.top = 0;
    *result = 0;
  } else if (is(LB_GETCOUNT, CB_GETCOUNT)) {
    *result = static_cast<LRESULT>(m.items.size());
  } else if (is(LB_GETCURSEL, CB_GETCURSEL)) {
    *result = m.selected;
  } else if (is(LB_SETCURSEL, CB_SETCURSEL)) {
    if (index < -1 || index >= static_cast<int>(m.items.size())) {
      m.selected = -1;
      *result = err;
    } else {
      m.selected = index;
      *result = index < 0 ? err : index;
    }
  } else if (is(LB_GETTEXT, CB_GETLBTEXT)) {
    if (index < 0 || index >= static_cast<int>(m.items.size()) || !lp) {
      *result = err;
    } else {
      const auto& t = m.items[static_cast<std::size_t>(index)].text;
      auto* out = reinterpret_cast<char16_t*>(lp);
      std::copy(t.begin(), t.end(), out);
      out[t.size()] = 0;
      *result = static_cast<LRESULT>(t.size());
    }
  } else if (is(LB_GETTEXTLEN, CB_GETLBTEXTLEN)) {
    *result = index < 0 || index >= static_cast<int>(m.items.size())
                  ? err
                  : static_cast<LRESULT>(m.items[static_cast<std::size_t>(index)].text.size());
  } else if (is(LB_GETITEMDATA, CB_GETITEMDATA)) {
    *result = index < 0 || index >= static_cast<int>(m.items.size()) ? err : m.items[static_cast<std::size_t>(index)].data;
  } else if (is(LB_SETITEMDATA, CB_SETITEMDATA)) {
    if (index < 0 || index >= static_cast<int>(m.items.size())) {
      *result = err;
    } else {
      m.items[static_cast<std::size_t>(index)].data = lp;
      *result = 0;
    }
  } else if (combo && (msg == CB_FINDSTRING || msg == CB_FINDSTRINGEXACT || msg == CB_SELECTSTRING)) {
    int found = m.Find(index, text ? std::u16string_view(text) : std::u16string_view(), msg == CB_FINDSTRINGEXACT);
    if (msg == CB_SELECTSTRING && found >= 0) m.selected = found;
    *result = found < 0 ? err : found;
  } else {
    return false;
  }
  Publish(h, m);
  InvalidateRect(h, nullptr, 1);
  return true;
}

void PaintRows(HWND h, HDC dc, const ListModel& m, const RECT& area) {
  FillRect(dc, &area, GetSysColorBrush(COLOR_WINDOW));
  SetBkMode(dc, TRANSPARENT);
  int y = area.top;
  for (int i = m.top; i < static_cast<int>(m.items.size()) && y < area.bottom; ++i, y += kRowHeight) {
    RECT row{area.left, y, area.right, y + kRowHeight};
    bool chosen = i == m.selected;
    if (chosen) FillRect(dc, &row, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(dc, GetSysColor(chosen ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    RECT tr{row.left + 2, row.top + 1, row.right - 2, row.bottom};
    DrawText(dc, m.items[static_cast<std::size_t>(i)].text, &tr, DT_SINGLELINE | DT_NOPREFIX);
  }
}

// ---- the list box ----

LRESULT ListBoxProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto* m = ControlState<ListModel>(h);
  LRESULT result = 0;
  switch (msg) {
    case WM_NCCREATE:
      m = MakeControlState<ListModel>(h);
      m->sorted = (GetWindowLong(h, GWL_STYLE) & LBS_SORT) != 0;
      Publish(h, *m);
      return DefWindowProc(h, msg, wp, lp);
    case WM_NCDESTROY:
      DropControlState<ListModel>(h);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      RECT r;
      GetClientRect(h, &r);
      PaintRows(h, dc, *m, r);
      EndPaint(h, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN: {
      SetFocus(h);
      int row = m->top + GET_Y_LPARAM(lp) / kRowHeight;
      if (row >= 0 && row < static_cast<int>(m->items.size())) {
        bool changed = row != m->selected;
        m->selected = row;
        Publish(h, *m);
        InvalidateRect(h, nullptr, 1);
        if (changed && (GetWindowLong(h, GWL_STYLE) & LBS_NOTIFY)) NotifyParent(h, LBN_SELCHANGE);
      }
      return 0;
    }
    case WM_KEYDOWN: {
      int n = static_cast<int>(m->items.size());
      int to = m->selected;
      if (wp == VK_DOWN) to = std::min(n - 1, m->selected + 1);
      if (wp == VK_UP) to = std::max(0, m->selected - 1);
      if (to != m->selected && to >= 0) {
        m->selected = to;
        RECT r;
        GetClientRect(h, &r);
        int rows = std::max(1, static_cast<int>(r.bottom) / kRowHeight);
        if (to < m->top) m->top = to;
        if (to >= m->top + rows) m->top = to - rows + 1;
        Publish(h, *m);
        InvalidateRect(h, nullptr, 1);
        if (GetWindowLong(h, GWL_STYLE) & LBS_NOTIFY) NotifyParent(h, LBN_SELCHANGE);
      }
      return 0;
    }
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    default:
      if (ListMessage(h, *m, msg, wp, lp, false, &result)) return result;
      return DefWindowProc(h, msg, wp, lp);
  }
}

// ---- the combo box ----

struct ComboState {
  ListModel list;
  int list_height = 100;  // the height the template gave, for the drop-down
  HWND drop = nullptr;    // the open drop-down list
};

void SetFaceText(HWND h, const ComboState& s) {
  auto w = Find(h);
  if (!w) return;
  Guard g(Lock());
  w->text = s.list.selected >= 0 ? s.list.items[static_cast<std::size_t>(s.list.selected)].text : std::u16string();
}

void CloseDrop(HWND h, ComboState* s) {
  if (!s->drop) return;
  HWND drop = s->drop;
  s->drop = nullptr;
  DestroyWindow(drop);
  NotifyParent(h, CBN_CLOSEUP);
}

void OpenDrop(HWND h, ComboState* s) {
  if (s->drop) return;
  NotifyParent(h, CBN_DROPDOWN);
  RECT face;
  GetWindowRect(h, &face);
  int rows = std::max<int>(1, std::min<int>(static_cast<int>(s->list.items.size()), std::max(1, s->list_height / kRowHeight)));
  int height = rows * kRowHeight + 2;
  SIZE screen = ScreenSize();
  int y = face.bottom;
  if (y + height > screen.cy - kTaskBarHeight) y = std::max<int>(0, face.top - height);
  HWND drop = CreateWindowEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kDropClass, u"", WS_POPUP | WS_BORDER, face.left, y,
                             face.right - face.left, height, h, nullptr, nullptr, nullptr);
  if (!drop) return;
  SetWindowLongPtr(drop, 0, reinterpret_cast<LONG_PTR>(h));
  HWND list = CreateWindowEx(0, WC_LISTBOX, u"", WS_CHILD | WS_VISIBLE | LBS_NOTIFY, 0, 0, face.right - face.left - 2,
                             height - 2, drop, reinterpret_cast<HMENU>(static_cast<std::intptr_t>(kDropListId)),
                             nullptr, nullptr);
  for (const auto& item : s->list.items)
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.text.c_str()));
  SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(s->list.selected), 0);
  if (auto* lm = ControlState<ListModel>(list)) {
    lm->top = std::max(0, std::min(s->list.selected, static_cast<int>(s->list.items.size()) - rows));
    Publish(list, *lm);
  }
  s->drop = drop;
  ShowWindow(drop, SW_SHOWNA);
}

LRESULT DropProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_COMMAND && LOWORD(wp) == kDropListId && HIWORD(wp) == LBN_SELCHANGE) {
    auto combo = reinterpret_cast<HWND>(GetWindowLongPtr(h, 0));
    LRESULT row = SendMessage(reinterpret_cast<HWND>(lp), LB_GETCURSEL, 0, 0);
    PostMessage(combo, kListChosen, static_cast<WPARAM>(row), 0);
    return 0;
  }
  return DefWindowProc(h, msg, wp, lp);
}

void Choose(HWND h, ComboState* s, int row, bool notify) {
  bool changed = row != s->list.selected;
  s->list.selected = row;
  SetFaceText(h, *s);
  Publish(h, s->list);
  InvalidateRect(h, nullptr, 1);
  if (notify) {
    NotifyParent(h, CBN_SELENDOK);
    if (changed) NotifyParent(h, CBN_SELCHANGE);
  }
}

LRESULT ComboProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto* s = ControlState<ComboState>(h);
  LRESULT result = 0;
  switch (msg) {
    case WM_NCCREATE: {
      s = MakeControlState<ComboState>(h);
      s->list.sorted = (GetWindowLong(h, GWL_STYLE) & CBS_SORT) != 0;
      const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lp);
      s->list_height = std::max(kRowHeight, cs->cy - kFaceHeight);
      Publish(h, s->list);
      return DefWindowProc(h, msg, wp, lp);
    }
    case WM_CREATE: {
      // The face is one row high; the height asked for is the list's.
      RECT r;
      GetWindowRect(h, &r);
      SetWindowPos(h, nullptr, 0, 0, r.right - r.left, kFaceHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_NCDESTROY:
      if (s) CloseDrop(h, s);
      DropControlState<ComboState>(h);
      return 0;
    case WM_SETTEXT:
      return CB_ERR;  // a drop-down list shows its chosen item only
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      RECT r;
      GetClientRect(h, &r);
      bool enabled = !(GetWindowLong(h, GWL_STYLE) & WS_DISABLED);
      FillRect(dc, &r, GetSysColorBrush(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
      FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
      RECT arrow{r.right - 14, r.top + 1, r.right - 1, r.bottom - 1};
      DrawFrameControl(dc, &arrow, DFC_BUTTON, DFCS_BUTTONPUSH | (s->drop ? DFCS_PUSHED : 0));
      for (int i = 0; i < 4; ++i)
        for (int x = -3 + i; x <= 3 - i; ++x) SetPixel(dc, (arrow.left + arrow.right) / 2 + x, (arrow.top + arrow.bottom) / 2 - 2 + i, 0);
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
      RECT tr{r.left + 3, r.top, arrow.left - 1, r.bottom};
      if (s->list.selected >= 0)
        DrawText(dc, s->list.items[static_cast<std::size_t>(s->list.selected)].text, &tr,
                 DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
      EndPaint(h, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN:
      SetFocus(h);
      if (s->drop)
        CloseDrop(h, s);
      else
        OpenDrop(h, s);
      InvalidateRect(h, nullptr, 1);
      return 0;
    case kListChosen:
      CloseDrop(h, s);
      Choose(h, s, static_cast<int>(wp), true);
      return 0;
    case WM_KEYDOWN: {
      int n = static_cast<int>(s->list.items.size());
      if (wp == VK_ESCAPE) CloseDrop(h, s);
      if ((wp == VK_DOWN || wp == VK_RIGHT) && s->list.selected + 1 < n) Choose(h, s, s->list.selected + 1, true);
      if ((wp == VK_UP || wp == VK_LEFT) && s->list.selected > 0) Choose(h, s, s->list.selected - 1, true);
      return 0;
    }
    case WM_SETFOCUS:
      NotifyParent(h, CBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      NotifyParent(h, CBN_KILLFOCUS);
      return 0;
    case WM_ENABLE:
      if (!wp) CloseDrop(h, s);
      InvalidateRect(h, nullptr, 1);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case CB_SHOWDROPDOWN:
      if (wp)
        OpenDrop(h, s);
      else
        CloseDrop(h, s);
      return 1;
    case CB_GETDROPPEDSTATE:
      return s->drop ? 1 : 0;
    case CB_LIMITTEXT:
      return 1;
    default:
      if (ListMessage(h, s->list, msg, wp, lp, true, &result)) {
        SetFaceText(h, *s);
        return result;
      }
      return DefWindowProc(h, msg, wp, lp);
  }
}

}  // namespace

void RegisterListClasses() {
  RegisterControlClass(WC_LISTBOX, ListBoxProc);
  RegisterControlClass(WC_COMBOBOX, ComboProc);
  RegisterControlClass(kDropClass, DropProc);
}

}  // namespace ce::win
