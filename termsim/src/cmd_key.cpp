// termsim key DIR KEY [down|up|--hold MS]: a key of the terminal's keypad
// going down and up (or only down, or only up: a trigger held and let go; or
// held for MS milliseconds), as the keyboard driver reports it. KEY is a
// virtual key number (0x87) or a name: F1..F24, ENTER, TAB, ESC, SPACE, BACK,
// LEFT, RIGHT, UP, DOWN, SHIFT, CTRL, ALT.
#include <chrono>
#include <cstdlib>
#include <map>
#include <thread>

#include "ce/keyboard.h"
#include "command.h"

namespace {

bool ParseKey(const std::string& name, ce::BYTE* vk) {
  static const std::map<std::string, ce::BYTE> kNames = {
      {"ENTER", ce::VK_RETURN}, {"TAB", ce::VK_TAB},     {"ESC", ce::VK_ESCAPE}, {"SPACE", ce::VK_SPACE},
      {"BACK", ce::VK_BACK},    {"LEFT", ce::VK_LEFT},   {"RIGHT", ce::VK_RIGHT}, {"UP", ce::VK_UP},
      {"DOWN", ce::VK_DOWN},    {"SHIFT", ce::VK_SHIFT}, {"CTRL", ce::VK_CONTROL}, {"ALT", ce::VK_MENU},
      {"DELETE", ce::VK_DELETE}};
  std::string upper;
  for (char c : name) upper.push_back(static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c));
  if (auto it = kNames.find(upper); it != kNames.end()) {
    *vk = it->second;
    return true;
  }
  if (upper.size() >= 2 && upper[0] == 'F') {
    char* end = nullptr;
    long n = std::strtol(upper.c_str() + 1, &end, 10);
    if (end && *end == 0 && n >= 1 && n <= 24) {
      *vk = static_cast<ce::BYTE>(ce::VK_F1 + n - 1);
      return true;
    }
  }
  char* end = nullptr;
  long v = std::strtol(name.c_str(), &end, 0);
  if (end && *end == 0 && !name.empty() && v > 0 && v < 256) {
    *vk = static_cast<ce::BYTE>(v);
    return true;
  }
  return false;
}

constexpr char kUsage[] = "usage: termsim key DIR KEY [down|up|--hold MS]";

int RunKey(const std::vector<std::string>& args) {
  const bool hold = args.size() == 4 && args[2] == "--hold";
  if (args.size() < 2 || args.size() > 4 || (args.size() == 3 && args[2] != "down" && args[2] != "up") ||
      (args.size() == 4 && !hold)) {
    termsim::Complain(kUsage);
    return 2;
  }
  long hold_ms = 0;
  if (hold) {
    char* end = nullptr;
    hold_ms = std::strtol(args[3].c_str(), &end, 10);
    if (args[3].empty() || *end != 0 || hold_ms < 0 || hold_ms > 600000) {
      termsim::Complain("MS is a number of milliseconds, 0 to 600000");
      return 2;
    }
  }
  ce::BYTE vk;
  if (!ParseKey(args[1], &vk)) {
    termsim::Complain("unknown key " + args[1]);
    return 2;
  }
  if (!termsim::UseTerminal(args[0])) return 2;
  bool down = args.size() != 3 || args[2] == "down";
  bool up = args.size() != 3 || args[2] == "up";
  if (down) ce::keybd_event(vk, 0, 0, 0);
  if (hold) std::this_thread::sleep_for(std::chrono::milliseconds(hold_ms));
  if (up) ce::keybd_event(vk, 0, ce::KEYEVENTF_KEYUP, 0);
  return 0;
}

}  // namespace

TERMSIM_COMMAND("key", "DIR KEY [down|up|--hold MS]",
                "presses (or holds down, or releases, or holds for MS ms) a key of the keypad", RunKey);
