// Keys, hot keys, the clipboard, accelerators and the input panel.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ce/clipboard.h"
#include "ce/controls.h"
#include "ce/dialog.h"
#include "ce/input_panel.h"
#include "ce/keyboard.h"
#include "ce/last_error.h"
#include "ce/message.h"
#include "ce/operate.h"
#include "ce/window.h"

namespace {

using namespace ce;

// Feeds synthetic key events and clipboard text into windows on the test's own thread and checks
// the messages or text that come out. keybd_event starts the input, a loop then retrieves it, and
// a window procedure or control records the effect. Pump is that loop where plain translation and
// dispatch are enough; it returns once nothing is waiting. The paste and accelerator tests loop
// for themselves, because another function must see each message first. The clipboard, the hot
// keys and the input panel outlast a single call, so tests close, release or switch off what they
// used.
void Pump() {
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
}

bool PutText(HWND owner, std::u16string_view text) {
  // LPTR fills the block with zeros, so the extra character is already the terminator and only the
  // text is copied. For "CODE-39" that makes 8 units, 16 bytes.
  HLOCAL block = LocalAlloc(LPTR, (text.size() + 1) * sizeof(char16_t));
  if (!block) return false;
  std::copy(text.begin(), text.end(), static_cast<char16_t*>(block));
  if (!OpenClipboard(owner)) {
    LocalFree(block);
    return false;
  }
  EmptyClipboard();
  bool ok = SetClipboardData(CF_UNICODETEXT, block) != nullptr;
  // Once SetClipboardData succeeds the clipboard owns the block, so it is freed here only on
  // failure. Freeing it after success would leave the clipboard with a dead handle.
  if (!ok) LocalFree(block);
  CloseClipboard();
  return ok;
}

TEST(Clipboard, OneOpenerAtATimeAndTheDataOutlivesTheBlock) {
  ASSERT_TRUE(PutText(nullptr, u"4901234567894"));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
  ASSERT_TRUE(OpenClipboard(nullptr));
  // This thread keeps the clipboard open while the other one tries, and the join comes before
  // CloseClipboard, so both attempts are bound to meet an open clipboard.
  std::thread other([] {
    EXPECT_FALSE(OpenClipboard(nullptr));
    HLOCAL block = LocalAlloc(LPTR, 2);
    EXPECT_FALSE(SetClipboardData(CF_UNICODETEXT, block));  // not open here: the block stays ours
    EXPECT_EQ(LocalFree(block), nullptr);
  });
  other.join();
  // The handle still belongs to the clipboard, so the test reads through it and does not free it.
  HLOCAL got = GetClipboardData(CF_UNICODETEXT);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(std::u16string(static_cast<const char16_t*>(got)), u"4901234567894");
  EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
  EXPECT_TRUE(CloseClipboard());
  EXPECT_FALSE(CloseClipboard());
  EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr) << "reading needs the clipboard open";
  EXPECT_EQ(LocalFree(nullptr), nullptr);
}

// The reader's road: text on the clipboard, then Ctrl+V and a suffix key typed
// into the foreground program's edit box.
TEST(Keys, PasteKeysAndSuffixReachTheForegroundEditBox) {
  // ES_WANTRETURN makes Enter insert a new line; without it the dialog would take the key for its
  // default button.
  static const DialogTemplate t{.style = WS_POPUP | WS_CAPTION | WS_VISIBLE,
                                .cx = 120,
                                .cy = 60,
                                .caption = u"Foreground",
                                .items = {EditText(1001, 4, 4, 110, 40, ES_MULTILINE | ES_WANTRETURN)}};
  HWND dlg = CreateDialogIndirectParam(nullptr, t, nullptr, nullptr, 0);
  ASSERT_NE(dlg, nullptr);
  Pump();
  // Injected keys go to the foreground window, so the rest of the test depends on this.
  EXPECT_EQ(GetForegroundWindow(), dlg);
  ASSERT_TRUE(PutText(nullptr, u"CODE-39"));
  auto key = [](BYTE vk, bool up) { keybd_event(vk, 0, up ? KEYEVENTF_KEYUP : KEYEVENTF_SILENT, 0); };
  // The second pass shows that pasting leaves the clipboard filled and that new text lands after
  // the first line.
  for (int pass = 0; pass < 2; ++pass) {
    key(VK_CONTROL, false);
    key('V', false);
    key('V', true);
    key(VK_CONTROL, true);
    key(VK_RETURN, false);  // the suffix: Enter, a new line in a multi-line edit
    key(VK_RETURN, true);
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
      if (!IsDialogMessage(dlg, &m)) DispatchMessage(&m);
  }
  EXPECT_EQ(GetDlgItemText(dlg, 1001), u"CODE-39\r\nCODE-39\r\n");
  DestroyWindow(dlg);
}

// Holds wParam and lParam of each WM_HOTKEY in order of arrival. It is reached through a global
// because a window procedure is a plain function with no state of its own.
struct HotKeySeen {
  std::vector<std::pair<WPARAM, LPARAM>> keys;
};
HotKeySeen g_hot;

LRESULT HotKeyProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_HOTKEY) {
    g_hot.keys.push_back({wp, lp});
    return 0;
  }
  return DefWindowProc(h, msg, wp, lp);
}

