// The operator's actions on any window of the terminal.
#include "ce/operate.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "ce/common_controls.h"
#include "ce/controls.h"
#include "ce/keyboard.h"
#include "ce/text.h"
#include "dialog_internal.h"
#include "keyboard_layout.h"
#include "operate_internal.h"
#include "remote.h"
#include "shared_table.h"
#include "ce/message.h"
#include "window_system.h"

namespace ce::win {
bool RemoteDescribe(HWND window, operate::WindowInfo* info);
operate::Result RemoteClick(HWND window, std::u16string_view control);
}  // namespace ce::win

namespace ce::operate {

using namespace win;

namespace {

WindowInfo FromShared(const SharedWindowInfo& s) {
  WindowInfo w;
  w.hwnd = s.hwnd;
  w.owner = s.owner;
  w.process_id = s.pid;
  w.class_name = s.class_name;
  w.title = s.title;
  w.rect = s.rect;
  // The style bit 0x10000000 marks a visible window, and the same test appears wherever this file
  // scans the shared list; 0x08000000 marks a disabled one. The shared record fills in no
  // controls.
  w.visible = (s.style & 0x10000000) != 0;
  w.enabled = (s.style & 0x08000000) == 0;
  w.message_box = s.message_box;
  return w;
}

// Makes button captions comparable by dropping ampersands and lowering A to Z, so "&Yes" and "YES"
// both become "yes". Other letters, Japanese ones included, pass unchanged.
std::u16string Fold(std::u16string_view s) {
  std::u16string out;
  for (char16_t c : s) {
    if (c == u'&') continue;
    out.push_back(c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 0x20) : c);
  }
  return out;
}

std::string Hex(HWND h) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(HandleValue(h)));
  return buf;
}

std::string Utf8(std::u16string_view s) { return Utf16ToUtf8(s); }

// A text on one line of the listing, in quotes, its line breaks and tabs
// written as \r, \n and \t.
std::string Quoted(std::u16string_view s) {
  std::string out = "\"";
  // Working byte by byte is sound here, since no byte of a multi-byte UTF-8 character can equal
  // one of these control characters.
  for (char c : Utf16ToUtf8(s)) {
    switch (c) {
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += c;
    }
  }
  return out + "\"";
}

std::string RectText(const RECT& r) {
  char buf[64];
  // Gives the position and then the size, not the far corner: left 10, top 20, right 110, bottom
  // 70 reads "(10,20 100x50)".
  std::snprintf(buf, sizeof buf, "(%d,%d %dx%d)", static_cast<int>(r.left), static_cast<int>(r.top),
                static_cast<int>(r.right - r.left), static_cast<int>(r.bottom - r.top));
  return buf;
}

}  // namespace

std::optional<WindowInfo> DescribeWindow(HWND window) {
  window = StripHandleFlags(window);
  WindowInfo info;
  if (IsLocalHandle(window)) {
    if (!DescribeLocal(window, &info)) return std::nullopt;
    return info;
  }
  SharedWindowInfo shared;
  if (!SharedWindow(window, &shared)) return std::nullopt;
  // A window of another process is described by that process, which can list its controls. If it
  // does not answer, the shared record still gives title, class and rectangle, so the window is
  // reported with less detail instead of being left out.
  if (RemoteDescribe(window, &info)) return info;
  return FromShared(shared);
}

std::vector<WindowInfo> DescribeScreen() {
  std::vector<WindowInfo> out;
  for (const auto& s : SharedWindows()) {
    auto info = DescribeWindow(s.hwnd);
    // A window may close between the listing and its description; it is then left out.
    if (info) out.push_back(*info);
  }
  return out;
}

