// The list box and the combo box (a drop-down list: a face showing the
// chosen item and, when opened, a list below it whose rows are tapped). Rows
// are as high as the control's font; a list box with WS_VSCROLL shows its
// bar while it has more rows than room.
#include <algorithm>
#include <string>
#include <vector>

#include "ce/controls.h"
#include "ce/keyboard.h"
#include "ce/message.h"
#include "ce/text.h"
#include "control_support.h"
#include "gdi_internal.h"
#include "screen_font.h"
#include "window_system.h"

namespace ce::win {

namespace {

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
  // A row index, or -1 for no selection. Insert and Remove move it along so that it stays on the
  // same item.
  int selected = -1;
  // First row in view. Handlers may set it out of range, as SettleTop clamps it before a list box
  // shows it.
  int top = 0;
  bool sorted = false;
  bool vbar = false;      // a list box made with WS_VSCROLL
  bool keep_bar = false;  // LBS_DISABLENOSCROLL

  // Returns the row the text ended up in. A sorted list ignores `at` and puts the text after its
  // equals: "b" into a, B, c goes to row 2. Otherwise a negative or too large `at` appends.
  int Insert(int at, std::u16string text) {
    if (sorted) {
      at = 0;
      while (at < static_cast<int>(items.size()) && CompareNoCase(items[static_cast<std::size_t>(at)].text, text) <= 0)
        ++at;
    } else if (at < 0 || at > static_cast<int>(items.size())) {
      at = static_cast<int>(items.size());
    }
    items.insert(items.begin() + at, Item{std::move(text), 0});
    if (selected >= at) ++selected;
    return at;
  }
  // Removing the selected row leaves nothing selected; removing one above it lowers the selection
  // by one. `top` is left for SettleTop, which a list box reaches through Publish.
  bool Remove(int at) {
    if (at < 0 || at >= static_cast<int>(items.size())) return false;
    items.erase(items.begin() + at);
    if (selected == at)
      selected = -1;
    else if (selected > at)
      --selected;
    return true;
  }
  // Searches from the row after `start` and wraps, trying `start` itself last: with 3 rows and
  // start 1 the order is 2, 0, 1. A negative start gives 0, 1, 2. An empty list skips the loop, so
  // the remainder is never taken with n at 0. Without `exact` the text need only be a prefix, and
  // an empty one matches the first row tried.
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
  // Compares by UTF-16 code unit after AsciiUpper, with no locale collation. Both Insert's order
  // and Find's matches rest on it.
  static int CompareNoCase(std::u16string_view a, std::u16string_view b) {
    std::u16string x = AsciiUpper(a), y = AsciiUpper(b);
    return x < y ? -1 : x == y ? 0 : 1;
  }
};

std::shared_ptr<ScreenFont> FontOfControl(HWND h) {
  return FontFor(reinterpret_cast<HFONT>(SendMessage(h, WM_GETFONT, 0, 0)));
}
int RowHeight(HWND h) { return FontOfControl(h)->Height() + 2; }
int FaceHeight(HWND h) { return FontOfControl(h)->Height() + 6; }

// Whole rows that fit the list box.
int RowsInView(HWND h) {
  RECT r;
  GetClientRect(h, &r);
  // At least 1, so a control lower than one row can still scroll. A height of 100 with rows of 14
  // gives 7; the part row below isn't counted.
  return std::max(1, static_cast<int>(r.bottom) / RowHeight(h));
}

bool IsListBox(HWND h) { return GetClassName(h) == WC_LISTBOX; }

// Keeps the first row in view within the list and shows it on the bar.
void SettleTop(HWND h, ListModel& m) {
  int n = static_cast<int>(m.items.size()), rows = RowsInView(h);
  // The last top leaves a full view: 10 rows with 4 in view stop at 6. The bar agrees, since its
  // range of 0 to 9 with a page of 4 also ends at 6.
  m.top = std::clamp(m.top, 0, std::max(0, n - rows));
  if (!m.vbar) return;
  SCROLLINFO si{sizeof si,
                SIF_ALL | (m.keep_bar ? SIF_DISABLENOSCROLL : 0u),
                0,
                std::max(0, n - 1),
                static_cast<UINT>(rows),
                m.top,
                0};
  SetScrollInfo(h, SB_VERT, &si, 1);
}

// What the operator reads: a combo box lists all its items, a list box the
// rows it shows, and where they are.
void Publish(HWND h, ListModel& m) {
  if (IsListBox(h)) {
    // Must come before the loop, which starts from the top row that this may move.
    SettleTop(h, m);
    RECT r;
    GetClientRect(h, &r);
    int rows = RowsInView(h), height = RowHeight(h);
    std::vector<std::u16string> shown;
    std::vector<RECT> places;
    for (int i = m.top; i < static_cast<int>(m.items.size()) && i < m.top + rows; ++i) {
      shown.push_back(m.items[static_cast<std::size_t>(i)].text);
      int y = (i - m.top) * height;
      places.push_back(RECT{0, y, r.right, y + height});
    }
    SetVisibleItems(h, shown, places);
  } else {
    SetVisibleItems(h, m.Texts());
  }
  SetVisibleState(h, m.selected >= 0 ? u"selected: " + m.items[static_cast<std::size_t>(m.selected)].text
                                     : std::u16string(u"nothing selected"));
}

// Brings a row into view.
void ShowRow(HWND h, ListModel& m, int row) {
  int rows = RowsInView(h);
  if (row < 0) return;
  // Moves as little as needed: with 4 rows in view from row 2, row 7 makes the top 4 and row 1
  // makes it 1. Rows already in view change nothing.
  if (row < m.top) m.top = row;
  if (row >= m.top + rows) m.top = row - rows + 1;
}

// The list messages both controls answer (LB_ and CB_ share the meaning).
bool ListMessage(HWND h, ListModel& m, UINT msg, WPARAM wp, LPARAM lp, bool combo, LRESULT* result) {
  const auto* text = reinterpret_cast<const char16_t*>(lp);
  auto index = static_cast<int>(static_cast<std::intptr_t>(wp));
  LRESULT err = combo ? CB_ERR : LB_ERR;
  // Picks the control's own message number, so a list box doesn't answer CB_ messages here, nor a
  // combo box LB_ ones.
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
    // -1 is let through to clear the selection, but still answers with the error value. Any other
    // bad index clears it too.
    if (index < -1 || index >= static_cast<int>(m.items.size())) {
      m.selected = -1;
      *result = err;
    } else {
      m.selected = index;
      if (!combo) ShowRow(h, m, index);
      *result = index < 0 ? err : index;
    }
  } else if (is(LB_GETTEXT, CB_GETLBTEXT)) {
    if (index < 0 || index >= static_cast<int>(m.items.size()) || !lp) {
      *result = err;
    } else {
      // The caller's buffer must have room for the text and its closing zero. The length returned,
      // like the one from the text length message, leaves the zero out.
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
    *result =
        index < 0 || index >= static_cast<int>(m.items.size()) ? err : m.items[static_cast<std::size_t>(index)].data;
  } else if (is(LB_SETITEMDATA, CB_SETITEMDATA)) {
    if (index < 0 || index >= static_cast<int>(m.items.size())) {
      *result = err;
    } else {
      m.items[static_cast<std::size_t>(index)].data = lp;
      *result = 0;
    }
  } else if (combo && (msg == CB_FINDSTRING || msg == CB_FINDSTRINGEXACT || msg == CB_SELECTSTRING)) {
    // wParam is the row before the first one tried, or -1 to start at the top. CB_SELECTSTRING
    // keeps the old selection when nothing matches.
    int found = m.Find(index, text ? std::u16string_view(text) : std::u16string_view(), msg == CB_FINDSTRINGEXACT);
    if (msg == CB_SELECTSTRING && found >= 0) m.selected = found;
    *result = found < 0 ? err : found;
  } else {
    return false;
  }
  // For a list box this also settles the top row, which a deletion can leave too far down.
  Publish(h, m);
  InvalidateRect(h, nullptr, 1);
  return true;
}

void PaintRows(HWND h, HDC dc, const ListModel& m, const RECT& area) {
  FillRect(dc, &area, GetSysColorBrush(COLOR_WINDOW));
  SetBkMode(dc, TRANSPARENT);
  int height = RowHeight(h);
  int y = area.top;
  for (int i = m.top; i < static_cast<int>(m.items.size()) && y < area.bottom; ++i, y += height) {
    RECT row{area.left, y, area.right, y + height};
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
      m->vbar = (GetWindowLong(h, GWL_STYLE) & WS_VSCROLL) != 0;
      m->keep_bar = (GetWindowLong(h, GWL_STYLE) & LBS_DISABLENOSCROLL) != 0;
      return DefWindowProc(h, msg, wp, lp);
    case WM_CREATE:
    case WM_SIZE:
      Publish(h, *m);
      return 0;
    case WM_SETFONT:
      // Default handling comes first, since Publish measures the rows through WM_GETFONT.
      DefWindowProc(h, msg, wp, lp);
      Publish(h, *m);
      return 0;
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
      // A tap 30 pixels down with rows of 14 is the third row in view (30 / 14 = 2). A tap below
      // the last item only takes the focus.
      int row = m->top + GET_Y_LPARAM(lp) / RowHeight(h);
      if (row >= 0 && row < static_cast<int>(m->items.size())) {
        bool changed = row != m->selected;
        m->selected = row;
        Publish(h, *m);
        InvalidateRect(h, nullptr, 1);
        // The parent hears only of a real change, and only with LBS_NOTIFY. The selection is set
        // first, so the parent can ask for the new row from its handler.
        if (changed && (GetWindowLong(h, GWL_STYLE) & LBS_NOTIFY)) NotifyParent(h, LBN_SELCHANGE);
      }
      return 0;
    }
    case WM_KEYDOWN: {
      int n = static_cast<int>(m->items.size());
      int rows = RowsInView(h);
      int to = m->selected;
      if (wp == VK_DOWN) to = m->selected + 1;
      if (wp == VK_UP) to = m->selected - 1;
      // A page step keeps one row in common: with 5 rows in view, row 3 goes to row 7.
      if (wp == VK_NEXT) to = m->selected + rows - 1;
      if (wp == VK_PRIOR) to = m->selected - rows + 1;
      if (wp == VK_HOME) to = 0;
      if (wp == VK_END) to = n - 1;
      // For an empty list both bounds are -1, which keeps clamp's low bound from passing its high
      // one; the test below then does nothing.
      to = std::clamp(to, std::min(0, n - 1), n - 1);
      if (to != m->selected && to >= 0) {
        m->selected = to;
        ShowRow(h, *m, to);
        Publish(h, *m);
        InvalidateRect(h, nullptr, 1);
        if (GetWindowLong(h, GWL_STYLE) & LBS_NOTIFY) NotifyParent(h, LBN_SELCHANGE);
      }
      return 0;
    }
    case WM_VSCROLL: {
      int rows = RowsInView(h);
      // The steps may overshoot either end, and SB_BOTTOM sets the top to the item count, past the
      // last row; Publish brings it back into range.
      switch (LOWORD(wp)) {
        case SB_LINEUP:
          --m->top;
          break;
        case SB_LINEDOWN:
          ++m->top;
          break;
        case SB_PAGEUP:
          m->top -= std::max(1, rows - 1);
          break;
        case SB_PAGEDOWN:
          m->top += std::max(1, rows - 1);
          break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
          m->top = static_cast<short>(HIWORD(wp));
          break;
        case SB_TOP:
          m->top = 0;
          break;
        case SB_BOTTOM:
          m->top = static_cast<int>(m->items.size());
          break;
        default:
          return 0;
      }
      Publish(h, *m);
      InvalidateRect(h, nullptr, 1);
      return 0;
    }
    case LB_GETTOPINDEX:
      return m->top;
    case LB_SETTOPINDEX:
      if (static_cast<int>(wp) >= static_cast<int>(m->items.size()) && !m->items.empty()) return LB_ERR;
      m->top = static_cast<int>(wp);
      Publish(h, *m);
      InvalidateRect(h, nullptr, 1);
      return 0;
    case LB_GETITEMHEIGHT:
      return RowHeight(h);
    case LB_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lp);
      int index = static_cast<int>(wp);
      if (!r || index < 0 || index >= static_cast<int>(m->items.size())) return LB_ERR;
      RECT c;
      GetClientRect(h, &c);
      int height = RowHeight(h);
      *r = RECT{0, (index - m->top) * height, c.right, (index - m->top + 1) * height};
      return 1;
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
  bool list_bar = false;  // WS_VSCROLL: the drop-down has a scroll bar
  bool focus = false;
};

