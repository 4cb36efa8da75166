// Drawing into windows and the screen picture: what a program paints shows
// on the captured screen at the window's place, and the PNG file decodes
// back to the same picture.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "ce/controls.h"
#include "ce/dialog.h"
#include "ce/gdi.h"
#include "ce/message.h"
#include "ce/operate.h"
#include "ce/resource.h"
#include "ce/window.h"

namespace {

using namespace ce;

std::uint32_t Rgb(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

// A gray ramp of 4 x 2 pixels stretched 10 times (a reader's picture).
void DrawGrayPicture(HDC dc) {
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD colors[256];
  } info{};
  info.h.biSize = sizeof(BITMAPINFOHEADER);
  info.h.biWidth = 4;
  info.h.biHeight = -2;  // top-down
  info.h.biPlanes = 1;
  info.h.biBitCount = 8;
  for (int i = 0; i < 256; ++i)
    info.colors[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(bmp, nullptr);
  auto* p = static_cast<BYTE*>(bits);
  const BYTE gray[2][4] = {{0, 60, 120, 180}, {255, 200, 100, 50}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) p[y * 4 + x] = gray[y][x];  // rows are 4 bytes: no padding
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, bmp);
  EXPECT_TRUE(StretchBlt(dc, 100, 10, 40, 20, mem, 0, 0, 4, 2, SRCCOPY));
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(bmp);
}

LRESULT PaintingProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg != WM_PAINT) return DefWindowProc(h, msg, wp, lp);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT r{10, 10, 60, 40};
  FillRect(dc, &r, red);
  DeleteObject(red);
  SetTextColor(dc, RGB(0, 0, 255));
  SetBkMode(dc, TRANSPARENT);
  TextOut(dc, 10, 50, u"KIRP");
  DrawGrayPicture(dc);
  EndPaint(h, &ps);
  return 0;
}

TEST(Screen, PaintedWindowShowsOnTheScreenAndInThePngFile) {
  WNDCLASS wc{};
  wc.lpfnWndProc = PaintingProc;
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = u"Painting";
  ASSERT_NE(RegisterClass(&wc), 0);
  // No frame: the client area starts at the window's corner (20, 30).
  HWND w = CreateWindowEx(0, u"Painting", u"Paint", WS_POPUP | WS_VISIBLE, 20, 30, 180, 100, nullptr, nullptr, nullptr,
                          nullptr);
  ASSERT_NE(w, nullptr);
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);

  operate::Image screen = operate::CaptureScreen();
  ASSERT_EQ(screen.width, GetSystemMetrics(SM_CXSCREEN));
  ASSERT_EQ(screen.height, GetSystemMetrics(SM_CYSCREEN));
  EXPECT_EQ(screen.At(20 + 30, 30 + 20), 0xFF0000u);            // inside the red rectangle
  EXPECT_EQ(screen.At(20 + 5, 30 + 5), 0xFFFFFFu);              // the class background
  EXPECT_EQ(screen.At(5, 5), Rgb(GetSysColor(COLOR_BACKGROUND)));  // the desktop
  // The text left blue pixels in its cells.
  int blue = 0;
  for (int y = 50; y < 62; ++y)
    for (int x = 10; x < 34; ++x) blue += screen.At(20 + x, 30 + y) == 0x0000FFu;
  EXPECT_GT(blue, 20);
  // The gray picture, 10 times larger: pixel (1, 0) is gray 60, (0, 1) is 255.
  EXPECT_EQ(screen.At(20 + 100 + 15, 30 + 10 + 5), 0x3C3C3Cu);
  EXPECT_EQ(screen.At(20 + 100 + 5, 30 + 10 + 15), 0xFFFFFFu);
  EXPECT_EQ(screen.At(20 + 100 + 35, 30 + 10 + 15), 0x323232u);

  auto file = std::filesystem::temp_directory_path() / ("ce_screen_" + std::to_string(::getpid()) + ".png");
  std::string error;
  ASSERT_TRUE(operate::SavePng(screen, file, &error)) << error;
  operate::Image back;
  ASSERT_TRUE(operate::ReadPng(file, &back, &error)) << error;
  EXPECT_EQ(back.width, screen.width);
  EXPECT_EQ(back.height, screen.height);
  EXPECT_EQ(back.pixels, screen.pixels);
  std::filesystem::remove(file);
  EXPECT_FALSE(operate::ReadPng(file, &back, &error));
  DestroyWindow(w);
}

TEST(Screen, ChildWindowsAreClippedToTheirParentsClientArea) {
  HWND parent = CreateWindowEx(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE | WS_BORDER, 0, 0, 50, 50, nullptr, nullptr,
                               nullptr, nullptr);
  HWND child = CreateWindowEx(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE, 30, 30, 100, 100, parent, nullptr, nullptr,
                              nullptr);
  ASSERT_TRUE(parent && child);
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  // Paint the child black directly, past the parent's edge.
  HDC dc = GetDC(child);
  RECT all{0, 0, 100, 100};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  ReleaseDC(child, dc);
  operate::Image screen = operate::CaptureScreen();
  EXPECT_EQ(screen.At(40, 40), 0x000000u);                         // the child inside the parent
  EXPECT_EQ(screen.At(49, 40), 0x000000u);                         // the parent's border is black too
  EXPECT_EQ(screen.At(60, 40), Rgb(GetSysColor(COLOR_BACKGROUND)));  // outside: the desktop
  DestroyWindow(parent);
  EXPECT_FALSE(IsWindow(child));
}

