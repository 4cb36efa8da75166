// A stream driver for the device service's tests (prefix TST). Init refuses
// when its registry key has FailInit = 1.
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "ce/last_error.h"
#include "ce/module.h"
#include "ce/registry.h"
#include "ce/stream_driver.h"
#include "ce/text.h"
#include "../test_driver.h"

namespace {

using namespace ce;

// One started instance. Its address is the context that Init returns, and it lives until Deinit
// deletes it.
struct Device {
  std::string key;
  // Atomic because opens, closes and queries may come from different threads, and they do not take
  // g_lock.
  std::atomic<DWORD> opens{0};
};

// Guards g_journal, which all instances in the process share.
std::mutex g_lock;
std::vector<std::string> g_journal;

void Note(const std::string& line) {
  std::lock_guard g(g_lock);
  g_journal.push_back(line);
}

// A context of 0 means refusal. It is returned before the Device is made and before the journal is
// written, so a refused start leaves no trace in either.
DriverContext Init(const char16_t* key, const void*) {
  HKEY k = nullptr;
  DWORD fail = 0;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, key, KEY_READ, &k) == 0) {
    DWORD type = 0, size = sizeof fail;
    // A missing value counts as 0, so only an explicit FailInit of 1 refuses.
    if (RegQueryValueEx(k, u"FailInit", &type, &fail, &size) != 0) fail = 0;
    RegCloseKey(k);
  }
  if (fail == 1) return 0;
  auto* d = new Device;
  d->key = Utf16ToUtf8(key);
  Note("init " + d->key);
  return reinterpret_cast<DriverContext>(d);
}

BOOL Deinit(DriverContext device) {
  auto* d = reinterpret_cast<Device*>(device);
  Note("deinit " + d->key);
  delete d;
  return 1;
}

// Gives the device's own context back as the open's context. Opens are therefore counted but not
// told apart, and Close and IOControl can cast what they get straight to Device.
DriverContext Open(DriverContext device, DWORD, DWORD) {
  ++reinterpret_cast<Device*>(device)->opens;
  Note("open");
  return device;
}

BOOL Close(DriverContext open) {
  --reinterpret_cast<Device*>(open)->opens;
  Note("close");
  return 1;
}

// The journal and the count are gathered in `text` and share the size check and copy at the end;
// the transform fills the caller's buffers itself and returns early.
BOOL IOControl(DriverContext open, DWORD code, BYTE* in, DWORD in_size, BYTE* out, DWORD out_size, DWORD* returned) {
  auto* d = reinterpret_cast<Device*>(open);
  std::string text;
  switch (code) {
    case test::TST_CODE_JOURNAL: {
      std::lock_guard g(g_lock);
      for (const auto& l : g_journal) text += l + "\n";
      break;
    }
    case test::TST_CODE_TRANSFORM:
      // The output is made first because the next loop overwrites the input it is made from. An
      // input of {7} with four output bytes gives 8, 0x5A, 0x5A, 0x5A, and the input becomes 0xF8.
      for (DWORD i = 0; out && i < out_size; ++i) out[i] = static_cast<BYTE>(in && i < in_size ? in[i] + 1 : 0x5A);
      for (DWORD i = 0; in && i < in_size; ++i) in[i] = static_cast<BYTE>(~in[i]);
      if (returned) *returned = out_size;
      return 1;
    case test::TST_CODE_OPENS: {
      // Reads the counter once into a plain DWORD, whose bytes are then the answer.
      const DWORD n = d->opens;
      text.assign(reinterpret_cast<const char*>(&n), sizeof n);
      break;
    }
    default:
      SetLastError(ERROR_INVALID_FUNCTION);
      return 0;
  }
  // A buffer too small for the whole answer gets none of it, so a caller never sees a cut journal.
  if (out == nullptr || out_size < text.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(out, text.data(), text.size());
  if (returned) *returned = static_cast<DWORD>(text.size());
  return 1;
}

void PowerDown(DriverContext device) { Note("powerdown " + reinterpret_cast<Device*>(device)->key); }
void PowerUp(DriverContext device) { Note("powerup " + reinterpret_cast<Device*>(device)->key); }

}  // namespace

// The names carry the prefix TST_ that the registry entry states. No read, write or seek entry is
// exported.
CE_MODULE_EXPORTS({"TST_Init", 0, reinterpret_cast<void*>(&Init)}, {"TST_Deinit", 0, reinterpret_cast<void*>(&Deinit)},
                  {"TST_Open", 0, reinterpret_cast<void*>(&Open)}, {"TST_Close", 0, reinterpret_cast<void*>(&Close)},
                  {"TST_IOControl", 0, reinterpret_cast<void*>(&IOControl)},
                  {"TST_PowerDown", 0, reinterpret_cast<void*>(&PowerDown)},
                  {"TST_PowerUp", 0, reinterpret_cast<void*>(&PowerUp)})
