// The hidden window: its creation (hot keys, settings) and its messages.
#include "ce/keyboard.h"
#include "ce/message.h"
#include "ce/resource.h"
#include "ce/shell_icon.h"
#include "kxread.h"
#include "readerapps/error_message.h"
#include "readerapps/hot_keys.h"

namespace kxread {

namespace {

using namespace ce;
using readerapps::AimerHotKey;
using readerapps::ReadHotKey;

bool KeyDown(UINT vk) { return (GetAsyncKeyState(static_cast<int>(vk)) & 0x8000) != 0; }

void SetAimer(ReaderData& r, bool on) {
  r.aimer_on = on;
  KXAimerOn(on ? 1 : 0);
}

// Hot keys that came while one was handled (during a read, or while the menu
// was open) are dropped. The aimer must still follow its key: when a press
// or release of F21 was among them, the aimer takes the key's state now.
void DropQueuedHotKeys(ReaderData& r) {
  bool aimer_key_dropped = false;
  MSG m;
  while (PeekMessage(&m, r.window, WM_HOTKEY, WM_HOTKEY, PM_REMOVE))
    if (static_cast<int>(m.wParam) == AimerHotKey) aimer_key_dropped = true;
  if (aimer_key_dropped && KeyDown(readerapps::kAimerHotKeyVk) != r.aimer_on)
    SetAimer(r, KeyDown(readerapps::kAimerHotKeyVk));
}

void OnHotKey(ReaderData& r, int id) {
  if (id == ReadHotKey) ReadAndDeliver();
  if (id == AimerHotKey) SetAimer(r, KeyDown(readerapps::kAimerHotKeyVk));
  DropQueuedHotKeys(r);
}

void OnDestroy(HWND hwnd) {
  ReaderData& r = Reader();
  UnregisterHotKey(hwnd, ReadHotKey);
  UnregisterHotKey(hwnd, AimerHotKey);
  Shell_NotifyIcon(NIM_DELETE, &r.icon);
  PostQuitMessage(0);
}

}  // namespace

ReaderData& Reader() {
  static ReaderData data;
  return data;
}

void LoadReaderSettings(HWND hwnd) {
  ReaderData& r = Reader();
  r.window = hwnd;
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  r.settings = readerapps::ReaderProgramSettings{0, 0, 0, 0};
  RegisterHotKey(hwnd, ReadHotKey, 0, readerapps::kReadHotKeyVk);
  RegisterHotKey(hwnd, AimerHotKey, readerapps::kAimerHotKeyModifiers, readerapps::kAimerHotKeyVk);
  if (!readerapps::FindSettingsPath(&r.settings_path)) r.settings_path = std::u16string(readerapps::kNoSettingsPath);
  // A missing settings file is no failure: the library keeps its settings
  // and the program's sections take their defaults.
  const int loaded = KXLoadConfigFile(r.settings_path.c_str());
  const int sections = readerapps::ReadReaderSections(r.settings_path, &r.settings);
  const int mode = KXGetDecodeMode(&r.read_mode, &r.read_times, &r.separator);
  if (loaded == KX_BAD_PARAMETER || sections == KX_BAD_PARAMETER || mode == KX_BAD_PARAMETER)
    readerapps::ShowErrorMessage(r.instance, kProgramName, kStringBadParameter);
  KXGetIndicator(&r.led_flag, &r.buzzer_flag);
  r.led_mark = r.led_flag != 0;
  r.buzzer_mark = r.buzzer_flag != 0;
  SetCursor(nullptr);
}

LRESULT ReaderWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE:
      LoadReaderSettings(hwnd);
      return 0;
    case WM_HOTKEY:
      OnHotKey(Reader(), static_cast<int>(wp));
      return 0;
    case WM_COMMAND:
      if (LOWORD(wp) == kMenuExit) SendMessage(hwnd, WM_DESTROY, 0, 0);
      return 0;
    case WM_DESTROY:
      OnDestroy(hwnd);
      return 0;
    default:
      break;
  }
  if (msg == TrayCallbackMessage) {
    if (lp == WM_LBUTTONDOWN) ShowReaderInfoMenu();
    return 0;
  }
  return DefWindowProc(hwnd, msg, wp, lp);
}

}  // namespace kxread