// Overlapping siblings: the picture, a point's window and the order GetWindow
// walks all follow one z-order, in which a new child goes to the bottom and
// SetWindowPos moves a child up or down.
TEST(Screen, OverlappingSiblingsShowAndTakeTapsInTheirZOrder) {
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = u"BlackChild";
  ASSERT_NE(RegisterClass(&wc), 0);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = u"WhiteChild";
  ASSERT_NE(RegisterClass(&wc), 0);
  HWND parent = CreateWindowEx(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                               nullptr);
  HWND first = CreateWindowEx(0, u"BlackChild", u"", WS_CHILD | WS_VISIBLE, 10, 10, 40, 40, parent, nullptr, nullptr,
                              nullptr);
  HWND second = CreateWindowEx(0, u"WhiteChild", u"", WS_CHILD | WS_VISIBLE, 30, 30, 40, 40, parent, nullptr, nullptr,
                               nullptr);
  ASSERT_TRUE(parent && first && second);
  constexpr UINT kOrderOnly = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
  struct Step {
    const char* what;
    HWND moved;
    HWND insert_after;
    HWND on_top;
  };
  const Step steps[] = {
      {"as made: the first made on top", nullptr, nullptr, first},
      {"the second raised", second, HWND_TOP, second},
      {"the second sent to the bottom", second, HWND_BOTTOM, first},
      {"the first put below the second", first, second, second},
      {"a handle that is no sibling changes nothing", second, parent, second},
      {"the first raised again", first, HWND_TOP, first},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.moved) {
      ASSERT_TRUE(SetWindowPos(step.moved, step.insert_after, 0, 0, 0, 0, kOrderOnly));
    }
    HWND below = step.on_top == first ? second : first;
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    operate::Image screen = operate::CaptureScreen();
    EXPECT_EQ(screen.At(40, 40), step.on_top == first ? 0x000000u : 0xFFFFFFu) << "the overlap shows the top child";
    EXPECT_EQ(screen.At(20, 20), 0x000000u);  // outside the overlap each shows
    EXPECT_EQ(screen.At(60, 60), 0xFFFFFFu);
    EXPECT_EQ(ChildWindowFromPoint(parent, POINT{40, 40}), step.on_top);
    EXPECT_EQ(GetWindow(parent, GW_CHILD), step.on_top);
    EXPECT_EQ(GetWindow(step.on_top, GW_HWNDNEXT), below);
  }
  DestroyWindow(parent);
}

// An icon static shows its icon whole at the icon's size, also when its
// template gives it no size; one that centres its image keeps its own size.
TEST(Screen, AnIconStaticTakesTheSizeOfItsIcon) {
  static const Resources kResources{
      .icons = {{ResourceId(7), IconResource{.label = u"K", .ink = RGB(0, 0, 255), .paper = RGB(0, 255, 0)}}}};
  const auto instance = reinterpret_cast<HINSTANCE>(0x7170);
  RegisterResources(kResources, instance);
  constexpr int kSized = 301, kCentred = 302;
  static const DialogTemplate kAbout{.style = WS_POPUP | WS_VISIBLE,
                                     .cx = 120,
                                     .cy = 60,
                                     .items = {Icon(ResourceId(7), kSized, 4, 4),
                                               Icon(ResourceId(7), kCentred, 60, 4, 40, 40, SS_CENTERIMAGE)}};
  HWND d = CreateDialogIndirectParam(instance, kAbout, nullptr, nullptr, 0);
  ASSERT_NE(d, nullptr);
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);

  RECT sized{}, centred{};
  ASSERT_TRUE(GetWindowRect(GetDlgItem(d, kSized), &sized));
  ASSERT_TRUE(GetWindowRect(GetDlgItem(d, kCentred), &centred));
  EXPECT_EQ(sized.right - sized.left, GetSystemMetrics(SM_CXICON));
  EXPECT_EQ(sized.bottom - sized.top, GetSystemMetrics(SM_CYICON));
  EXPECT_GT(centred.right - centred.left, GetSystemMetrics(SM_CXICON));
  // The icon's square is on the screen: its paper, and its label's ink.
  const operate::Image screen = operate::CaptureScreen();
  int paper = 0, ink = 0;
  for (int y = sized.top; y < sized.bottom; ++y) {
    for (int x = sized.left; x < sized.right; ++x) {
      paper += screen.At(x, y) == 0x00FF00u;
      ink += screen.At(x, y) == 0x0000FFu;
    }
  }
  EXPECT_GT(paper, 32 * 32 / 2);
  EXPECT_GT(ink, 10);
  DestroyWindow(d);
}

}  // namespace