std::string FormatScreen(const std::vector<WindowInfo>& windows) {
  std::string out;
  for (const auto& w : windows) {
    out += Hex(w.hwnd) + " " + Quoted(w.title) + " class " + Utf8(w.class_name) + " process " +
           std::to_string(w.process_id) + " " + RectText(w.rect);
    if (!w.visible) out += " hidden";
    if (!w.enabled) out += " disabled";
    if (w.foreground) out += " foreground";
    if (w.message_box) out += " message-box";
    out += "\n";
    for (const auto& c : w.controls) {
      out += std::string(static_cast<std::size_t>(c.depth) * 2, ' ') + "id " + std::to_string(c.id) + " " +
             Utf8(c.class_name) + " " + Quoted(c.text);
      if (!c.state.empty()) out += " [" + Utf8(c.state) + "]";
      if (!c.items.empty()) {
        out += " {";
        for (std::size_t i = 0; i < c.items.size(); ++i) out += (i ? " | " : "") + Utf8(c.items[i]);
        out += "}";
      }
      if (!c.visible) out += " hidden";
      if (!c.enabled) out += " disabled";
      if (c.focused) out += " focus";
      out += " " + RectText(c.rect) + "\n";
    }
  }
  return out;
}

std::vector<TrayIconInfo> DescribeTray() {
  std::vector<TrayIconInfo> out;
  WithSharedTable([&](SharedTable& t) {
    for (auto& i : t.tray)
      if (i.hwnd && (i.pid == CurrentProcessId() || !ProcessGone(i.pid)))
        out.push_back(TrayIconInfo{HandleFromValue(i.hwnd), i.id, i.pid, i.tip, i.has_icon ? i.icon : u""});
  });
  return out;
}

std::string FormatTray(const std::vector<TrayIconInfo>& icons) {
  std::string out;
  for (const auto& i : icons)
    out += "tray " + Quoted(i.tip) + " id " + std::to_string(i.id) +
           (i.icon.empty() ? " no icon" : " icon " + Utf8(i.icon)) + " window " + Hex(i.hwnd) + " process " +
           std::to_string(i.process_id) + "\n";
  return out;
}

Result TapTrayIcon(std::u16string_view tip) {
  std::uint64_t hwnd = 0;
  UINT id = 0, callback = 0;
  WithSharedTable([&](SharedTable& t) {
    for (auto& i : t.tray)
      if (i.hwnd && std::u16string_view(i.tip) == tip && (i.pid == CurrentProcessId() || !ProcessGone(i.pid))) {
        hwnd = i.hwnd;
        id = i.id;
        callback = i.callback_message;
        // Leaves only the lambda, so the first matching icon wins. The values are copied out and
        // the messages are posted after WithSharedTable has returned.
        return;
      }
  });
  if (!hwnd) return {false, "no notification icon \"" + Utf8(tip) + "\""};
  if (!callback) return {false, "the icon takes no taps"};
  HWND w = HandleFromValue(hwnd);
  // A tap is a button press followed by a release, sent as the icon's own callback message with
  // the icon's id in wParam and the mouse message in lParam.
  if (!PostMessage(w, callback, id, WM_LBUTTONDOWN) || !PostMessage(w, callback, id, WM_LBUTTONUP))
    return {false, "the icon's program does not answer"};
  return {};
}

HWND FindWindowByName(std::u16string_view name) {
  // A name that starts with 0x and goes on is read as a hexadecimal handle and never as a title:
  // "0x1g" finds nothing, because the number must reach the end of the text. The bare text "0x" is
  // still searched for as a name.
  if (name.size() > 2 && name[0] == u'0' && (name[1] == u'x' || name[1] == u'X')) {
    std::string digits(name.begin() + 2, name.end());
    char* end = nullptr;
    unsigned long long v = std::strtoull(digits.c_str(), &end, 16);
    if (end && *end == 0) {
      HWND h = HandleFromValue(v);
      if (SharedWindow(h, nullptr)) return h;
    }
    return nullptr;
  }
  auto all = SharedWindows();
  // The first pass takes visible windows only, the second any window, so a hidden one is returned
  // only when no visible one has that title or class.
  for (int pass = 0; pass < 2; ++pass)
    for (const auto& s : all) {
      bool visible = (s.style & 0x10000000) != 0;
      if (pass == 0 && !visible) continue;
      if (s.title == name || s.class_name == name) return s.hwnd;
    }
  return nullptr;
}

