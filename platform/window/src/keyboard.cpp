// Key states, key events to the foreground window, hot keys, and the
// translation of keys into characters.
#include "ce/keyboard.h"

#include "ce/clock.h"

#include "ce/last_error.h"
#include "ce/message.h"
#include "keyboard_layout.h"
#include "remote.h"
#include "shared_table.h"
#include "window_system.h"

namespace ce::win {

// Routes key events to hot keys or windows and turns keys into characters. keybd_event records the
// key in the shared table, looks there for a hot key, and otherwise passes the key to the
// foreground window, through RemoteKey if the handle is not local. TranslateMessage turns a
// key-down message into a character message. Key states exist twice: GetAsyncKeyState reads the
// shared table, GetKeyState the calling thread's queue. A hot key slot with a zero hwnd is free.
void PostKeyToWindow(HWND target, BYTE vk, bool up) {
  auto w = Find(target);
  if (!w) return;
  bool alt = (GetAsyncKeyState(VK_MENU) & 0x8000) != 0 && (GetAsyncKeyState(VK_CONTROL) & 0x8000) == 0;
  UINT msg = up ? (alt ? WM_SYSKEYUP : WM_KEYUP) : (alt || vk == VK_MENU ? WM_SYSKEYDOWN : WM_KEYDOWN);
  // keybd_event has already marked Alt as up, so alt is false for its own release and the message
  // is set here.
  if (vk == VK_MENU && up) msg = WM_SYSKEYUP;
  // Repeat count 1; a release also sets bits 30 and 31, for a key that was down and is going up.
  LPARAM lp = 1 | (up ? (3L << 30) : 0);
  // Null window: the thread's focus window takes it when it is read.
  PostTo(w->queue, MSG{nullptr, msg, vk, lp, GetTickCount(), {}}, true);
}

void PostCharToWindow(HWND target, char16_t c) {
  auto w = Find(target);
  if (!w) return;
  PostTo(w->queue, MSG{nullptr, WM_CHAR, c, 1, GetTickCount(), {}}, true);
}

void ForgetHotKeys(HWND hwnd) {
  WithSharedTable([&](SharedTable& t) {
    for (auto& h : t.hotkeys)
      if (h.hwnd == HandleValue(hwnd)) h = SharedHotKey{};
  });
}

}  // namespace ce::win

namespace ce {

using namespace win;

short GetKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  auto q = ThisQueue();
  Guard g(Lock());
  BYTE s = q->key_state[vk];
  // Bit 0x80 moves to the sign bit, so a stored 0x81 gives 0x8001 and a pressed key tests as
  // negative.
  return static_cast<short>(((s & 0x80) ? 0x8000 : 0) | (s & 1));
}

short GetAsyncKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  bool down = false;
  WithSharedTable([&](SharedTable& t) { down = t.key_down[vk] != 0; });
  return static_cast<short>(down ? 0x8000 : 0);
}

void keybd_event(BYTE vk, BYTE, DWORD flags, std::uintptr_t) {
  bool up = (flags & KEYEVENTF_KEYUP) != 0;
  std::uint64_t hot_hwnd = 0;
  int hot_id = 0;
  UINT mods = 0;
  WithSharedTable([&](SharedTable& t) {
    t.key_down[vk] = up ? 0 : 1;
    // A modifier does not count as its own modifier: Shift pressed alone leaves mods at 0.
    if (t.key_down[VK_SHIFT] && vk != VK_SHIFT) mods |= MOD_SHIFT;
    if (t.key_down[VK_CONTROL] && vk != VK_CONTROL) mods |= MOD_CONTROL;
    if (t.key_down[VK_MENU] && vk != VK_MENU) mods |= MOD_ALT;
    if ((t.key_down[VK_LWIN] || t.key_down[0x5C]) && vk != VK_LWIN && vk != 0x5C) mods |= MOD_WIN;
    for (auto& h : t.hotkeys) {
      if (!h.hwnd || h.vk != vk || (h.modifiers & ~MOD_KEYUP) != mods) continue;
      // MOD_KEYUP is left out of the match above; it only decides whether releases are reported
      // too.
      if (up && !(h.modifiers & MOD_KEYUP)) continue;
      // The slot of a process that has ended is freed when met, and the search goes on.
      if (h.pid != CurrentProcessId() && ProcessGone(h.pid)) {
        h = SharedHotKey{};
        continue;
      }
      hot_hwnd = h.hwnd;
      hot_id = h.id;
      break;
    }
  });
  if (hot_hwnd) {
    PostMessage(HandleFromValue(hot_hwnd), WM_HOTKEY, static_cast<WPARAM>(hot_id),
                MAKELPARAM(static_cast<WORD>(mods | (up ? MOD_KEYUP : 0)), vk));
    // The event was used up by the hot key, so the foreground window does not get it.
    return;
  }
  HWND fg = SharedForeground();
  if (!fg) return;
  if (IsLocalHandle(fg))
    PostKeyToWindow(fg, vk, up);
  else
    RemoteKey(fg, vk, up);
}

BOOL RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT vk) {
  if (!Find(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  bool ok = false;
  WithSharedTable([&](SharedTable& t) {
    std::uint64_t me = HandleValue(hwnd);
    // Registering the same window and id again replaces the old entry. It is freed first so that
    // it cannot count as a conflict, and it stays freed if registration then fails.
    for (auto& h : t.hotkeys)
      if (h.hwnd == me && h.id == id) h = SharedHotKey{};
    for (auto& h : t.hotkeys) {
      if (!h.hwnd || h.vk != vk || (h.modifiers & ~MOD_KEYUP) != (modifiers & ~MOD_KEYUP)) continue;
      if (h.pid != CurrentProcessId() && ProcessGone(h.pid)) {
        h = SharedHotKey{};
        continue;
      }
      return;  // someone has that key
    }
    for (auto& h : t.hotkeys)
      if (!h.hwnd) {
        h = SharedHotKey{me, CurrentProcessId(), id, modifiers, vk};
        ok = true;
        return;
      }
  });
  // A key that is taken and a table without a free slot report the same error.
  if (!ok) SetLastError(ERROR_HOTKEY_ALREADY_REGISTERED);
  return ok ? 1 : 0;
}

BOOL UnregisterHotKey(HWND hwnd, int id) {
  bool found = false;
  WithSharedTable([&](SharedTable& t) {
    for (auto& h : t.hotkeys)
      if (h.hwnd == HandleValue(hwnd) && h.id == id) {
        h = SharedHotKey{};
        found = true;
      }
  });
  if (!found) SetLastError(ERROR_HOTKEY_NOT_REGISTERED);
  return found ? 1 : 0;
}

BOOL TranslateMessage(const MSG* msg) {
  if (!msg) return 0;
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return 0;
  BYTE vk = static_cast<BYTE>(msg->wParam);
  bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  char16_t c = 0;
  if (ctrl) {
    // Ctrl+A to Ctrl+Z give 1 to 26, so Ctrl+C is 3; other keys give no character while Ctrl is
    // down.
    if (vk >= 'A' && vk <= 'Z') c = static_cast<char16_t>(vk - 'A' + 1);
  } else {
    c = KeyToChar(vk, shift);
  }
  // Still 1, as the message was a key press even though it makes no character.
  if (c == 0) return 1;
  auto q = ThisQueue();
  PostTo(q, MSG{msg->hwnd, msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR, c, msg->lParam, msg->time, msg->pt},
         false);
  return 1;
}

}  // namespace ce
