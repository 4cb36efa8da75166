// Creating and destroying windows, window data, text and relations.
#include <algorithm>
#include <cstring>
#include <functional>

#include "ce/dialog.h"
#include "ce/gdi.h"
#include "ce/last_error.h"
#include "ce/message.h"
#include "remote.h"
#include "window_system.h"

namespace ce {

// Builds windows, takes them down again and answers questions about their data, text and
// relations. CreateWindowEx registers a window before sending it WM_NCCREATE, WM_CREATE and
// WM_SIZE, and DestroyWindow marks it before DestroyTree sends the closing messages. Window fields
// are mostly read and changed under the one lock, which is let go before window procedures or
// enumeration callbacks run. Handles that are not local are looked up in the shared window
// records, and only some of the queries here accept them.
void EnsureSystemClasses();

namespace {

using namespace win;

// The caller sets `destroying` first. A window hears WM_DESTROY before its children do and
// WM_NCDESTROY after they are gone, so a parent can still reach its children in the first and not
// in the second.
void DestroyTree(const std::shared_ptr<Window>& w) {
  CallProc(w->hwnd, WM_DESTROY, 0, 0);
  std::vector<HWND> kids;
  {
    Guard g(Lock());
    // A copy, because the procedures called below may change the list and must not run under the
    // lock.
    kids = w->children;
  }
  for (HWND k : kids) {
    auto c = Find(k);
    // A handler may have destroyed this child already, or be in the middle of it; the flag keeps
    // it from being taken down twice.
    if (c && !c->destroying) {
      c->destroying = true;
      DestroyTree(c);
    }
  }
  CallProc(w->hwnd, WM_NCDESTROY, 0, 0);
  // Comes last, so the procedure can still find and free its own state in WM_NCDESTROY.
  OnWindowGone(*w);
}

}  // namespace

HWND CreateWindowEx(DWORD ex_style, std::u16string_view class_name, std::u16string_view window_name, DWORD style,
                    int x, int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param) {
  EnsureSystemClasses();
  auto cls = FindClass(class_name);
  if (!cls) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  std::shared_ptr<Window> parent_w;
  // A child needs a live local parent. For other windows `parent` only names an owner and may be
  // null.
  if (style & WS_CHILD) {
    parent_w = Find(parent);
    if (!parent_w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
  }
  auto w = std::make_shared<Window>();
  w->cls = cls;
  w->proc = cls->wc.lpfnWndProc;
  // WS_VISIBLE is held back until the ShowWindow at the end, so the window is shown only once it
  // is created and sized.
  w->style = style & ~WS_VISIBLE;
  w->ex_style = ex_style;
  w->instance = instance;
  w->text = std::u16string(window_name);
  // The extra bytes start as zero, and a negative cbWndExtra counts as none.
  w->extra.assign(static_cast<std::size_t>(std::max(cls->wc.cbWndExtra, 0)), 0);
  w->queue = ThisQueue();
  if (style & WS_CHILD) {
    w->parent = parent_w->hwnd;
    // For a child the menu argument carries the control's id.
    w->id = static_cast<LONG_PTR>(reinterpret_cast<std::intptr_t>(menu));
    // A default x makes y default as well, whatever was passed; width does the same for height.
    if (x == CW_USEDEFAULT) x = y = 0;
    if (width == CW_USEDEFAULT) width = height = 0;
  } else {
    // Owners are top-level windows: given a child's handle, the window around that child becomes
    // the owner.
    if (parent != nullptr) w->owner = TopLevelOf(parent);
    RECT work = WorkArea();
    if (x == CW_USEDEFAULT) {
      x = work.left;
      y = work.top;
    }
    if (width == CW_USEDEFAULT) {
      width = work.right - work.left;
      height = work.bottom - work.top;
    }
  }
  width = std::max(width, 0);
  height = std::max(height, 0);
  w->rect = RECT{x, y, x + width, y + height};
  w->surface = std::make_shared<Surface>(width, height);
  // Must come before the child list, the publishing and the messages, as they all use w->hwnd.
  Register(w);
  {
    Guard g(Lock());
    if (parent_w) parent_w->children.push_back(w->hwnd);
    if (!parent_w) PublishTopLevel(*w);
  }
  HWND hwnd = w->hwnd;
  // Carries the final position and size, with defaults filled in. It lives on this stack frame, so
  // a procedure must not keep the pointer after the message.
  CREATESTRUCT cs{param,
                  instance,
                  menu,
                  parent,
                  height,
                  width,
                  y,
                  x,
                  static_cast<LONG>(style & ~WS_VISIBLE),
                  w->text.c_str(),
                  cls->name.c_str(),
                  ex_style};
  // The two messages refuse differently: WM_NCCREATE by 0, WM_CREATE by -1. After a refused
  // WM_NCCREATE no WM_CREATE is sent.
  if (CallProc(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) == 0 ||
      CallProc(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    // The handler may have destroyed the window itself before it refused.
    if (Find(hwnd)) {
      w->destroying = true;
      DestroyTree(w);
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!Find(hwnd)) return nullptr;  // destroyed during creation
  RECT client;
  GetClientRect(hwnd, &client);
  CallProc(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(static_cast<WORD>(client.right), static_cast<WORD>(client.bottom)));
  if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
  return hwnd;
}

BOOL DestroyWindow(HWND hwnd) {
  auto w = FindOrFail(hwnd);
  if (!w) return 0;
  // Only the thread that made a window may destroy it.
  if (w->queue != ThisQueue()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  // A second call, say from a WM_DESTROY handler, succeeds without doing anything.
  if (w->destroying) return 1;
  w->destroying = true;
  // Owned windows go first.
  for (auto& o : AllWindows())
    if (o->owner == w->hwnd && !o->destroying) DestroyWindow(o->hwnd);
  // Hidden while the whole tree still exists.
  if (w->style & WS_VISIBLE) ShowWindow(hwnd, SW_HIDE);
  DestroyTree(w);
  return 1;
}

BOOL IsWindow(HWND hwnd) {
  hwnd = StripHandleFlags(hwnd);
  if (hwnd == nullptr) return 0;
  if (!IsLocalHandle(hwnd)) return SharedWindow(hwnd, nullptr) ? 1 : 0;
  return Find(hwnd) ? 1 : 0;
}

// Walks up the parents, so deeper descendants count too. A window is not its own child, and an
// owner is no parent here.
BOOL IsChild(HWND parent, HWND hwnd) {
  Guard g(Lock());
  auto w = Find(hwnd);
  while (w && w->parent) {
    if (w->parent == parent) return 1;
    w = Find(w->parent);
  }
  return 0;
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  return proc ? proc(hwnd, msg, wp, lp) : 0;
}

namespace {
constexpr DWORD ERROR_INVALID_INDEX = 1413;

// index is a byte offset and the whole value must fit. With 8 extra bytes, offset 4 holds a 4-byte
// value but not an 8-byte one, as 4 + 8 is 12. Negative indices are refused before the cast would
// make them huge.
bool ExtraSlot(Window& w, int index, std::size_t size, std::uint8_t** slot) {
  if (index < 0 || static_cast<std::size_t>(index) + size > w.extra.size()) {
    SetLastError(ERROR_INVALID_INDEX);
    return false;
  }
  *slot = w.extra.data() + index;
  return true;
}

LONG_PTR GetLong(HWND hwnd, int index, std::size_t size) {
  auto w = FindOrFail(hwnd);
  if (!w) return 0;
  Guard g(Lock());
  // In a dialog these offsets mean the dialog's own fields and hide any extra bytes at the same
  // place.
  if (w->is_dialog && index >= 0 && index <= DWL_USER) {
    if (index == DWL_MSGRESULT) return w->msg_result;
    if (index == DWL_DLGPROC) return reinterpret_cast<LONG_PTR>(w->dlgproc);
    if (index == DWL_USER) return w->dlg_user;
  }
  switch (index) {
    case GWL_WNDPROC:
      return reinterpret_cast<LONG_PTR>(w->proc);
    case GWL_HINSTANCE:
      return reinterpret_cast<LONG_PTR>(w->instance);
    case GWL_HWNDPARENT:
      return reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
    case GWL_ID:
      return w->id;
    case GWL_STYLE:
      // The cast to LONG keeps the sign: a style with WS_POPUP, the top bit, comes out negative.
      // Callers cast back to DWORD before testing bits.
      return static_cast<LONG>(w->style);
    case GWL_EXSTYLE:
      return static_cast<LONG>(w->ex_style);
    case GWL_USERDATA:
      return w->user_data;
    default: {
      std::uint8_t* slot;
      if (!ExtraSlot(*w, index, size, &slot)) return 0;
      if (size == 4) {
        std::int32_t v;
        // Copied bytewise, since a caller's offset need not be aligned.
        std::memcpy(&v, slot, 4);
        return v;
      }
      LONG_PTR v;
      std::memcpy(&v, slot, sizeof v);
      return v;
    }
  }
}

// Returns the previous value. A 0 can mean failure or an old value of 0.
LONG_PTR SetLong(HWND hwnd, int index, LONG_PTR value, std::size_t size) {
  auto w = FindOrFail(hwnd);
  if (!w) return 0;
  Guard g(Lock());
  LONG_PTR old = 0;
  if (w->is_dialog && index >= 0 && index <= DWL_USER) {
    if (index == DWL_MSGRESULT) {
      old = w->msg_result;
      w->msg_result = value;
      return old;
    }
    if (index == DWL_DLGPROC) {
      old = reinterpret_cast<LONG_PTR>(w->dlgproc);
      w->dlgproc = reinterpret_cast<DLGPROC>(value);
      return old;
    }
    if (index == DWL_USER) {
      old = w->dlg_user;
      w->dlg_user = value;
      return old;
    }
  }
  switch (index) {
    case GWL_WNDPROC:
      old = reinterpret_cast<LONG_PTR>(w->proc);
      // The old procedure is returned so that the new one can pass messages on through
      // CallWindowProc.
      w->proc = reinterpret_cast<WNDPROC>(value);
      return old;
    case GWL_ID:
      old = w->id;
      w->id = value;
      return old;
    case GWL_STYLE:
      old = static_cast<LONG>(w->style);
      w->style = static_cast<DWORD>(value);
      // The published record of a top-level window has to follow its style; a child has no such
      // record.
      if (!w->parent) PublishTopLevel(*w);
      w->frame_dirty = true;
      return old;
    case GWL_EXSTYLE:
      old = static_cast<LONG>(w->ex_style);
      w->ex_style = static_cast<DWORD>(value);
      if (!w->parent) PublishTopLevel(*w);
      w->frame_dirty = true;
      return old;
    case GWL_USERDATA:
      old = w->user_data;
      w->user_data = value;
      return old;
    case GWL_HWNDPARENT:
      old = reinterpret_cast<LONG_PTR>(w->owner);
      // Changes the owner of a top-level window only. A child is moved with SetParent.
      if (!w->parent) w->owner = reinterpret_cast<HWND>(value);
      return old;
    default: {
      std::uint8_t* slot;
      if (!ExtraSlot(*w, index, size, &slot)) return 0;
      if (size == 4) {
        std::int32_t o, v = static_cast<std::int32_t>(value);
        std::memcpy(&o, slot, 4);
        std::memcpy(slot, &v, 4);
        return o;
      }
      std::memcpy(&old, slot, sizeof old);
      std::memcpy(slot, &value, sizeof value);
      return old;
    }
  }
}
}  // namespace

// Cut to 32 bits, so pointers need the Ptr variants, which also read and write extra bytes at full
// pointer width.
LONG GetWindowLong(HWND hwnd, int index) { return static_cast<LONG>(GetLong(hwnd, index, 4)); }
LONG SetWindowLong(HWND hwnd, int index, LONG value) { return static_cast<LONG>(SetLong(hwnd, index, value, 4)); }
LONG_PTR GetWindowLongPtr(HWND hwnd, int index) { return GetLong(hwnd, index, sizeof(LONG_PTR)); }
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) {
  return SetLong(hwnd, index, value, sizeof(LONG_PTR));
}

BOOL SetWindowText(HWND hwnd, std::u16string_view text) {
  // WM_SETTEXT passes a bare pointer, and a view need not end in a null.
  std::u16string copy(text);
  if (!IsLocalHandle(StripHandleFlags(hwnd))) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  if (!FindOrFail(hwnd)) return 0;
  return SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(copy.c_str())) ? 1 : 0;
}

int GetWindowText(HWND hwnd, char16_t* buffer, int max_count) {
  if (buffer == nullptr || max_count <= 0) return 0;
  hwnd = StripHandleFlags(hwnd);
  if (hwnd != nullptr && !IsLocalHandle(hwnd)) {
    SharedWindowInfo info;
    // The buffer is emptied before the lookup, so a caller that ignores a 0 result still has a
    // valid string.
    buffer[0] = 0;
    if (!SharedWindow(hwnd, &info)) return 0;
    // One place is kept for the null: with max_count 5, a title of 7 characters gives 4 and the
    // terminator.
    int n = std::min<int>(static_cast<int>(info.title.size()), max_count - 1);
    std::copy_n(info.title.begin(), n, buffer);
    buffer[n] = 0;
    return n;
  }
  buffer[0] = 0;
  if (!FindOrFail(hwnd)) return 0;
  return static_cast<int>(SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(max_count), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND hwnd) {
  hwnd = StripHandleFlags(hwnd);
  if (hwnd != nullptr && !IsLocalHandle(hwnd)) {
    SharedWindowInfo info;
    return SharedWindow(hwnd, &info) ? static_cast<int>(info.title.size()) : 0;
  }
  if (!FindOrFail(hwnd)) return 0;
  return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

std::u16string GetWindowText(HWND hwnd) {
  int n = GetWindowTextLength(hwnd);
  std::u16string s(static_cast<std::size_t>(n) + 1, u'\0');
  int got = GetWindowText(hwnd, s.data(), n + 1);
  // Sized by what was really copied, since the text may change between the two messages.
  s.resize(static_cast<std::size_t>(std::max(got, 0)));
  return s;
}

int GetClassName(HWND hwnd, char16_t* buffer, int max_count) {
  if (buffer == nullptr || max_count <= 0) return 0;
  std::u16string name;
  hwnd = StripHandleFlags(hwnd);
  if (hwnd != nullptr && !IsLocalHandle(hwnd)) {
    SharedWindowInfo info;
    if (SharedWindow(hwnd, &info)) name = info.class_name;
  } else {
    name = GetClassName(hwnd);
  }
  int n = std::min<int>(static_cast<int>(name.size()), max_count - 1);
  std::copy_n(name.begin(), n, buffer);
  buffer[n] = 0;
  return n;
}

HWND GetParent(HWND hwnd) {
  auto w = FindOrFail(hwnd);
  if (!w) return nullptr;
  Guard g(Lock());
  // A top-level window answers with its owner. Code that needs a true parent must test WS_CHILD
  // too.
  return w->parent ? w->parent : w->owner;
}

HWND SetParent(HWND hwnd, HWND new_parent) {
  auto w = FindOrFail(hwnd);
  auto p = Find(new_parent);
  if (!w || !p || !(w->style & WS_CHILD)) return nullptr;
  Guard g(Lock());
  HWND old = w->parent;
  // Taken off the old list before joining the new one, so the window never stands in two. It
  // becomes the last sibling, even when the parent stays the same.
  if (auto op = Find(old)) op->children.erase(std::remove(op->children.begin(), op->children.end(), hwnd), op->children.end());
  w->parent = p->hwnd;
  p->children.push_back(w->hwnd);
  MarkPaint(p, nullptr, true);
  return old;
}

HWND GetWindow(HWND hwnd, UINT relation) {
  auto w = FindOrFail(hwnd);
  if (!w) return nullptr;
  Guard g(Lock());
  switch (relation) {
    case GW_CHILD:
      return w->children.empty() ? nullptr : w->children.front();
    case GW_OWNER:
      return w->owner;
    case GW_HWNDFIRST:
    case GW_HWNDLAST:
    case GW_HWNDNEXT:
    case GW_HWNDPREV: {
      // Siblings are the parent's children in list order, or the terminal's top-level windows. In
      // A, B, C the next of B is C, and the previous of A is null.
      std::vector<HWND> siblings;
      if (w->parent) {
        if (auto p = Find(w->parent)) siblings = p->children;
      } else {
        siblings = TopLevelWindowsOfTerminal();
      }
      if (siblings.empty()) return nullptr;
      if (relation == GW_HWNDFIRST) return siblings.front();
      if (relation == GW_HWNDLAST) return siblings.back();
      auto it = std::find(siblings.begin(), siblings.end(), w->hwnd);
      if (it == siblings.end()) return nullptr;
      if (relation == GW_HWNDNEXT) return (it + 1 == siblings.end()) ? nullptr : *(it + 1);
      return it == siblings.begin() ? nullptr : *(it - 1);
    }
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

HWND GetDlgItem(HWND parent, int id) {
  auto w = FindOrFail(parent);
  if (!w) return nullptr;
  Guard g(Lock());
  // Looks at direct children only. When ids repeat, the first in the list wins.
  for (HWND k : w->children) {
    auto c = Find(k);
    if (c && static_cast<int>(c->id) == id) return k;
  }
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
  auto w = FindOrFail(hwnd);
  if (!w) return 0;
  Guard g(Lock());
  // A top-level window has no control id and answers 0.
  return w->parent ? static_cast<int>(w->id) : 0;
}

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* process_id) {
  hwnd = StripHandleFlags(hwnd);
  if (hwnd != nullptr && !IsLocalHandle(hwnd)) {
    SharedWindowInfo info;
    if (!SharedWindow(hwnd, &info)) return 0;
    if (process_id) *process_id = info.pid;
    return info.tid;
  }
  auto w = FindOrFail(hwnd);
  if (!w) return 0;
  if (process_id) *process_id = CurrentProcessId();
  return w->queue->thread_id;
}

BOOL SetProp(HWND hwnd, std::u16string_view name, void* data) {
  auto w = FindOrFail(hwnd);
  if (!w) return 0;
  Guard g(Lock());
  // Replaces an earlier value of the same name. Only the pointer is kept; whoever set it still
  // owns the data.
  w->props[std::u16string(name)] = data;
  return 1;
}

void* GetProp(HWND hwnd, std::u16string_view name) {
  auto w = Find(hwnd);
  if (!w) return nullptr;
  Guard g(Lock());
  auto it = w->props.find(std::u16string(name));
  return it == w->props.end() ? nullptr : it->second;
}

// Hands the pointer back so the caller can free what it refers to. Null means no such property, or
// one that was set to null.
void* RemoveProp(HWND hwnd, std::u16string_view name) {
  auto w = Find(hwnd);
  if (!w) return nullptr;
  Guard g(Lock());
  auto it = w->props.find(std::u16string(name));
  if (it == w->props.end()) return nullptr;
  void* v = it->second;
  w->props.erase(it);
  return v;
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC fn, LPARAM param) {
  // The handles are gathered first, each window ahead of its own descendants, and the callbacks
  // run afterwards without the lock. A callback may thus destroy windows: those gone by their turn
  // are skipped.
  std::vector<HWND> all;
  std::function<void(HWND)> walk = [&](HWND h) {
    auto w = Find(h);
    if (!w) return;
    std::vector<HWND> kids;
    {
      Guard g(Lock());
      kids = w->children;
    }
    for (HWND k : kids) {
      all.push_back(k);
      walk(k);
    }
  };
  walk(parent);
  for (HWND h : all)
    if (Find(h) && !fn(h, param)) return 0;
  return 1;
}

BOOL EnumWindows(WNDENUMPROC fn, LPARAM param) {
  for (HWND h : TopLevelWindowsOfTerminal())
    if (!fn(h, param)) return 0;
  return 1;
}

// An empty view matches anything, and otherwise the comparison is exact, including case. The first
// match wins.
HWND FindWindow(std::u16string_view class_name, std::u16string_view window_name) {
  for (const auto& info : SharedWindows()) {
    if (!class_name.empty() && info.class_name != class_name) continue;
    if (!window_name.empty() && info.title != window_name) continue;
    return info.hwnd;
  }
  SetLastError(ERROR_FILE_NOT_FOUND);
  return nullptr;
}

}  // namespace ce

namespace ce::win {

void NotifyParent(HWND control, WORD code) {
  auto w = Find(control);
  if (!w) return;
  HWND parent;
  LONG_PTR id;
  {
    // Copied under the lock and sent after it is released, because the parent's handler may run
    // any code. An owner is not notified.
    Guard g(Lock());
    parent = w->parent;
    id = w->id;
  }
  if (parent)
    SendMessage(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), code), reinterpret_cast<LPARAM>(control));
}

void SetVisibleState(HWND hwnd, std::u16string state) {
  auto w = Find(hwnd);
  if (!w) return;
  Guard g(Lock());
  w->visible_state = std::move(state);
}

void SetVisibleItems(HWND hwnd, std::vector<std::u16string> items, std::vector<RECT> rects) {
  auto w = Find(hwnd);
  if (!w) return;
  // Both lists change under one lock, so a reader holding it never sees new items with old
  // rectangles.
  Guard g(Lock());
  w->visible_items = std::move(items);
  w->visible_item_rects = std::move(rects);
}

void SetVisibleArrows(HWND hwnd, const RECT& back, const RECT& forward) {
  auto w = Find(hwnd);
  if (!w) return;
  Guard g(Lock());
  w->arrow_back = back;
  w->arrow_forward = forward;
}

// Follows parents, not owners, so an owned dialog is its own top level. A handle not found here
// comes back stripped of its flags but otherwise unchanged.
HWND TopLevelOf(HWND hwnd) {
  Guard g(Lock());
  auto w = Find(hwnd);
  if (!w) return StripHandleFlags(hwnd);
  while (w->parent) {
    auto p = Find(w->parent);
    if (!p) break;
    w = p;
  }
  return w->hwnd;
}

bool IsTopLevel(const Window& w) { return w.parent == nullptr; }

}  // namespace ce::win