Result Click(HWND window, std::u16string_view control) {
  window = StripHandleFlags(window);
  if (!window) return {false, "no such window"};
  // A window of this process is clicked directly; for another, the request goes to the process
  // that owns it, once the shared table confirms that the window exists.
  if (IsLocalHandle(window)) return ClickLocal(window, control, true);
  if (!SharedWindow(window, nullptr)) return {false, "no such window"};
  return RemoteClick(window, control);
}

Result Click(HWND window, int control_id) {
  // The text form of Click also takes an id written in decimal, so 12 is passed on as "12".
  std::string s = std::to_string(control_id);
  return Click(window, std::u16string(s.begin(), s.end()));
}

Result Type(std::u16string_view text) {
  // Asked before the keys go, not after: the keys may well close the window.
  if (!SharedForeground()) return {false, "no window is in the foreground"};
  for (char16_t c : text) {
    BYTE vk;
    bool shift;
    // A character that the layout can produce goes in as real key strokes, with Shift held around
    // it if needed. Others are handed to the foreground window as characters.
    if (CharToKey(c, &vk, &shift)) {
      if (shift) keybd_event(VK_SHIFT, 0, 0, 0);
      keybd_event(vk, 0, 0, 0);
      keybd_event(vk, 0, KEYEVENTF_KEYUP, 0);
      if (shift) keybd_event(VK_SHIFT, 0, KEYEVENTF_KEYUP, 0);
      continue;
    }
    // Asked again for each such character, because the keys sent before it may have moved the
    // foreground to another window.
    HWND fg = SharedForeground();
    if (!fg) return {false, "no window is in the foreground"};
    if (IsLocalHandle(fg))
      PostCharToWindow(fg, c);
    else if (!RemoteChar(fg, c))
      return {false, "the foreground window's program does not answer"};
  }
  return {};
}

