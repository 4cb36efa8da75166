// The platform calls around power that drivers make: API set readiness, the
// step before a power-off, and the power notice to the programs.
#include <mutex>
#include <set>

#include "ce/board.h"
#include "ce/power.h"
#include "ce/registry.h"

namespace ce {

namespace {

struct Calls {
  std::mutex lock;
  std::set<DWORD> not_ready;
  std::function<void(DWORD, DWORD, DWORD)> notice_sink;
};

Calls& TheCalls() {
  static auto* c = new Calls;
  return *c;
}

}  // namespace

BOOL IsApiSetReady(DWORD set) {
  std::lock_guard g(TheCalls().lock);
  return TheCalls().not_ready.count(set) == 0 ? 1 : 0;
}

void SetApiSetReady(DWORD set, bool ready) {
  std::lock_guard g(TheCalls().lock);
  if (ready) {
    TheCalls().not_ready.erase(set);
  } else {
    TheCalls().not_ready.insert(set);
  }
}

void PrepareForPowerOff() {
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER, HKEY_CLASSES_ROOT, HKEY_USERS}) RegFlushKey(root);
}

void SetPowerNoticeSink(std::function<void(DWORD, DWORD, DWORD)> sink) {
  std::lock_guard g(TheCalls().lock);
  TheCalls().notice_sink = std::move(sink);
}

void PostPowerNotice(DWORD message, DWORD wparam, DWORD lparam) {
  if (auto board = board::Board::Current()) board->Change([](board::BoardState& s) { ++s.notices; });
  std::function<void(DWORD, DWORD, DWORD)> sink;
  {
    std::lock_guard g(TheCalls().lock);
    sink = TheCalls().notice_sink;
  }
  if (sink) sink(message, wparam, lparam);
}

}  // namespace ce