// Writes the window text directly under the lock, because ComboProc refuses WM_SETTEXT. It must
// follow a change of the selection or the items for the text to match.
void SetFaceText(HWND h, const ComboState& s) {
  auto w = Find(h);
  if (!w) return;
  Guard g(Lock());
  w->text = s.list.selected >= 0 ? s.list.items[static_cast<std::size_t>(s.list.selected)].text : std::u16string();
}

void CloseDrop(HWND h, ComboState* s) {
  if (!s->drop) return;
  HWND drop = s->drop;
  // Cleared before the window goes and the parent is told, so a handler that asks or closes again
  // finds the list already shut.
  s->drop = nullptr;
  DestroyWindow(drop);
  NotifyParent(h, CBN_CLOSEUP);
}

void OpenDrop(HWND h, ComboState* s) {
  if (s->drop) return;
  // The parent hears first, so it can fill the list in its handler; the rows are counted only
  // afterwards.
  NotifyParent(h, CBN_DROPDOWN);
  RECT face;
  GetWindowRect(h, &face);
  // With a list height of 82 and rows of 14, up to 5 rows show; 3 items give 3 * 14 + 2 = 44
  // pixels, the 2 being the border. An empty list still opens one row high.
  int row_height = RowHeight(h);
  int rows =
      std::max<int>(1, std::min<int>(static_cast<int>(s->list.items.size()), std::max(1, s->list_height / row_height)));
  int height = rows * row_height + 2;
  SIZE screen = ScreenSize();
  int y = face.bottom;
  // Opens above the face when the list would reach into the task bar, but never starts above the
  // screen's top edge.
  if (y + height > screen.cy - kTaskBarHeight) y = std::max<int>(0, face.top - height);
  HWND drop = CreateWindowEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kDropClass, u"", WS_POPUP | WS_BORDER, face.left, y,
                             face.right - face.left, height, h, nullptr, nullptr, nullptr);
  if (!drop) return;
  SetWindowLongPtr(drop, 0, reinterpret_cast<LONG_PTR>(h));
  DWORD bar = s->list_bar ? WS_VSCROLL : 0;
  HWND list = CreateWindowEx(0, WC_LISTBOX, u"", WS_CHILD | WS_VISIBLE | LBS_NOTIFY | bar, 0, 0,
                             face.right - face.left - 2, height - 2, drop,
                             reinterpret_cast<HMENU>(static_cast<std::intptr_t>(kDropListId)), nullptr, nullptr);
  // The list takes the combo box's font, so its rows have the height that the window was measured
  // with. It is made without LBS_SORT and filled in order, so a row number means the same item in
  // both lists.
  SendMessage(list, WM_SETFONT, SendMessage(h, WM_GETFONT, 0, 0), 0);
  for (const auto& item : s->list.items)
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.text.c_str()));
  // Puts the chosen row at the top unless that would leave empty rows below: of 20 items with 5 in
  // view, row 18 gives top 15. No selection gives 0.
  SendMessage(
      list, LB_SETTOPINDEX,
      static_cast<WPARAM>(std::max(0, std::min(s->list.selected, static_cast<int>(s->list.items.size()) - rows))), 0);
  SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(s->list.selected), 0);
  s->drop = drop;
  ShowWindow(drop, SW_SHOWNA);
}

