// Menus and the popup menu loop.
#include "ce/menu.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "ce/controls.h"
#include "ce/gdi.h"
#include "ce/keyboard.h"
#include "ce/last_error.h"
#include "ce/message.h"
#include "ce/window.h"
#include "control_support.h"
#include "gdi_internal.h"
#include "screen_font.h"
#include "window_system.h"

namespace ce {

namespace {

struct MenuItem {
  UINT flags = 0;
  UINT id = 0;
  // The popup this item opens, null for a command. The item's menu owns it: DestroyMenu and
  // DeleteMenu destroy it along with the item.
  HMENU popup = nullptr;
  std::u16string text;
};

struct MenuData {
  bool popup = false;
  std::vector<MenuItem> items;
};

struct Menus {
  std::mutex lock;
  std::map<std::uintptr_t, std::shared_ptr<MenuData>> menus;
  std::uintptr_t next = 1;
};
Menus& M() {
  // Made on first use and never deleted, so menus can still be used while static objects are
  // destroyed at exit.
  static auto* m = new Menus;
  return *m;
}

constexpr std::uintptr_t kMenuBase = 0x4000000000ULL;

// Null for an unknown handle. The shared pointer keeps the menu's data alive for the caller even
// if the handle is destroyed meanwhile; the lock covers the lookup only.
std::shared_ptr<MenuData> Data(HMENU menu) {
  std::lock_guard g(M().lock);
  auto it = M().menus.find(reinterpret_cast<std::uintptr_t>(menu));
  return it == M().menus.end() ? nullptr : it->second;
}

HMENU NewMenu(bool popup) {
  auto d = std::make_shared<MenuData>();
  d->popup = popup;
  std::lock_guard g(M().lock);
  // Handles are numbers, not pointers: the first is 0x4000000010 and each next one is 16 higher.
  // The counter never goes back, so a destroyed menu's handle isn't given out again.
  std::uintptr_t v = kMenuBase + (M().next++) * 16;
  M().menus[v] = d;
  return reinterpret_cast<HMENU>(v);
}

// The item that `item` names, by command (searching popups too) or by position.
MenuItem* Locate(HMENU menu, UINT item, UINT flags, std::shared_ptr<MenuData>* holder) {
  // The pointer returned points into the items of `*holder`, the menu that holds the item, which
  // may be a popup below `menu`. It lasts only until items are inserted or removed there.
  auto d = Data(menu);
  if (!d) return nullptr;
  if (flags & MF_BYPOSITION) {
    if (item >= d->items.size()) return nullptr;
    *holder = d;
    return &d->items[item];
  }
  // By command the search goes depth first in item order and the first match wins. Separators and
  // items with a popup never match by id.
  for (auto& i : d->items) {
    if (!i.popup && !(i.flags & MF_SEPARATOR) && i.id == item) {
      *holder = d;
      return &i;
    }
    if (i.popup)
      if (MenuItem* found = Locate(i.popup, item, flags, holder)) return found;
  }
  return nullptr;
}

HMENU Build(const std::vector<MenuItemTemplate>& items, bool popup) {
  HMENU m = NewMenu(popup);
  for (const auto& t : items) {
    if (!t.popup.empty())
      AppendMenu(m, MF_POPUP | t.flags, reinterpret_cast<UINT_PTR>(Build(t.popup, true)), t.text);
    else if (t.text.empty() && t.id == 0)
      AppendMenu(m, MF_SEPARATOR, 0, u"");
    else
      AppendMenu(m, t.flags, t.id, t.text);
  }
  return m;
}

// The popup loop's state (one popup per thread at a time): the choice, and
// what the popup draws itself (its items are controls of their own): the
// separator lines and the check marks of checked items, in a column left of
// every item's text.
struct Tracking {
  UINT chosen = 0;
  bool done = false;
  std::vector<int> separators;  // the lines' rows
  std::vector<RECT> checks;     // the marks' places
};

constexpr int kCheckColumn = 14;  // left of every item's text
// Points at a local of TrackPopupMenuEx while its loop runs and is null otherwise. MenuProc must
// test it, since the popup also gets messages before and after the loop.
thread_local Tracking* t_tracking = nullptr;

LRESULT MenuProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_COMMAND:
      // The item controls report taps with their id, of which 16 bits arrive here. Setting `done`
      // ends the loop once this message has been handled.
      if (t_tracking && HIWORD(wp) == STN_CLICKED) {
        t_tracking->chosen = LOWORD(wp);
        t_tracking->done = true;
      }
      return 0;
    case WM_CLOSE:
      // Only ends the loop; TrackPopupMenuEx destroys the window itself.
      if (t_tracking) t_tracking->done = true;
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      if (t_tracking) {
        RECT client;
        GetClientRect(h, &client);
        for (int y : t_tracking->separators) {
          RECT dark{client.left + 2, y, client.right - 2, y + 1},
              light{client.left + 2, y + 1, client.right - 2, y + 2};
          FillRect(dc, &dark, GetSysColorBrush(COLOR_BTNSHADOW));
          FillRect(dc, &light, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
        }
        for (RECT mark : t_tracking->checks) DrawFrameControl(dc, &mark, DFC_MENU, DFCS_MENUCHECK);
      }
      EndPaint(h, &ps);
      return 0;
    }
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wp);
      SetBkColor(dc, GetSysColor(COLOR_MENU));
      SetTextColor(dc, GetSysColor(COLOR_MENUTEXT));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_MENU));
    }
    default:
      return DefWindowProc(h, msg, wp, lp);
  }
}

}  // namespace