TEST(Keys, HotKeysWithAndWithoutRelease) {
  WNDCLASS wc{};
  wc.lpfnWndProc = HotKeyProc;
  wc.lpszClassName = u"HotKeys";
  ASSERT_NE(RegisterClass(&wc), 0);
  HWND w = CreateWindowEx(0, u"HotKeys", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(RegisterHotKey(w, 1124, 0, VK_F24));
  ASSERT_TRUE(RegisterHotKey(w, 1125, MOD_KEYUP, VK_F21));
  // The id differs, but the key combination is taken, and that alone makes the call fail.
  EXPECT_FALSE(RegisterHotKey(w, 7, MOD_KEYUP, VK_F21));
  EXPECT_EQ(GetLastError(), ERROR_HOTKEY_ALREADY_REGISTERED);
  g_hot.keys.clear();
  // Four events give three messages: F24 reports its press only, while F21, registered with
  // MOD_KEYUP, reports press and release.
  for (BYTE vk : {VK_F24, VK_F21}) {
    keybd_event(vk, 0, 0, 0);
    keybd_event(vk, 0, KEYEVENTF_KEYUP, 0);
  }
  // With Shift held F24 is another key combination: no hot key.
  keybd_event(VK_SHIFT, 0, 0, 0);
  keybd_event(VK_F24, 0, 0, 0);
  keybd_event(VK_F24, 0, KEYEVENTF_KEYUP, 0);
  keybd_event(VK_SHIFT, 0, KEYEVENTF_KEYUP, 0);
  Pump();
  ASSERT_EQ(g_hot.keys.size(), 3u);
  // The low word of lParam holds the modifiers and the high word the key. MOD_KEYUP in the low
  // word is what tells the release of F21 from its press.
  EXPECT_EQ(g_hot.keys[0], std::make_pair(WPARAM{1124}, MAKELPARAM(0, VK_F24)));
  EXPECT_EQ(g_hot.keys[1], std::make_pair(WPARAM{1125}, MAKELPARAM(0, VK_F21)));
  EXPECT_EQ(g_hot.keys[2], std::make_pair(WPARAM{1125}, MAKELPARAM(MOD_KEYUP, VK_F21)));
  EXPECT_TRUE(UnregisterHotKey(w, 1124));
  EXPECT_FALSE(UnregisterHotKey(w, 1124));
  DestroyWindow(w);  // takes its remaining hot key with it
  HWND other = CreateWindowEx(0, u"HotKeys", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  EXPECT_TRUE(RegisterHotKey(other, 1, MOD_KEYUP, VK_F21));
  DestroyWindow(other);
}

TEST(Keys, AcceleratorsTurnKeysIntoCommands) {
  // Static, so that the lambda can use it without a capture; one with captures would not convert
  // to a window procedure pointer.
  static std::vector<WPARAM> commands;
  WNDCLASS wc{};
  wc.lpfnWndProc = [](HWND h, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
    if (msg == WM_COMMAND) commands.push_back(wp);
    return DefWindowProc(h, msg, wp, lp);
  };
  wc.lpszClassName = u"Accel";
  ASSERT_NE(RegisterClass(&wc), 0);
  HWND w = CreateWindowEx(0, u"Accel", u"Accel", WS_VISIBLE | WS_CAPTION, 0, 0, 50, 50, nullptr, nullptr, nullptr,
                          nullptr);
  Pump();
  // Entries with FVIRTKEY match a key code. The last one has none and matches the character '/',
  // so the key press must first be resolved to a character.
  const ACCEL table[] = {{FVIRTKEY | FCONTROL, 'Q', 4020}, {FVIRTKEY | FALT, VK_F4, 40001}, {FALT, '/', 40002}};
  HACCEL accel = CreateAcceleratorTable(table, 3);
  auto press = [](BYTE vk, bool up) { keybd_event(vk, 0, up ? KEYEVENTF_KEYUP : 0, 0); };
  press(VK_CONTROL, false);
  press('Q', false);
  press('Q', true);
  press(VK_CONTROL, true);
  press('Q', false);  // without Ctrl: no command
  press('Q', true);
  press(VK_MENU, false);
  press(VK_F4, false);
  press(VK_F4, true);
  press(0xBF, false);  // '/' with Alt held
  press(0xBF, true);
  press(VK_MENU, true);
  MSG m;
  // A message that TranslateAccelerator accepts has already become a WM_COMMAND and must not be
  // dispatched too.
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
    if (!TranslateAccelerator(w, accel, &m)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  ASSERT_EQ(commands.size(), 3u);
  // The high word 1 marks a command from an accelerator; a menu choice would carry 0 there.
  EXPECT_EQ(commands[0], MAKEWPARAM(4020, 1));
  EXPECT_EQ(commands[1], MAKEWPARAM(40001, 1));
  EXPECT_EQ(commands[2], MAKEWPARAM(40002, 1));
  DestroyAcceleratorTable(accel);
  DestroyWindow(w);
}

TEST(InputPanel, ShowingItShrinksTheVisibleDesktop) {
  SIPINFO info{sizeof(SIPINFO)};
  // Start from a hidden panel, whatever state it was left in before.
  ASSERT_TRUE(SipShowIM(SIPF_OFF));
  ASSERT_TRUE(SipGetInfo(&info));
  EXPECT_EQ(info.fdwFlags, SIPF_OFF);
  // Read while the panel is down, this serves as the base for both checks: equal to the visible
  // bottom now, and kInputPanelHeight below it once the panel shows.
  RECT work;
  SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_EQ(info.rcVisibleDesktop.bottom, work.bottom);
  ASSERT_TRUE(SipShowIM(SIPF_ON));
  ASSERT_TRUE(SipGetInfo(&info));
  EXPECT_EQ(info.fdwFlags, SIPF_ON);
  EXPECT_EQ(info.rcVisibleDesktop.bottom, work.bottom - kInputPanelHeight);
  SipShowIM(SIPF_OFF);
}

}  // namespace