namespace {

// The control with that id; a visible one first, as a tap finds it (pages of
// a property sheet may use the same ids, and only one page shows).
const ControlInfo* ControlOf(const WindowInfo& w, int id) {
  // The pointer returned points into w.controls, so it is good only while that WindowInfo lives
  // unchanged. A hidden control is the answer only when no visible one shares the id.
  const ControlInfo* hidden = nullptr;
  for (const auto& c : w.controls) {
    if (c.id != id) continue;
    if (c.visible) return &c;
    if (!hidden) hidden = &c;
  }
  return hidden;
}

std::string Listing(const std::vector<std::u16string>& items) {
  std::string s;
  for (const auto& i : items) s += (s.empty() ? "" : ", ") + Utf8(i);
  return s;
}

std::u16string At(int id, int x, int y) {
  // Builds the form that names a point in a control: id 5 at 30,28 becomes "5@30,28".
  std::string s = std::to_string(id) + "@" + std::to_string(x) + "," + std::to_string(y);
  return std::u16string(s.begin(), s.end());
}

void PressKey(BYTE vk) {
  keybd_event(vk, 0, 0, 0);
  keybd_event(vk, 0, KEYEVENTF_KEYUP, 0);
}

constexpr int kDropListId = 1000;  // the list inside an open combo box

// Taps an item where the control shows it, scrolling the control with its
// arrows (or its scroll bar) toward the item first while it is out of view.
// `window` holds the control `control_id`; false in `*absent` when the item
// cannot be brought into view.
Result TapItem(HWND window, int control_id, std::u16string_view item, bool* absent) {
  *absent = false;
  std::string id = std::to_string(control_id);
  std::u16string prefix(id.begin(), id.end());
  std::vector<std::u16string> last_seen;
  int direction = 0;  // +1 toward the end, -1 toward the start
  for (int step = 0; step < 2000; ++step) {
    // Described anew on each step, as every click can change the rows and their rectangles;
    // nothing from the last round but last_seen and direction is carried over.
    auto info = DescribeWindow(window);
    if (!info) return {false, "the window has gone"};
    const ControlInfo* c = ControlOf(*info, control_id);
    if (!c) return {false, "no control " + id};
    auto it = std::find(c->items.begin(), c->items.end(), item);
    std::size_t k = static_cast<std::size_t>(it - c->items.begin());
    // An item counts as shown only when it has a rectangle that is not empty. The tap goes to its
    // centre: left 10, top 20, right 50, bottom 36 gives 30,28.
    if (it != c->items.end() && k < c->item_rects.size() && !IsRectEmpty(&c->item_rects[k])) {
      const RECT& r = c->item_rects[k];
      return Click(window, At(control_id, (r.left + r.right) / 2, (r.top + r.bottom) / 2));
    }
    // Which way: a tab row lists all its tabs, so the item's place says it;
    // a list shows some rows, so it goes down first, then up.
    std::size_t first_shown = c->items.size();
    for (std::size_t i = 0; i < c->item_rects.size() && i < c->items.size(); ++i)
      if (!IsRectEmpty(&c->item_rects[i])) {
        first_shown = i;
        break;
      }
    bool lists_all = c->class_name == WC_TABCONTROL;
    if (lists_all && it == c->items.end()) {
      *absent = true;
      return {};
    }
    if (lists_all) {
      // An item before the first tab in view needs the left arrow, otherwise the right one. A
      // failed click ends the search, since a tab row has no other way to scroll.
      Result r = Click(window, prefix + (k < first_shown ? u":left" : u":right"));
      if (!r) return r;
      continue;
    }
    // A list pages down to its end, then up to its start; a page that shows
    // the same rows, or a bar without that page area, is the end that way.
    if (direction == 0) direction = 1;
    bool moved = c->items != last_seen;
    last_seen = c->items;
    if (!moved || !Click(window, prefix + (direction > 0 ? u":page-down" : u":page-up"))) {
      if (direction < 0) {
        *absent = true;
        return {};
      }
      direction = -1;
      // Forgetting the rows lets the first page up be tried; the unchanged rows at the end would
      // otherwise count as the start too. From there, a page up that fails or changes nothing
      // means the item is absent. An empty list reaches that answer without a click.
      last_seen.clear();
    }
  }
  return {false, "the item did not come into view"};
}

}  // namespace

