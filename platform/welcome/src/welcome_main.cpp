// Welcome: the platform's first-start window (class "WELCOME"): a caption
// and a line of greeting in the terminal's language on a plain window. It
// stays until it is closed or destroyed, and the program ends with its
// window.
#include "ce/gdi.h"
#include "ce/locale.h"
#include "ce/message.h"
#include "ce/process.h"
#include "ce/resource.h"
#include "ce/window.h"
#include "ce/window_messages.h"

namespace {

using namespace ce;

constexpr char16_t kClass[] = u"WELCOME";
constexpr char16_t kTitle[] = u"Welcome";

void Paint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT r;
  GetClientRect(hwnd, &r);
  InflateRect(&r, -8, -24);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  DrawText(dc, SystemSpeaksJapanese() ? u"ようこそ。準備をしています。" : u"Welcome. Getting ready.", &r,
           DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
  EndPaint(hwnd, &ps);
}

LRESULT WelcomeProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_PAINT: Paint(hwnd); return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProc(hwnd, msg, wp, lp);
  }
}

DWORD ShowWelcome(HINSTANCE instance) {
  WNDCLASS wc{};
  wc.lpfnWndProc = WelcomeProc;
  wc.hInstance = instance;
  wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
  wc.lpszClassName = kClass;
  if (!RegisterClass(&wc)) return 1;
  HWND window = CreateWindowEx(0, kClass, kTitle, WS_VISIBLE | WS_CAPTION, 0, 0, CW_USEDEFAULT, CW_USEDEFAULT, nullptr,
                               nullptr, instance, nullptr);
  if (!window) return 1;
  MSG msg{};
  while (GetMessage(&msg, nullptr, 0, 0)) DispatchMessage(&msg);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return RunProgram(argc, argv, u"Welcome", [](const std::u16string&) { return ShowWelcome(ProgramInstance()); });
}
