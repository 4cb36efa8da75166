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

void SetAimer(ReaderData& r, bool on) {
  r.aimer_on = on;
  KXAimerOn(on ? 1 : 0);
}

// A read drops the hot keys that came while it ran, itself, once the read
// has ended and before its text is delivered (see ReadAndDeliver); a press
// that comes while the text is still being typed is the operator's next one
// and waits its turn.
void OnHotKey(ReaderData& r, int id) {
  if (id == ReadHotKey) ReadAndDeliver();
  if (id == AimerHotKey) {
    SetAimer(r, readerapps::KeyIsDown(readerapps::kAimerHotKeyVk));
    DropQueuedHotKeys(r);
  }
}

void OnDestroy(HWND hwnd) {
  ReaderData& r = Reader();
  readerapps::UnregisterReaderHotKeys(hwnd);
  Shell_NotifyIcon(NIM_DELETE, &r.icon);
  PostQuitMessage(0);
}

}  // namespace

void DropQueuedHotKeys(ReaderData& r) {
  if (!readerapps::DropQueuedHotKeys(r.window)) return;
  const bool aimer_down = readerapps::KeyIsDown(readerapps::kAimerHotKeyVk);
  if (aimer_down != r.aimer_on) SetAimer(r, aimer_down);
}

ReaderData& Reader() {
  static ReaderData data;
  return data;
}

void LoadReaderSettings(HWND hwnd) {
  ReaderData& r = Reader();
  r.window = hwnd;
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  r.settings = readerapps::ReaderProgramSettings{0, 0, 0, 0};
  readerapps::RegisterReaderHotKeys(hwnd);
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