LRESULT DropProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_COMMAND && LOWORD(wp) == kDropListId && HIWORD(wp) == LBN_SELCHANGE) {
    auto combo = reinterpret_cast<HWND>(GetWindowLongPtr(h, 0));
    LRESULT row = SendMessage(reinterpret_cast<HWND>(lp), LB_GETCURSEL, 0, 0);
    // Posted, not sent: choosing destroys this window and its list box, whose handler for the tap
    // is still running.
    PostMessage(combo, kListChosen, static_cast<WPARAM>(row), 0);
    return 0;
  }
  return DefWindowProc(h, msg, wp, lp);
}

// `row` must be a valid index or -1, since SetFaceText indexes the items with it. The selection,
// text and published state are set before the parent is told, so its handlers see the new choice.
// CBN_SELENDOK goes out even for the same row, CBN_SELCHANGE only for a new one.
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
      DWORD style = static_cast<DWORD>(GetWindowLong(h, GWL_STYLE));
      s->list.sorted = (style & CBS_SORT) != 0;
      // The scroll bar style is the drop-down list's; the face has none.
      s->list_bar = (style & WS_VSCROLL) != 0;
      SetWindowLong(h, GWL_STYLE, static_cast<LONG>(style & ~(WS_VSCROLL | WS_HSCROLL)));
      const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lp);
      // The height asked for covers face and list: 100 with a 12-pixel font leaves 100 - 18 = 82
      // for the list. It is never less than one row.
      s->list_height = std::max(RowHeight(h), cs->cy - FaceHeight(h));
      Publish(h, s->list);
      return DefWindowProc(h, msg, wp, lp);
    }
    case WM_CREATE:
    case WM_SETFONT: {
      if (msg == WM_SETFONT) DefWindowProc(h, msg, wp, lp);
      // The face is one row high; the height asked for is the list's.
      RECT r;
      GetWindowRect(h, &r);
      SetWindowPos(h, nullptr, 0, 0, r.right - r.left, FaceHeight(h), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_NCDESTROY:
      // The drop-down must go while the state still exists, as CloseDrop reads and writes it.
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
      DrawArrowButton(dc, arrow, Arrow::kDown, enabled, s->drop != nullptr);
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
      // With the focus the chosen item shows highlighted, in a focus
      // rectangle.
      RECT field{r.left + 2, r.top + 2, arrow.left - 1, r.bottom - 2};
      if (s->focus && enabled) {
        if (s->list.selected >= 0) {
          FillRect(dc, &field, GetSysColorBrush(COLOR_HIGHLIGHT));
          SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        }
        DrawFocusRect(dc, &field);
      }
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
      // The arrow keys have already applied the choice, so both of these keys just close the list.
      if (wp == VK_ESCAPE || wp == VK_RETURN) {
        CloseDrop(h, s);
        InvalidateRect(h, nullptr, 1);
        return 0;
      }
      // Steps stop at the ends. From no selection (-1), down goes to row 0 and up does nothing.
      if ((wp == VK_DOWN || wp == VK_RIGHT) && s->list.selected + 1 < n) Choose(h, s, s->list.selected + 1, true);
      if ((wp == VK_UP || wp == VK_LEFT) && s->list.selected > 0) Choose(h, s, s->list.selected - 1, true);
      return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      s->focus = msg == WM_SETFOCUS;
      InvalidateRect(h, nullptr, 1);
      NotifyParent(h, s->focus ? CBN_SETFOCUS : CBN_KILLFOCUS);
      return 0;
    case WM_ENABLE:
      if (!wp) CloseDrop(h, s);
      InvalidateRect(h, nullptr, 1);
      return 0;
    case WM_GETDLGCODE: {
      // An open list takes ESC (closing it) and RETURN (keeping its choice)
      // before the dialog does.
      const auto* m = reinterpret_cast<const MSG*>(lp);
      if (s->drop && m && m->message == WM_KEYDOWN && (m->wParam == VK_ESCAPE || m->wParam == VK_RETURN))
        return DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTMESSAGE;
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    }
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
      // An answered list message may have changed the chosen item, so the face text is set again.
      if (ListMessage(h, s->list, msg, wp, lp, true, &result)) {
        SetFaceText(h, *s);
        return result;
      }
      return DefWindowProc(h, msg, wp, lp);
  }
}

}  // namespace

// Must run before these controls are made; opening a combo box's list needs all three classes.
void RegisterListClasses() {
  RegisterControlClass(WC_LISTBOX, ListBoxProc);
  RegisterControlClass(WC_COMBOBOX, ComboProc);
  RegisterControlClass(kDropClass, DropProc);
}

}  // namespace ce::win
