// Typing one character as the keyboard would: the key and Shift state that
// give it on the terminal's Japanese layout.
#include <array>

#include "ce/keyboard.h"
#include "kxread.h"

namespace kxread {

namespace {

using namespace ce;

struct KeyStroke {
  BYTE vk = 0;
  bool shift = false;
};

constexpr std::array<KeyStroke, 128> MakeCharToKeyTable() {
  std::array<KeyStroke, 128> t{};
  // Control characters, the blank, DEL and the digits: the key of the same number.
  for (int c = 0x00; c <= 0x20; ++c) t[c] = {static_cast<BYTE>(c), false};
  t[0x7F] = {0x7F, false};
  for (int c = '0'; c <= '9'; ++c) t[c] = {static_cast<BYTE>(c), false};
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = {static_cast<BYTE>(c), true};
  for (int c = 'a'; c <= 'z'; ++c) t[c] = {static_cast<BYTE>(c - 0x20), false};
  struct Punctuation {
    char c;
    BYTE vk;
    bool shift;
  };
  constexpr Punctuation kPunctuation[] = {
      {'!', 0x31, true},  {'"', 0x32, true},  {'#', 0x33, true},  {'$', 0x34, true},  {'%', 0x35, true},
      {'&', 0x36, true},  {'\'', 0x37, true}, {'(', 0x38, true},  {')', 0x39, true},  {'*', 0xDE, true},
      {'+', 0xBA, true},  {',', 0xBC, false}, {'-', 0xBD, false}, {'.', 0xBE, false}, {'/', 0xBF, false},
      {':', 0xDE, false}, {';', 0xBA, false}, {'<', 0xBC, true},  {'=', 0xBD, true},  {'>', 0xBE, true},
      {'?', 0xBF, true},  {'@', 0xC0, false}, {'[', 0xDB, false}, {'\\', 0xDC, false}, {']', 0xDD, false},
      {'^', 0xBB, false}, {'_', 0xBB, true},  {'`', 0xC0, true},  {'{', 0xDB, true},  {'|', 0xDC, true},
      {'}', 0xDD, true},  {'~', 0x30, true},
  };
  for (const auto& p : kPunctuation) t[static_cast<unsigned char>(p.c)] = {p.vk, p.shift};
  return t;
}

constexpr std::array<KeyStroke, 128> CharToKeyTable = MakeCharToKeyTable();

}  // namespace

void SendCharAsKeys(std::uint8_t c) {
  // Only 0x00..0x7F have keys; a hand-edited suffix beyond them types nothing.
  if (c >= CharToKeyTable.size()) return;
  const KeyStroke k = CharToKeyTable[c];
  keybd_event(VK_LWIN, 0, KEYEVENTF_KEYUP, 0);
  if (k.shift) keybd_event(VK_SHIFT, 0, KEYEVENTF_SILENT, 0);
  keybd_event(k.vk, 0, KEYEVENTF_SILENT, 0);
  keybd_event(k.vk, 0, KEYEVENTF_KEYUP, 0);
  if (k.shift) keybd_event(VK_SHIFT, 0, KEYEVENTF_KEYUP, 0);
}

}  // namespace kxread
