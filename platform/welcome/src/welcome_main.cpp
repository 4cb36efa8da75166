// Welcome: the platform's first-start window (class "WELCOME"). It stays
// until it is closed or destroyed, and the program ends with its window.
#include "ce/message.h"
#include "ce/process.h"
#include "ce/resource.h"
#include "ce/window.h"
#include "ce/window_messages.h"

namespace {

using namespace ce;

constexpr char16_t kClass[] = u"WELCOME";
constexpr char16_t kTitle[] = u"Welcome";

LRESULT WelcomeProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProc(hwnd, msg, wp, lp);
}

DWORD ShowWelcome(HINSTANCE instance) {
  WNDCLASS wc{};
  wc.lpfnWndProc = WelcomeProc;
  wc.hInstance = instance;
  wc.lpszClassName = kClass;
  if (!RegisterClass(&wc)) return 1;
  HWND window = CreateWindowEx(0, kClass, kTitle, WS_VISIBLE, 0, 0, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                               instance, nullptr);
  if (!window) return 1;
  MSG msg{};
  while (GetMessage(&msg, nullptr, 0, 0)) DispatchMessage(&msg);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return RunProgram(argc, argv, u"Welcome", [](const std::u16string&) { return ShowWelcome(ProgramInstance()); });
}