Result Select(HWND window, int control_id, std::u16string_view item) {
  auto info = DescribeWindow(window);
  if (!info) return {false, "no such window"};
  const ControlInfo* c = ControlOf(*info, control_id);
  if (!c) return {false, "no control " + std::to_string(control_id)};
  if (c->class_name == WC_LISTBOX || c->class_name == WC_TABCONTROL) {
    bool absent = false;
    Result r = TapItem(window, control_id, item, &absent);
    // Must be tested before r is used, because TapItem returns a successful Result together with
    // absent.
    if (absent) {
      // The search has scrolled the control, so it is described again for the error text. The old
      // pointer goes with the old description and has to be looked up anew.
      info = DescribeWindow(window);
      c = info ? ControlOf(*info, control_id) : nullptr;
      std::string shown = c ? Listing(c->items) : std::string();
      if (c && c->class_name == WC_TABCONTROL) return {false, "no tab \"" + Utf8(item) + "\" (there are " + shown + ")"};
      return {false, "the list shows no \"" + Utf8(item) + "\" (it shows " + shown + ")"};
    }
    return r;
  }
  if (c->class_name != WC_COMBOBOX) return {false, "control " + std::to_string(control_id) + " has no list"};
  auto it = std::find(c->items.begin(), c->items.end(), item);
  if (it == c->items.end()) return {false, "the list has no \"" + Utf8(item) + "\" (it has " + Listing(c->items) + ")"};
  int wanted = static_cast<int>(it - c->items.begin());
  // Stays -1 when the combo box's state names none of its items. The arrow keys further down count
  // from this position.
  int current = -1;
  for (std::size_t i = 0; i < c->items.size() && current < 0; ++i)
    if (c->state == u"selected: " + c->items[i]) current = static_cast<int>(i);
  // Open the list and tap the row, scrolling the list when it has a bar.
  if (Result r = Click(window, control_id); !r) return r;
  HWND drop = nullptr;
  // The open list is a window of its own, which may take a moment to appear. It is recognised by
  // class, visibility and process, and looked for up to 500 times at 4 ms, so for about two
  // seconds.
  for (int i = 0; i < 500 && !drop; ++i) {
    for (const auto& s : SharedWindows())
      if (s.class_name == u"ComboLBox" && (s.style & 0x10000000) && s.pid == info->process_id) drop = s.hwnd;
    if (!drop) std::this_thread::sleep_for(std::chrono::milliseconds(4));
  }
  if (!drop) return {false, "the list did not open"};
  bool absent = false;
  Result tapped = TapItem(drop, kDropListId, item, &absent);
  if (tapped && !absent) return tapped;
  // Out of view in a list without a bar: close the list again and step to
  // the item with the arrow keys.
  if (Result r = Click(window, control_id); !r) return r;
  // One key press per row: from -1 to row 2 takes three downs, from row 4 to row 1 three ups. Only
  // one of the two loops runs, and neither when the item is already selected.
  for (int i = current; i < wanted; ++i) PressKey(VK_DOWN);
  for (int i = current; i > wanted; --i) PressKey(VK_UP);
  return {};
}

Result Answer(std::u16string_view button) {
  HWND box = nullptr;
  for (const auto& s : SharedWindows())
    if (s.message_box && (s.style & 0x10000000)) {
      box = s.hwnd;
      break;
    }
  if (!box) return {false, "no message box is open"};
  auto info = DescribeWindow(box);
  if (!info) return {false, "the message box has gone"};
  int id = 0;
  std::u16string wanted = Fold(button);
  // The standard answers also by their English names, whatever language
  // the box speaks.
  const int named = MessageBoxAnswerId(button);
  for (const auto& c : info->controls) {
    if (c.class_name != WC_BUTTON) continue;
    std::string n = std::to_string(c.id);
    // Three ways to match: the caption, the id in decimal, or the English name. "cancel" thus
    // finds a button labelled キャンセル through its id. The test on named keeps an unknown name, which
    // is 0, from matching a button by id.
    if (Fold(c.text) == wanted || std::u16string(n.begin(), n.end()) == wanted || (named && c.id == named)) {
      id = c.id;
      break;
    }
  }
  if (id == 0) {
    std::string names;
    for (const auto& c : info->controls)
      if (c.class_name == WC_BUTTON) names += (names.empty() ? "" : ", ") + Utf8(c.text);
    return {false, "the message box has no button " + Utf8(button) + " (it has " + names + ")"};
  }
  return Click(box, id);
}

HWND WaitForWindow(std::u16string_view class_name, std::u16string_view title, int timeout_ms) {
  // The steady clock keeps the time limit right when the system time is changed during the wait.
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    for (const auto& s : SharedWindows()) {
      if (!(s.style & 0x10000000)) continue;
      // An empty class name or title accepts any window in that respect; with both empty, the
      // first visible window is returned.
      if (!class_name.empty() && s.class_name != class_name) continue;
      if (!title.empty() && s.title != title) continue;
      return s.hwnd;
    }
    if (std::chrono::steady_clock::now() >= until) return nullptr;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

HWND WaitForMessageBox(int timeout_ms) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    for (const auto& s : SharedWindows())
      if (s.message_box && (s.style & 0x10000000)) return s.hwnd;
    // Tested after the search, so even a timeout of 0 takes one look at the windows before giving
    // up.
    if (std::chrono::steady_clock::now() >= until) return nullptr;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace ce::operate
