// The notification area's icons in the shared window table.
#include "ce/shell_icon.h"

#include <algorithm>

#include "ce/last_error.h"
#include "gdi_internal.h"
#include "shared_table.h"
#include "window_system.h"

namespace ce {

namespace {

// The icon's picture at 16 x 16, 0xAARRGGBB (alpha 0: transparent).
void IconPixels(HICON icon, std::uint32_t* out) {
  // Starts wholly transparent, so a handle that names no icon, and each pixel skipped below,
  // leaves 0 in the result.
  std::fill(out, out + win::kTrayIconSize * win::kTrayIconSize, 0u);
  auto ic = win::FindGdiAs<win::IconObject>(icon);
  if (!ic) return;
  const auto& img = *ic->image;
  for (int y = 0; y < win::kTrayIconSize; ++y)
    for (int x = 0; x < win::kTrayIconSize; ++x) {
      // Takes one source pixel for each target pixel, without blending. For an icon 32 wide, x = 5
      // reads u = 5 * 32 / 16 = 10; as x stays below the target size, u stays below the icon's
      // width.
      int u = x * img.Width() / win::kTrayIconSize, v = y * img.Height() / win::kTrayIconSize;
      if (!ic->opaque[static_cast<std::size_t>(v) * img.Width() + u]) continue;
      COLORREF c = img.Get(u, v);
      out[y * win::kTrayIconSize + x] =
          0xFF000000u | (static_cast<std::uint32_t>(GetRValue(c)) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    }
}

}  // namespace

BOOL Shell_NotifyIcon(DWORD message, const NOTIFYICONDATA* data) {
  if (!data || !win::Find(data->hWnd)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::uint64_t hwnd = win::HandleValue(data->hWnd);
  // The picture and name are made ready here, outside the table callback, which then only copies
  // them.
  win::SharedTrayIcon fresh{};
  if (message != NIM_DELETE && (data->uFlags & NIF_ICON)) {
    IconPixels(data->hIcon, fresh.pixels);
    if (auto ic = win::FindGdiAs<win::IconObject>(data->hIcon)) {
      // One element is kept back: fresh starts zeroed, so a name cut to fit still ends in 0.
      const std::size_t n = std::min(ic->resource.size(), std::size(fresh.icon) - 1);
      std::copy_n(ic->resource.begin(), n, fresh.icon);
    }
  }
  bool ok = false;
  win::WithSharedTable([&](win::SharedTable& t) {
    win::SharedTrayIcon* slot = nullptr;
    // A window handle and an id together name an entry, so one window can hold several icons.
    for (auto& i : t.tray)
      if (i.hwnd == hwnd && i.id == data->uID) slot = &i;
    switch (message) {
      case NIM_ADD:
        // Adding an icon that is already there fails and leaves the entry as it was.
        if (slot) return;
        for (auto& i : t.tray)
          if (!i.hwnd || (i.pid != win::CurrentProcessId() && win::ProcessGone(i.pid))) {
            slot = &i;
            break;
          }
        if (!slot) return;
        *slot = win::SharedTrayIcon{};
        slot->hwnd = hwnd;
        slot->pid = win::CurrentProcessId();
        slot->id = data->uID;
        break;
      case NIM_MODIFY:
        if (!slot) return;
        break;
      case NIM_DELETE:
        if (!slot) return;
        *slot = win::SharedTrayIcon{};
        ok = true;
        return;
      default:
        return;
    }
    // Add and modify both arrive here. A field changes only if its flag is set, so a modify keeps
    // the rest.
    if (data->uFlags & NIF_MESSAGE) slot->callback_message = data->uCallbackMessage;
    if (data->uFlags & NIF_ICON) {
      std::copy(std::begin(fresh.pixels), std::end(fresh.pixels), slot->pixels);
      std::copy(std::begin(fresh.icon), std::end(fresh.icon), slot->icon);
      // NIF_ICON with a null handle takes the picture away: the pixels copied above are then all
      // 0.
      slot->has_icon = data->hIcon != nullptr;
    }
    if (data->uFlags & NIF_TIP) {
      std::size_t n = 0;
      while (n < 63 && data->szTip[n]) ++n;
      std::copy_n(data->szTip, n, slot->tip);
      slot->tip[n] = 0;
    }
    ok = true;
  });
  if (!ok) SetLastError(ERROR_INVALID_PARAMETER);
  return ok ? 1 : 0;
}

}  // namespace ce
