// The screen: the desktop, the windows bottom to top as their programs last
// drew them, and the task bar with the foreground window's title and the
// notification icons.
#include <algorithm>

#include "ce/gdi.h"
#include "ce/operate.h"
#include "gdi_internal.h"
#include "operate_internal.h"
#include "remote.h"
#include "screen_font.h"
#include "shared_table.h"
#include "window_system.h"

namespace ce::win {
bool RemoteRender(HWND window, operate::Image* image);
}  // namespace ce::win

namespace ce::operate {

using namespace win;

namespace {

// COLORREF keeps red in the low byte while an image pixel keeps it in the third: RGB(255, 0, 0) is
// 0x0000FF and becomes 0xFF0000.
std::uint32_t Pixel(COLORREF c) {
  return (static_cast<std::uint32_t>(GetRValue(c)) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

// Copies a picture onto the screen without blending. Rows and columns off the screen are skipped,
// so a window at x0 = -10 shows from its eleventh column on.
void Put(Image& screen, const Image& picture, int x0, int y0) {
  for (int y = 0; y < picture.height; ++y) {
    int ty = y0 + y;
    if (ty < 0 || ty >= screen.height) continue;
    for (int x = 0; x < picture.width; ++x) {
      int tx = x0 + x;
      if (tx < 0 || tx >= screen.width) continue;
      screen.pixels[static_cast<std::size_t>(ty) * screen.width + tx] = picture.At(x, y);
    }
  }
}

// The task bar, drawn with the platform's own drawing calls on a bitmap.
Image TaskBar(int width, std::u16string_view title) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateCompatibleBitmap(dc, width, kTaskBarHeight);
  // The previous bitmap is kept so it can be selected back before bmp is deleted; a bitmap still
  // selected into a context must not be deleted.
  HGDIOBJ old = SelectObject(dc, bmp);
  RECT r{0, 0, width, kTaskBarHeight};
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  RECT line{0, 0, width, 1};
  FillRect(dc, &line, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
  std::vector<SharedTrayIcon> icons;
  // Icons are copied out inside the callback and drawn afterwards, which keeps the drawing out of
  // the time the shared table is in use. Entries whose process has gone are left out.
  WithSharedTable([&](SharedTable& t) {
    for (auto& i : t.tray)
      if (i.hwnd && i.has_icon && (i.pid == CurrentProcessId() || !ProcessGone(i.pid))) icons.push_back(i);
  });
  // Icons are placed from the right edge leftwards, so x ends at the left side of the last one and
  // limits the title's room.
  int x = width - 4;
  for (auto& i : icons) {
    x -= kTrayIconSize + 2;
    for (int py = 0; py < kTrayIconSize; ++py)
      for (int px = 0; px < kTrayIconSize; ++px) {
        std::uint32_t p = i.pixels[py * kTrayIconSize + px];
        // The top byte only decides whether a pixel is drawn; any nonzero value paints it fully,
        // without blending.
        if (p >> 24) SetPixel(dc, x + px, 5 + py, RGB(static_cast<BYTE>(p >> 16), static_cast<BYTE>(p >> 8), static_cast<BYTE>(p)));
      }
  }
  SetBkMode(dc, TRANSPARENT);
  RECT tr{4, 0, x - 4, kTaskBarHeight};
  DrawText(dc, title, &tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  Image out;
  out.width = width;
  out.height = kTaskBarHeight;
  out.pixels.resize(static_cast<std::size_t>(width) * kTaskBarHeight);
  // Pixels are read back while the bitmap is still selected, as the image must outlive the drawing
  // objects.
  for (int y = 0; y < kTaskBarHeight; ++y)
    for (int xx = 0; xx < width; ++xx) out.pixels[static_cast<std::size_t>(y) * width + xx] = Pixel(GetPixel(dc, xx, y));
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
  return out;
}

}  // namespace

Image CaptureScreen() {
  SIZE size = ScreenSize();
  Image screen;
  screen.width = size.cx;
  screen.height = size.cy;
  screen.pixels.assign(static_cast<std::size_t>(size.cx) * size.cy, Pixel(GetSysColor(COLOR_BACKGROUND)));
  auto windows = SharedWindows();
  std::u16string title;
  HWND fg = SharedForeground();
  // The shared list has the topmost window first, so it is walked backwards and upper windows are
  // painted over lower ones.
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    if (!(it->style & 0x10000000)) continue;
    // The title stays empty when the foreground window is not among the windows drawn.
    if (it->hwnd == fg) title = it->title;
    Image picture;
    // A window of this process is rendered directly and another's through its own process; one
    // that cannot be rendered is left out, and what lies beneath shows.
    bool drawn = IsLocalHandle(it->hwnd) ? RenderLocal(it->hwnd, &picture) : RemoteRender(it->hwnd, &picture);
    if (drawn) Put(screen, picture, it->rect.left, it->rect.top);
  }
  // Painted last so that no window covers the task bar.
  Put(screen, TaskBar(size.cx, title), 0, size.cy - kTaskBarHeight);
  return screen;
}

std::string ScreenTextNote() { return ScreenFontNote(); }

}  // namespace ce::operate
