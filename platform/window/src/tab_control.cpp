// The tab control: a row of tabs, one of them chosen; the parent hears of a
// change before (TCN_SELCHANGING, which it may refuse) and after it
// (TCN_SELCHANGE), and places the page of the chosen tab in the display area.
#include <algorithm>
#include <string>
#include <vector>

#include "ce/common_controls.h"
#include "ce/keyboard.h"
#include "ce/message.h"
#include "control_support.h"
#include "tab_geometry.h"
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
  bool focus = false;
};

void Publish(HWND h, const TabState& s) {
  std::vector<std::u16string> texts;
  for (auto& t : s.tabs) texts.push_back(t.text);
  SetVisibleItems(h, texts);
  SetVisibleState(h, s.selected >= 0 ? u"selected: " + s.tabs[static_cast<std::size_t>(s.selected)].text
                                     : std::u16string(u"nothing selected"));
  InvalidateRect(h, nullptr, 1);
}

RECT TabRect(const TabState& s, int index) {
  int x = 2;
  for (int i = 0; i < index; ++i) x += TabWidth(s.tabs[static_cast<std::size_t>(i)].text);
  return RECT{x, 2, x + TabWidth(s.tabs[static_cast<std::size_t>(index)].text), kTabRowHeight};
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
  RECT r;
  GetClientRect(h, &r);
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  RECT body{r.left, kTabRowHeight - 1, r.right, r.bottom};
  DrawEdge(dc, &body, EDGE_RAISED, BF_RECT);
  SetBkMode(dc, TRANSPARENT);
  for (int i = 0; i < static_cast<int>(s->tabs.size()); ++i) {
    RECT t = TabRect(*s, i);
    bool chosen = i == s->selected;
    if (!chosen) InflateRect(&t, 0, -2), OffsetRect(&t, 0, 2);
    RECT face = t;
    face.bottom += chosen ? 1 : 0;
    FillRect(dc, &face, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(dc, &t, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT);
    RECT tr{t.left + 2, t.top + 1, t.right - 2, t.bottom};
    DrawText(dc, s->tabs[static_cast<std::size_t>(i)].text, &tr, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
    if (chosen && s->focus) {
      RECT f = tr;
      InflateRect(&f, -1, -2);
      DrawFocusRect(dc, &f);
    }
  }
  EndPaint(h, &ps);
}

LRESULT TabProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto* s = ControlState<TabState>(h);
  auto index = static_cast<int>(static_cast<std::intptr_t>(wp));
  switch (msg) {
    case WM_NCCREATE:
      s = MakeControlState<TabState>(h);
      Publish(h, *s);
      return DefWindowProc(h, msg, wp, lp);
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
      for (int i = 0; i < static_cast<int>(s->tabs.size()); ++i) {
        RECT t = TabRect(*s, i);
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
      if (s->selected < 0) s->selected = 0;
      else if (s->selected >= at && s->tabs.size() > 1) ++s->selected;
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
      Publish(h, *s);
      return old;
    }
    case TCM_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lp);
      if (!r || index < 0 || index >= static_cast<int>(s->tabs.size())) return 0;
      *r = TabRect(*s, index);
      return 1;
    }
    case TCM_ADJUSTRECT: {
      auto* r = reinterpret_cast<RECT*>(lp);
      if (!r) return 0;
      if (wp) {  // display area to window rectangle
        r->top -= kTabRowHeight + 1;
        r->left -= 2;
        r->right += 2;
        r->bottom += 2;
      } else {
        r->top += kTabRowHeight + 1;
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
