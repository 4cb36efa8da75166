// The hidden window: it owns the tray icon and changes its picture on each
// WM_KEYMODE_NOTIFY.
#include <algorithm>
#include <iterator>
#include <string_view>

#include "ce/gdi.h"
#include "ce/message.h"
#include "ce/resource.h"
#include "ce/shell_icon.h"
#include "ce/window.h"
#include "hotwatcher.h"
#include "key_mode_notify.h"

namespace hotwatcher {
namespace {

using namespace ce;

constexpr int kTrayIconSize = 16;

// The tray icon record and the icon it shows, from window creation to
// destruction.
struct TrayIcon {
  NOTIFYICONDATA data{};
  HICON current = nullptr;
};
TrayIcon g_tray;

HICON LoadSmallIcon(int id) {
  return static_cast<HICON>(LoadImage(ProgramInstance(), id, IMAGE_ICON, kTrayIconSize, kTrayIconSize, 0));
}

void AddTrayIcon(HWND hwnd, const CREATESTRUCT& cs) {
  g_tray.current = LoadSmallIcon(kStartIcon);
  NOTIFYICONDATA& d = g_tray.data;
  d = NOTIFYICONDATA{};
  d.cbSize = sizeof d;
  d.hWnd = hwnd;
  d.uID = 0;
  d.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  d.uCallbackMessage = kTrayCallbackMessage;
  d.hIcon = g_tray.current;
  const std::u16string_view title = cs.lpszName ? cs.lpszName : u"";
  const std::size_t n = std::min(title.size(), std::size(d.szTip) - 1);
  std::copy_n(title.begin(), n, d.szTip);
  Shell_NotifyIcon(NIM_ADD, &d);
}

// A mode outside the table is ignored. The new icon is loaded before the old
// one goes, so the tray never shows a destroyed icon and an icon that does
// not load leaves the entry as it was.
void ShowKeyMode(WPARAM mode) {
  if (mode >= kKeyModes) return;
  HICON fresh = LoadSmallIcon(kKeyModeIconTable[mode]);
  if (!fresh) return;
  HICON old = g_tray.current;
  g_tray.current = fresh;
  g_tray.data.hIcon = fresh;
  Shell_NotifyIcon(NIM_MODIFY, &g_tray.data);
  if (old) DestroyIcon(old);
}

void RemoveTrayIcon() {
  if (g_tray.current) DestroyIcon(g_tray.current);
  g_tray.current = nullptr;
  Shell_NotifyIcon(NIM_DELETE, &g_tray.data);
}

}  // namespace

HICON ShownIcon() { return g_tray.current; }

LRESULT WatcherWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE:
      AddTrayIcon(hwnd, *reinterpret_cast<const CREATESTRUCT*>(lp));
      PostMessage(hwnd, WM_KEYMODE_NOTIFY, static_cast<WPARAM>(GetKeyMode()), 0);
      return 0;
    case WM_KEYMODE_NOTIFY: ShowKeyMode(wp); return 0;
    case WM_DESTROY:
      RemoveTrayIcon();
      PostQuitMessage(0);
      return 0;
    default:
      // The tray callback too: the icon has no menu and takes no tap.
      return DefWindowProc(hwnd, msg, wp, lp);
  }
}

}  // namespace hotwatcher
