/*
 * Connects the device manager's stream calls to one shared driver state. QMS_Init resets the
 * counters and starts the keep-alive thread, QMS_IOControl checks the handle value and passes the
 * request to Dispatch, and QMS_Deinit stops the thread and the charger watches. Reads and writes
 * transfer nothing.
 */
#include "stream_entries.h"

#include "ce/clock.h"
#include "ce/registry.h"
#include "ce/sync.h"
#include "ce/thread.h"
#include "qms_driver.h"
#include "registry_dword.h"

namespace qmsdrv {

QmsDriver& TheDriver() {
  // Built on the first call and kept across QMS_Deinit, so the bound jq6xxapi table survives a new
  // QMS_Init.
  static QmsDriver driver;
  return driver;
}

ce::DriverContext QMS_Init(const char16_t*, const void*) {
  QmsDriver& d = TheDriver();
  d.inhibit_count = 0;
  d.power_key_count = 0;
  // Must be cleared before the thread starts: a flag left set by an earlier QMS_Deinit would end
  // the new thread at once.
  d.keep_alive_stop = false;
  d.keep_alive_thread = ce::CreateThread([&d] { return KeepAliveThread(d); }, 0, nullptr);
  if (ce::IsValidHandle(d.keep_alive_thread)) {
    ce::SetThreadPriority(d.keep_alive_thread, ce::THREAD_PRIORITY_TIME_CRITICAL);
  } else {
    d.keep_alive_thread = nullptr;
  }
  // Wake on the card's ring stays off until a program sets the wake-up sources.
  WriteDword(HKEY_LOCAL_MACHINE, u"Drivers\\PCMCIA\\WakeOnRing", u"WakeOnRingEnable", 0);
  return kQmsContext;
}

ce::BOOL QMS_Deinit(ce::DriverContext device) {
  if (device != kQmsContext) return 0;
  QmsDriver& d = TheDriver();
  d.keep_alive_stop = true;
  if (d.keep_alive_thread) {
    // The thread looks at the stop flag only between pauses, so this wait can last a whole
    // keep-alive interval of 30 seconds.
    ce::WaitForSingleObject(d.keep_alive_thread, ce::INFINITE);
    ce::CloseHandle(d.keep_alive_thread);
    d.keep_alive_thread = nullptr;
  }
  StopChargerWatches();
  return 1;
}

ce::DriverContext QMS_Open(ce::DriverContext device, ce::DWORD, ce::DWORD) {
  return device == kQmsContext ? kQmsContext : 0;
}

ce::BOOL QMS_Close(ce::DriverContext open) { return open == kQmsContext ? 1 : 0; }

ce::DWORD QMS_Read(ce::DriverContext, void*, ce::DWORD) { return 0; }
ce::DWORD QMS_Write(ce::DriverContext, const void*, ce::DWORD) { return 0; }
ce::DWORD QMS_Seek(ce::DriverContext, ce::LONG, ce::DWORD) { return 0xFFFFFFFF; }

ce::BOOL QMS_IOControl(ce::DriverContext open, ce::DWORD code, ce::BYTE* in, ce::DWORD in_size, ce::BYTE* out,
                       ce::DWORD out_size, ce::DWORD*) {
  if (open != kQmsContext) return 0;
  return Dispatch(TheDriver(), code, in, in_size, out, out_size);
}

void QMS_PowerDown(ce::DriverContext) {
  // Every resume starts with the power key enabled.
  TheDriver().power_key_count = 0;
}

void QMS_PowerUp(ce::DriverContext) {}

}  // namespace qmsdrv
