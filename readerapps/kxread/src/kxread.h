// KXRead: reads a code on the trigger key and types it into the program in
// front. It has no visible window: a hidden window takes the hot keys (F24
// the trigger, F21 the aimer) and the taskbar icon's taps; a read puts the
// text on the clipboard and sends Ctrl+V and the configured suffix key to the
// foreground program.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "ce/shell_icon.h"
#include "ce/window.h"
#include "kxdecodece.h"
#include "readerapps/reader_program_settings.h"

namespace kxread {

inline constexpr char16_t kWindowClass[] = u"kxread_wnd";
inline constexpr char16_t kWindowTitle[] = u"KXRead";
inline constexpr char16_t kProgramName[] = u"KXRead";

// Resources.
inline constexpr int kIconId = 101;
inline constexpr ce::UINT kTrayIconId = 1;
inline constexpr ce::UINT TrayCallbackMessage = ce::WM_USER + 102;  // 1126

// Strings.
enum StringId : ce::UINT {
  kStringBadParameter = 1426,      // a settings call at start answered 15
  kStringConnectFailed = 1427,     // KXConnect failed: the program ends
  kStringNoMemory = 1428,          // no memory for the clipboard block
  kStringReadModeNames = 1625,     // + read mode 0..2
  kStringMsec = 1825,
  kStringAddSuffix = 1826,
  kStringLed = 1827,
  kStringBuzzer = 1828,
  kStringReadTimes = 1830,
  kStringExit = 1831,
  kStringScanModeNames = 1925,     // + scan mode 0..5
};

// Items of the information menu.
enum MenuId : ce::UINT {
  kMenuTimeout = 1324,
  kMenuSuffix = 1325,
  kMenuLed = 1326,
  kMenuBuzzer = 1327,
  kMenuReadMode = 1328,
  kMenuReadTimes = 1329,
  kMenuScanMode = 1330,
  kMenuExit = 1331,
};

// The read mode of the library's decode mode settings.
enum ReadMode : std::uint16_t { kSingleRead = 0, kMultiStep = 1, kMultiCode = 2 };

// Everything the program keeps from its start to its end.
struct ReaderData {
  ce::HINSTANCE instance = nullptr;
  ce::HWND window = nullptr;
  std::u16string settings_path;
  readerapps::ReaderProgramSettings settings;
  // The library's decode mode settings, taken at start.
  std::uint16_t read_mode = 0;
  std::uint16_t read_times = 1;
  std::uint16_t separator = 0;
  // The good-read indication flags and the menu's check marks.
  std::uint16_t led_flag = 0;
  std::uint16_t buzzer_flag = 0;
  bool led_mark = false;
  bool buzzer_mark = false;
  // The aimer state last asked of the library.
  bool aimer_on = false;
  ce::HMENU open_menu = nullptr;  // while the information menu is tracked
  ce::NOTIFYICONDATA icon{};
  // One read's message, its identifiers and its length.
  std::array<char16_t, KX_MESSAGE_BUFFER_CHARS> message{};
  char16_t code_id = 0;
  char16_t aim_id = 0;
  char16_t aim_modifier = 0;
  std::uint16_t length = 0;
};
ReaderData& Reader();

// The window procedure of the hidden window.
ce::LRESULT ReaderWindowProc(ce::HWND hwnd, ce::UINT msg, ce::WPARAM wp, ce::LPARAM lp);

// Window creation: hot keys, the settings file, the library's decode mode and
// indicator flags.
void LoadReaderSettings(ce::HWND hwnd);

// One read, or a series in multi-step mode, each result put on the clipboard
// and pasted into the foreground program.
void ReadAndDeliver();
// Hot keys that came while one was handled (during a read, or while the menu
// was open) are dropped. The aimer must still follow its key: when a press
// or release of F21 was among them, the aimer takes the key's state now.
void DropQueuedHotKeys(ReaderData& r);
// Ctrl+V, then the suffix character.
void PasteResultKeys();
// Types one character (0x00..0x7F) as key presses of the terminal's keyboard;
// any other code types nothing.
void SendCharAsKeys(std::uint8_t c);

// The information menu of the taskbar icon.
void ShowReaderInfoMenu();

}  // namespace kxread