HMENU CreateMenu() { return NewMenu(false); }
HMENU CreatePopupMenu() { return NewMenu(true); }

BOOL DestroyMenu(HMENU menu) {
  auto d = Data(menu);
  if (!d) {
    SetLastError(1401);  // invalid menu handle
    return 0;
  }
  // Popups go first, outside the lock: the recursive call locks the same std::mutex, which one
  // thread can't take twice.
  for (auto& i : d->items)
    if (i.popup) DestroyMenu(i.popup);
  std::lock_guard g(M().lock);
  M().menus.erase(reinterpret_cast<std::uintptr_t>(menu));
  return 1;
}

BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR id, std::u16string_view text) {
  auto d = Data(menu);
  if (!d) {
    SetLastError(1401);
    return 0;
  }
  MenuItem item;
  item.flags = flags & ~(MF_BYPOSITION);
  item.text = std::u16string(text);
  if (flags & MF_POPUP)
    item.popup = reinterpret_cast<HMENU>(id);
  else
    item.id = static_cast<UINT>(id);
  // By position, a place past the end means append: 9 in a menu of 3 becomes 3. By command only
  // this menu is searched, an unknown id appends, and among equal ids the last one counts.
  std::size_t at = d->items.size();
  if (flags & MF_BYPOSITION) {
    at = std::min<std::size_t>(position, d->items.size());
  } else if (position != 0xFFFFFFFF) {
    for (std::size_t i = 0; i < d->items.size(); ++i)
      if (d->items[i].id == position) at = i;
  }
  d->items.insert(d->items.begin() + static_cast<std::ptrdiff_t>(at), item);
  return 1;
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR id, std::u16string_view text) {
  return InsertMenu(menu, 0xFFFFFFFF, flags & ~MF_BYPOSITION, id, text);
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) {
  std::shared_ptr<MenuData> d;
  MenuItem* item = Locate(menu, position, flags, &d);
  if (!item) return 0;
  if (item->popup) DestroyMenu(item->popup);
  // `d` is the menu that holds the item, so the pointer's distance from its first item is the
  // index to erase.
  d->items.erase(d->items.begin() + (item - d->items.data()));
  return 1;
}

HMENU LoadMenu(HINSTANCE instance, const ResourceId& id) {
  const Resources* r = FindResources(instance);
  if (r) {
    auto it = r->menus.find(id);
    // Each call builds a new menu, so changes to it don't reach the template.
    if (it != r->menus.end()) return Build(it->second, false);
  }
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return nullptr;
}

HMENU GetSubMenu(HMENU menu, int position) {
  auto d = Data(menu);
  if (!d || position < 0 || static_cast<std::size_t>(position) >= d->items.size()) return nullptr;
  return d->items[static_cast<std::size_t>(position)].popup;
}

