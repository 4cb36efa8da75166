/*
 * Converts between typed characters and key presses (a key code with a Shift state), in both
 * directions. Characters whose codes equal key codes, or lie a fixed distance from them, are
 * worked out directly. The rest come from one table that each function searches from its own side.
 * Neither function keeps state.
 */
#include "keyboard_layout.h"

namespace ce::win {

namespace {

struct KeyOf {
  char16_t c;
  BYTE vk;
  bool shift;
};

// Punctuation of the Japanese layout.
constexpr KeyOf kPunctuation[] = {
    {u'!', 0x31, true},  {u'"', 0x32, true},  {u'#', 0x33, true},  {u'$', 0x34, true},  {u'%', 0x35, true},
    {u'&', 0x36, true},  {u'\'', 0x37, true}, {u'(', 0x38, true},  {u')', 0x39, true},  {u'*', 0xDE, true},
    {u'+', 0xBA, true},  {u',', 0xBC, false}, {u'-', 0xBD, false}, {u'.', 0xBE, false}, {u'/', 0xBF, false},
    {u':', 0xDE, false}, {u';', 0xBA, false}, {u'<', 0xBC, true},  {u'=', 0xBD, true},  {u'>', 0xBE, true},
    {u'?', 0xBF, true},  {u'@', 0xC0, false}, {u'[', 0xDB, false}, {u'\\', 0xDC, false}, {u']', 0xDD, false},
    {u'^', 0xBB, false}, {u'_', 0xBB, true},  {u'`', 0xC0, true},  {u'{', 0xDB, true},  {u'|', 0xDC, true},
    {u'}', 0xDD, true},  {u'~', 0x30, true},
};

}  // namespace

bool CharToKey(char16_t c, BYTE* vk, bool* shift) {
  // A line feed types RETURN too, so it comes back from KeyToChar as a carriage return.
  if (c == u'\r' || c == u'\n') {
    *vk = 0x0D;
    *shift = false;
    return true;
  }
  if (c == u'\t' || c == u'\b' || c == 0x1B || c == u' ') {
    *vk = static_cast<BYTE>(c);
    *shift = false;
    return true;
  }
  if (c >= u'0' && c <= u'9') {
    *vk = static_cast<BYTE>(c);
    *shift = false;
    return true;
  }
  if (c >= u'A' && c <= u'Z') {
    *vk = static_cast<BYTE>(c);
    *shift = true;
    return true;
  }
  // Letter keys have the capitals' codes: 'a' (0x61) less 0x20 is key 0x41.
  if (c >= u'a' && c <= u'z') {
    *vk = static_cast<BYTE>(c - 0x20);
    *shift = false;
    return true;
  }
  for (const auto& k : kPunctuation)
    if (k.c == c) {
      *vk = k.vk;
      *shift = k.shift;
      return true;
    }
  return false;
}

char16_t KeyToChar(BYTE vk, bool shift) {
  switch (vk) {
    case 0x08:
    case 0x09:
    case 0x0D:
    case 0x1B:
    case 0x20:
      return vk;
    default:
      break;
  }
  if (vk >= 'A' && vk <= 'Z') return static_cast<char16_t>(shift ? vk : vk + 0x20);
  // The table has digit keys only with Shift: key 0x32 gives '"' with Shift here and falls through
  // to '2' without it.
  for (const auto& k : kPunctuation)
    if (k.vk == vk && k.shift == shift) return k.c;
  if (vk >= '0' && vk <= '9' && !shift) return vk;
  return 0;
}

}  // namespace ce::win
