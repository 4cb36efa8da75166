// The platform calls around power that drivers make: API set readiness and
// the step before a power-off.
#include <mutex>
#include <set>

#include "ce/power.h"
#include "ce/registry.h"

namespace ce {

namespace {

struct Calls {
  std::mutex lock;
  std::set<DWORD> not_ready;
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

}  // namespace ce