int GetMenuItemCount(HMENU menu) {
  auto d = Data(menu);
  return d ? static_cast<int>(d->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
  auto d = Data(menu);
  if (!d || position < 0 || static_cast<std::size_t>(position) >= d->items.size()) return 0xFFFFFFFF;
  const auto& i = d->items[static_cast<std::size_t>(position)];
  return i.popup ? 0xFFFFFFFF : i.id;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags) {
  std::shared_ptr<MenuData> d;
  MenuItem* i = Locate(menu, item, flags, &d);
  if (!i) return 0xFFFFFFFF;
  DWORD old = i->flags & MF_CHECKED;
  // Only the check bit is replaced; the other flags stay.
  i->flags = (i->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
  return old;
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags) {
  std::shared_ptr<MenuData> d;
  MenuItem* i = Locate(menu, item, flags, &d);
  if (!i) return static_cast<BOOL>(0xFFFFFFFF);
  BOOL old = static_cast<BOOL>(i->flags & (MF_GRAYED | MF_DISABLED));
  // Clears both bits before setting the ones asked for, so MF_ENABLED, which is 0, makes the item
  // usable again.
  i->flags = (i->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
  return old;
}

std::u16string GetMenuItemText(HMENU menu, UINT item, UINT flags) {
  std::shared_ptr<MenuData> d;
  MenuItem* i = Locate(menu, item, flags, &d);
  return i ? i->text : std::u16string();
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  std::shared_ptr<MenuData> d;
  MenuItem* i = Locate(menu, item, flags, &d);
  return i ? i->flags : 0xFFFFFFFF;
}

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, const void*) {
  auto d = Data(menu);
  if (!d || t_tracking) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = MenuProc;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_MENU + 1));
    wc.lpszClassName = kMenuClass;
    win::RegisterSystemClass(wc);
  });
  // Lay the items out: one row each, separators thin.
  auto font = win::SystemFont();
  const int kRow = font->Height() + 6, kSeparator = 5;
  int width = 40, height = 4;  // the border and a pixel above and below the items
  // With a 12-pixel font rows are 18 high, so three items and a separator need 4 + 54 + 5 = 63
  // pixels. A text 100 wide makes the popup 128 wide and leaves its control 111.
  for (auto& i : d->items) {
    width = std::max(width, font->Width(i.text) + 28);
    height += (i.flags & MF_SEPARATOR) ? kSeparator : kRow;
  }
  if (flags & TPM_CENTERALIGN) x -= width / 2;
  if (flags & TPM_RIGHTALIGN) x -= width;
  if (flags & TPM_VCENTERALIGN) y -= height / 2;
  if (flags & TPM_BOTTOMALIGN) y -= height;
  SIZE screen = win::ScreenSize();
  // The outer max wins, so a popup larger than the screen keeps its top left corner in view.
  x = std::max(0, std::min(x, static_cast<int>(screen.cx) - width));
  y = std::max(0, std::min(y, static_cast<int>(screen.cy) - height));
  HWND popup = CreateWindowEx(WS_EX_TOPMOST, kMenuClass, u"", WS_POPUP | WS_BORDER, x, y, width, height, owner,
                              nullptr, nullptr, nullptr);
  if (!popup) return 0;
  Tracking tracking;
  int top = 1;
  for (auto& i : d->items) {
    if (i.flags & MF_SEPARATOR) {
      tracking.separators.push_back(top + 1);
      top += kSeparator;
      continue;
    }
    DWORD style = WS_CHILD | WS_VISIBLE | SS_NOTIFY | SS_LEFTNOWORDWRAP;
    if (i.flags & (MF_GRAYED | MF_DISABLED) || i.popup) style |= WS_DISABLED;
    HWND c = CreateWindowEx(0, WC_STATIC, i.text, style, kCheckColumn, top + 3, width - kCheckColumn - 3, kRow - 3,
                            popup, reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(i.id)), nullptr, nullptr);
    win::SetVisibleState(c, (i.flags & MF_CHECKED) ? u"checked" : u"");
    if (i.flags & MF_CHECKED) tracking.checks.push_back(RECT{3, top + 3, kCheckColumn - 1, top + kRow - 3});
    top += kRow;
  }
  t_tracking = &tracking;
  ShowWindow(popup, SW_SHOW);
  MSG m;
  bool quit = false;
  WPARAM quit_code = 0;
  while (!tracking.done) {
    // GetMessage gives 0 for WM_QUIT. The code is kept and posted again once the popup is gone, so
    // that the loop outside this one ends too.
    if (!GetMessage(&m, nullptr, 0, 0)) {
      quit = true;
      quit_code = m.wParam;
      break;
    }
    // The loop breaks before dispatching, so the tap or key that closes the menu reaches no
    // window.
    bool ours = m.hwnd == popup || IsChild(popup, m.hwnd);
    // A tap anywhere else, or ESC, closes the menu without a choice.
    if (!ours && (m.message == WM_LBUTTONDOWN || m.message == WM_RBUTTONDOWN)) break;
    if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE) break;
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  // Cleared before the window goes and before `tracking` leaves scope, so messages during the
  // destruction don't touch it and another popup can open later.
  t_tracking = nullptr;
  DestroyWindow(popup);
  if (quit) PostQuitMessage(static_cast<int>(quit_code));
  // With TPM_RETURNCMD the answer is the chosen id, 0 for none. Otherwise a choice is posted to
  // the owner unless TPM_NONOTIFY is set, and 1 comes back even without a choice.
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(tracking.chosen);
  if (tracking.chosen && owner && !(flags & TPM_NONOTIFY))
    PostMessage(owner, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(tracking.chosen), 0), 0);
  return 1;
}

}  // namespace ce
