// Accelerator tables: keys that stand for commands.
#include <map>
#include <mutex>
#include <vector>

#include "ce/keyboard.h"
#include "ce/last_error.h"
#include "ce/message.h"
#include "ce/resource.h"
#include "ce/window.h"

namespace ce {

namespace {

struct Tables {
  std::mutex lock;
  std::map<std::uintptr_t, std::vector<ACCEL>> tables;
  // Only goes up, so the value of a destroyed table is not given to a later one.
  std::uintptr_t next = 1;
};
Tables& A() {
  static auto* a = new Tables;
  return *a;
}

constexpr std::uintptr_t kAccelBase = 0x3000000000ULL;

bool Down(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

}  // namespace

HACCEL CreateAcceleratorTable(const ACCEL* entries, int count) {
  if (!entries || count <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::lock_guard g(A().lock);
  // Handles are numbers, not addresses: with next at 1 the first table gets 0x3000000010, the
  // second 0x3000000020.
  std::uintptr_t v = kAccelBase + (A().next++) * 16;
  A().tables[v] = std::vector<ACCEL>(entries, entries + count);
  return reinterpret_cast<HACCEL>(v);
}

BOOL DestroyAcceleratorTable(HACCEL table) {
  std::lock_guard g(A().lock);
  return A().tables.erase(reinterpret_cast<std::uintptr_t>(table)) ? 1 : 0;
}

HACCEL LoadAccelerators(HINSTANCE instance, const ResourceId& id) {
  const Resources* r = FindResources(instance);
  if (!r) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  auto it = r->accelerators.find(id);
  if (it == r->accelerators.end() || it->second.empty()) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return CreateAcceleratorTable(it->second.data(), static_cast<int>(it->second.size()));
}

int TranslateAccelerator(HWND hwnd, HACCEL table, MSG* msg) {
  if (!msg || !hwnd) return 0;
  std::vector<ACCEL> entries;
  {
    // The entries are copied so that the lock is free again before SendMessage below. The command
    // handler may then create or destroy tables itself; with the lock still held that would
    // deadlock, as std::mutex is not recursive.
    std::lock_guard g(A().lock);
    auto it = A().tables.find(reinterpret_cast<std::uintptr_t>(table));
    if (it == A().tables.end()) return 0;
    entries = it->second;
  }
  bool key = msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN;
  bool chr = msg->message == WM_CHAR || msg->message == WM_SYSCHAR;
  if (!key && !chr) return 0;
  bool alt = msg->message == WM_SYSKEYDOWN || msg->message == WM_SYSCHAR || Down(VK_MENU);
  for (const ACCEL& a : entries) {
    bool virt = (a.fVirt & FVIRTKEY) != 0;
    if (key != virt) continue;
    if (a.key != static_cast<WORD>(msg->wParam)) continue;
    // The match is exact both ways: an entry without FALT is passed over while Alt is down.
    if (((a.fVirt & FALT) != 0) != alt) continue;
    if (virt) {
      // Only virtual-key entries look at Shift and Control; a character code already reflects
      // them, as 'A' and 'a' differ.
      if (((a.fVirt & FSHIFT) != 0) != Down(VK_SHIFT)) continue;
      if (((a.fVirt & FCONTROL) != 0) != Down(VK_CONTROL)) continue;
    }
    // The 1 in the high word marks the command as coming from an accelerator. The first matching
    // entry wins.
    SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
    return 1;
  }
  return 0;
}

}  // namespace ce
