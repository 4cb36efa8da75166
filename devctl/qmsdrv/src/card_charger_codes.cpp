// Card-slot and charger codes: the card in a slot out of service and back
// (slot 0, the wireless LAN card's, with its card keys), and the wait for the
// charger input.
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "ce/clock.h"
#include "ce/register_access.h"
#include "ce/registry.h"
#include "ce/sync.h"
#include "ce/thread.h"
#include "jq612cpcapi.h"
#include "qms_codes.h"
#include "qms_driver.h"
#include "qms_records.h"
#include "wlan_card_key.h"

namespace qmsdrv {

namespace {

constexpr ce::DWORD kCardPauseMs = 100;
constexpr ce::DWORD kBoardInputAddress = 0xBA500184;
constexpr ce::DWORD kChargerBit = 0x400;
constexpr ce::DWORD kShortestWaitMs = 200;
constexpr ce::DWORD kLongestWaitMs = 3600000;
constexpr ce::DWORD kChargerPollMs = 200;

bool CardInService(ce::DWORD slot) { return Jq6xxIsCardRemove(slot) == 0; }

void DisableSlot(ce::DWORD slot) {
  const bool was_in_service = CardInService(0);
  Jq6xxCardRemove(slot, 1);
  if (slot != 0) return;
  for (const WlanCardKey* k : {&kWlanIntelKey, &kWlanGigawaveKey, &kWlanTicoKey}) {
    WlanCardKeyHandle key(*k);
    if (key.Opened() && was_in_service) key.WriteBlank();
  }
}

void EnableSlot(ce::DWORD slot) {
  if (slot == 0) {
    int cycles = 0;
    for (const WlanCardKey* k : {&kWlanIntelKey, &kWlanTicoKey, &kWlanGigawaveKey}) {
      WlanCardKeyHandle key(*k);
      if (!key.Opened()) continue;
      if (!CardInService(0)) {
        key.WriteEnabled();
        continue;
      }
      bool enabled = false;
      if (!key.PrefixReads(&enabled) || enabled) continue;
      key.WriteEnabled();
      if (k == &kWlanIntelKey) {
        Jq6xxCardRemove(0, 1);
        ce::Sleep(kCardPauseMs);
      } else {
        ++cycles;
      }
    }
    if (cycles != 0) {
      Jq6xxCardRemove(0, 1);
      ce::Sleep(kCardPauseMs);
    }
  }
  Jq6xxCardRemove(slot, 0);
}

// One charger check's own flags: a watch that outlives its request cannot
// touch another request's.
struct ChargerWatchState {
  std::atomic<bool> seen{false};
  std::atomic<bool> stop{false};
};

bool ChargerConnected() {
  const ce::BOOL was_kernel = ce::SetKMode(1);
  bool connected = false;
  try {
    auto* input = static_cast<volatile ce::DWORD*>(ce::StaticKernelAddress(kBoardInputAddress));
    connected = input != nullptr && (ce::READ_REGISTER_ULONG(input) & kChargerBit) != 0;
  } catch (const ce::AccessViolation&) {
  }
  ce::SetKMode(was_kernel);
  return connected;
}

// Every charger watch that may still run. A request does not wait for its
// watch after a time-out (the watch ends on its own within about 400 ms), so
// the driver keeps the handles and waits for the watches before it is
// unloaded: no watch runs on in a library that is gone.
class ChargerWatches {
 public:
  void Add(ce::HANDLE thread, std::shared_ptr<ChargerWatchState> state) {
    std::lock_guard<std::mutex> hold(lock_);
    Prune();
    running_.emplace_back(thread, std::move(state));
  }
  // Asks every watch to stop and waits for each.
  void StopAll() {
    std::vector<std::pair<ce::HANDLE, std::shared_ptr<ChargerWatchState>>> all;
    {
      std::lock_guard<std::mutex> hold(lock_);
      all.swap(running_);
    }
    for (auto& [thread, state] : all) {
      state->stop = true;
      ce::WaitForSingleObject(thread, ce::INFINITE);
      ce::CloseHandle(thread);
    }
  }

 private:
  // Closes the handles of the watches that have ended (under the lock).
  void Prune() {
    std::erase_if(running_, [](const auto& entry) {
      if (ce::WaitForSingleObject(entry.first, 0) != ce::WAIT_OBJECT_0) return false;
      ce::CloseHandle(entry.first);
      return true;
    });
  }

  std::mutex lock_;
  std::vector<std::pair<ce::HANDLE, std::shared_ptr<ChargerWatchState>>> running_;
};

// Never destroyed: a terminal may unload the driver (and so stop its
// watches) after the library's own statics have gone at process exit. The
// list is empty once the watches are stopped, so nothing is left behind.
ChargerWatches& Watches() {
  union Storage {
    Storage() { new (&watches) ChargerWatches(); }
    ~Storage() {}
    ChargerWatches watches;
  };
  static Storage storage;
  return storage.watches;
}

ce::DWORD ChargerWatch(ChargerWatchState& s) {
  while (!s.stop) {
    if (ChargerConnected()) {
      s.seen = true;
      return 0;
    }
    ce::Sleep(kChargerPollMs);
  }
  ce::Sleep(kChargerPollMs);
  return 0;
}

void CheckCharger(ce::BYTE* out) {
  QmsChargerRecord rec = ReadRecord<QmsChargerRecord>(out);
  rec.result = 1;
  ce::DWORD wait = rec.wait_ms < kShortestWaitMs ? kShortestWaitMs : rec.wait_ms;
  if (wait > kLongestWaitMs) wait = ce::INFINITE;
  auto state = std::make_shared<ChargerWatchState>();
  ce::HANDLE watch = ce::CreateThread([state] { return ChargerWatch(*state); }, 0, nullptr);
  if (!ce::IsValidHandle(watch)) {
    rec.result = -1;
    WriteRecord(out, rec);
    return;
  }
  Watches().Add(watch, state);  // the handle is closed once the watch has ended
  const ce::DWORD r = ce::WaitForSingleObject(watch, wait);
  state->stop = true;
  if (r == ce::WAIT_OBJECT_0) {
    rec.result = state->seen ? 0 : 1;
  } else {
    rec.result = r == ce::WAIT_TIMEOUT ? 1 : -1;
  }
  WriteRecord(out, rec);
}

}  // namespace

void StopChargerWatches() { Watches().StopAll(); }

ce::BOOL HandleCardChargerCode(QmsDriver&, const QmsRequest& r) {
  switch (r.code) {
    case QMS_CODE_CARD_DETECT_DISABLE:
      DisableSlot(ReadWord(r.in, 0));
      return 1;
    case QMS_CODE_CARD_DETECT_ENABLE:
      EnableSlot(ReadWord(r.in, 0));
      return 1;
    case QMS_CODE_CARD_DETECT_GET:
      WriteWord(r.out, 1, CardInService(ReadWord(r.out, 0)) ? 1 : 0);
      return 1;
    case QMS_CODE_CHECK_CHARGER:
      CheckCharger(r.out);
      return 1;
    default:
      return 1;
  }
}

}  // namespace qmsdrv
