// The tab control: a row of tabs, one of them chosen; the parent hears of a
// change before (TCN_SELCHANGING, which it may refuse) and after it
// (TCN_SELCHANGE), and places the page of the chosen tab in the display area.
// Tabs that do not fit the control's width scroll: a pair of arrows at the
// right end of the row moves it by one tab, and a tab chosen with the keys
// is brought into view.
#include <algorithm>
#include <string>
#include <vector>

#include "ce/common_controls.h"
#include "ce/keyboard.h"
#include "ce/message.h"
#include "control_support.h"
#include "tab_geometry.h"
#include "text_fit.h"
#include "window_system.h"

namespace ce::win {

namespace {

struct Tab {
  std::u16string text;
  LPARAM param = 0;
  int image = -1;
};

struct TabState {
  std::vector<Tab> tabs;
  int selected = -1;
  int first = 0;  // the first tab in view
  bool focus = false;
};

constexpr int kRowStart = 2;  // where the first tab begins

std::shared_ptr<ScreenFont> FontOfTabs(HWND h) {
  return FontFor(reinterpret_cast<HFONT>(SendMessage(h, WM_GETFONT, 0, 0)));
}

// Where things are on the row for the control's width and font.
struct Row {
  int height = 0;
  std::vector<int> widths;
  bool overflows = false;
  int room = 0;            // the row's width left of the arrows
  RECT back{}, forward{};  // the arrows, while the tabs overflow
  int last_first = 0;      // the furthest the row scrolls
};

Row Measure(HWND h, const TabState& s) {
  Row row;
  auto font = FontOfTabs(h);
  row.height = TabRowHeight(*font);
  RECT c;
  GetClientRect(h, &c);
  int total = kRowStart;
  for (auto& t : s.tabs) {
    row.widths.push_back(TabWidth(*font, t.text));
    total += row.widths.back();
  }
  row.room = c.right;
  row.overflows = total > c.right && !s.tabs.empty();
  if (row.overflows) {
    int size = row.height - 4;
    row.forward = RECT{c.right - size, 1, c.right, 1 + size};
    row.back = RECT{c.right - 2 * size, 1, c.right - size, 1 + size};
    row.room = row.back.left - 1;
    // Scrolls until the last tab is in view.
    int tail = 0;
    row.last_first = static_cast<int>(s.tabs.size());
    while (row.last_first > 0 &&
           tail + row.widths[static_cast<std::size_t>(row.last_first - 1)] <= row.room - kRowStart) {
      tail += row.widths[static_cast<std::size_t>(row.last_first - 1)];
      --row.last_first;
    }
    row.last_first = std::min(row.last_first, static_cast<int>(s.tabs.size()) - 1);
  }
  return row;
}

// A tab's place on the row (left of the row's start when scrolled past).
RECT TabRect(const TabState& s, const Row& row, int index) {
  int x = kRowStart;
  for (int i = s.first; i < index; ++i) x += row.widths[static_cast<std::size_t>(i)];
  for (int i = index; i < s.first; ++i) x -= row.widths[static_cast<std::size_t>(i)];
  return RECT{x, 2, x + row.widths[static_cast<std::size_t>(index)], row.height};
}

// The part of a tab in view (empty when none is).
RECT ShownPart(const TabState& s, const Row& row, int index) {
  if (index < s.first) return RECT{};
  RECT t = TabRect(s, row, index), area{0, 0, row.room, row.height}, shown;
  return IntersectRect(&shown, &t, &area) ? shown : RECT{};
}

void Settle(TabState& s, const Row& row) { s.first = row.overflows ? std::clamp(s.first, 0, row.last_first) : 0; }

// Scrolls so that a tab is wholly in view (as far as the row lets it).
void ShowTab(HWND h, TabState& s, int index) {
  Row row = Measure(h, s);
  if (index < 0 || !row.overflows) return Settle(s, row);
  if (index < s.first) s.first = index;
  while (s.first < index && TabRect(s, row, index).right > row.room) ++s.first;
  Settle(s, row);
}

void Publish(HWND h, TabState& s) {
  Row row = Measure(h, s);
  Settle(s, row);
  std::vector<std::u16string> texts;
  std::vector<RECT> places;
  for (int i = 0; i < static_cast<int>(s.tabs.size()); ++i) {
    texts.push_back(s.tabs[static_cast<std::size_t>(i)].text);
    places.push_back(ShownPart(s, row, i));
  }
  SetVisibleItems(h, texts, places);
  SetVisibleArrows(h, row.back, row.forward);
  SetVisibleState(h, s.selected >= 0 ? u"selected: " + s.tabs[static_cast<std::size_t>(s.selected)].text
                                     : std::u16string(u"nothing selected"));
  InvalidateRect(h, nullptr, 1);
}

LRESULT Notify(HWND h, UINT code) {
  NMHDR nm{h, static_cast<std::uintptr_t>(GetDlgCtrlID(h)), code};
  HWND parent = GetParent(h);
  return parent ? SendMessage(parent, WM_NOTIFY, static_cast<WPARAM>(GetDlgCtrlID(h)), reinterpret_cast<LPARAM>(&nm))
                : 0;
}

// A change the person makes: asked, done, told.
void Change(HWND h, TabState* s, int to) {
  if (to == s->selected || to < 0 || to >= static_cast<int>(s->tabs.size())) return;
  if (Notify(h, TCN_SELCHANGING)) return;
  s->selected = to;
  ShowTab(h, *s, to);
  Publish(h, *s);
  Notify(h, TCN_SELCHANGE);
}

bool ReadItem(const TCITEM* item, Tab* tab) {
  if (!item) return false;
  if ((item->mask & TCIF_TEXT) && item->pszText) tab->text = item->pszText;
  if (item->mask & TCIF_PARAM) tab->param = item->lParam;
  if (item->mask & TCIF_IMAGE) tab->image = item->iImage;
  return true;
}

void Paint(HWND h, TabState* s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  Row row = Measure(h, *s);
  RECT r;
  GetClientRect(h, &r);
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  RECT body{r.left, row.height - 1, r.right, r.bottom};
  DrawEdge(dc, &body, EDGE_RAISED, BF_RECT);
  SetBkMode(dc, TRANSPARENT);
  const int line = row.height - 8;  // the font's line
  for (int i = s->first; i < static_cast<int>(s->tabs.size()); ++i) {
    RECT t = TabRect(*s, row, i);
    if (t.left >= row.room) break;
    bool chosen = i == s->selected;
    if (!chosen) t.top += 2;  // the tabs behind stand lower
    RECT face = t;
    face.bottom += chosen ? 1 : 0;
    FillRect(dc, &face, GetSysColorBrush(COLOR_BTNFACE));
    RECT edge = t;  // DrawEdge moves its rectangle inside the edge
    DrawEdge(dc, &edge, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT);
    // The label lies between the tab's top edge and the page's, whole.
    RECT tr{t.left + 2, t.top + 2, t.right - 2, row.height - 1};
    // A tab running under the arrows is seen whole once the row scrolls.
    if (t.right <= row.room)
      CheckTextFits(h, dc, s->tabs[static_cast<std::size_t>(i)].text, tr,
                    DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
    DrawText(dc, s->tabs[static_cast<std::size_t>(i)].text, &tr, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
    if (chosen && s->focus) {
      // Round the text, clear of its glyphs.
      int text_top = tr.top + (tr.bottom - tr.top - line) / 2;
      RECT f{tr.left, text_top - 1, tr.right, text_top + line + 1};
      DrawFocusRect(dc, &f);
    }
  }
  if (row.overflows) {
    // The arrows stand over the row's end; a tab running under them is cut.
    RECT cover{row.room, 0, r.right, row.height - 1};
    FillRect(dc, &cover, GetSysColorBrush(COLOR_BTNFACE));
    DrawArrowButton(dc, row.back, Arrow::kLeft, s->first > 0);
    DrawArrowButton(dc, row.forward, Arrow::kRight, s->first < row.last_first);
  }
  EndPaint(h, &ps);
}

LRESULT TabProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto* s = ControlState<TabState>(h);
  auto index = static_cast<int>(static_cast<std::intptr_t>(wp));
  switch (msg) {
    case WM_NCCREATE:
      s = MakeControlState<TabState>(h);
      return DefWindowProc(h, msg, wp, lp);
    case WM_CREATE:
    case WM_SIZE:
      Publish(h, *s);
      return 0;
    case WM_SETFONT:
      DefWindowProc(h, msg, wp, lp);
      Publish(h, *s);
      return 0;
    case WM_NCDESTROY:
      DropControlState<TabState>(h);
      return 0;
    case WM_PAINT:
      Paint(h, s);
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      s->focus = msg == WM_SETFOCUS;
      InvalidateRect(h, nullptr, 1);
      return 0;
    case WM_LBUTTONDOWN: {
      POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      Row row = Measure(h, *s);
      if (row.overflows && (PtInRect(&row.back, p) || PtInRect(&row.forward, p))) {
        s->first += PtInRect(&row.back, p) ? -1 : 1;
        Publish(h, *s);
        return 0;
      }
      for (int i = 0; i < static_cast<int>(s->tabs.size()); ++i) {
        RECT t = ShownPart(*s, row, i);
        if (PtInRect(&t, p)) {
          SetFocus(h);
          Change(h, s, i);
          return 0;
        }
      }
      return 0;
    }
    case WM_KEYDOWN:
      if (wp == VK_LEFT) Change(h, s, s->selected - 1);
      if (wp == VK_RIGHT) Change(h, s, s->selected + 1);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    case TCM_INSERTITEM: {
      Tab t;
      if (!ReadItem(reinterpret_cast<const TCITEM*>(lp), &t)) return -1;
      int at = std::clamp(index, 0, static_cast<int>(s->tabs.size()));
      s->tabs.insert(s->tabs.begin() + at, t);
      if (s->selected < 0)
        s->selected = 0;
      else if (s->selected >= at && s->tabs.size() > 1)
        ++s->selected;
      Publish(h, *s);
      return at;
    }
    case TCM_SETITEM:
      if (index < 0 || index >= static_cast<int>(s->tabs.size()) ||
          !ReadItem(reinterpret_cast<const TCITEM*>(lp), &s->tabs[static_cast<std::size_t>(index)]))
        return 0;
      Publish(h, *s);
      return 1;
    case TCM_GETITEM: {
      auto* item = reinterpret_cast<TCITEM*>(lp);
      if (!item || index < 0 || index >= static_cast<int>(s->tabs.size())) return 0;
      const Tab& t = s->tabs[static_cast<std::size_t>(index)];
      if ((item->mask & TCIF_TEXT) && item->pszText && item->cchTextMax > 0) {
        auto* out = const_cast<char16_t*>(item->pszText);
        std::size_t n = std::min<std::size_t>(t.text.size(), static_cast<std::size_t>(item->cchTextMax - 1));
        std::copy_n(t.text.begin(), n, out);
        out[n] = 0;
      }
      if (item->mask & TCIF_PARAM) item->lParam = t.param;
      if (item->mask & TCIF_IMAGE) item->iImage = t.image;
      return 1;
    }
    case TCM_DELETEITEM:
      if (index < 0 || index >= static_cast<int>(s->tabs.size())) return 0;
      s->tabs.erase(s->tabs.begin() + index);
      if (s->selected >= static_cast<int>(s->tabs.size())) s->selected = static_cast<int>(s->tabs.size()) - 1;
      Publish(h, *s);
      return 1;
    case TCM_DELETEALLITEMS:
      s->tabs.clear();
      s->selected = -1;
      Publish(h, *s);
      return 1;
    case TCM_GETITEMCOUNT:
      return static_cast<LRESULT>(s->tabs.size());
    case TCM_GETCURSEL:
    case TCM_GETCURFOCUS:
      return s->selected;
    case TCM_SETCURSEL:
    case TCM_SETCURFOCUS: {
      int old = s->selected;
      if (index < 0 || index >= static_cast<int>(s->tabs.size())) return -1;
      s->selected = index;
      ShowTab(h, *s, index);
      Publish(h, *s);
      return old;
    }
    case TCM_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lp);
      if (!r || index < 0 || index >= static_cast<int>(s->tabs.size())) return 0;
      *r = TabRect(*s, Measure(h, *s), index);
      return 1;
    }
    case TCM_ADJUSTRECT: {
      auto* r = reinterpret_cast<RECT*>(lp);
      if (!r) return 0;
      int row_height = TabRowHeight(*FontOfTabs(h));
      if (wp) {  // display area to window rectangle
        r->top -= row_height + 1;
        r->left -= 2;
        r->right += 2;
        r->bottom += 2;
      } else {
        r->top += row_height + 1;
        r->left += 2;
        r->right -= 2;
        r->bottom -= 2;
      }
      return 0;
    }
    default:
      return DefWindowProc(h, msg, wp, lp);
  }
}

}  // namespace

void RegisterTabClass() { RegisterControlClass(WC_TABCONTROL, TabProc); }

}  // namespace ce::win
