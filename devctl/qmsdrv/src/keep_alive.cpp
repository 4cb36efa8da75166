#include "ce/clock.h"
#include "ce/keyboard.h"
#include "qms_driver.h"

namespace qmsdrv {

ce::DWORD KeepAliveThread(QmsDriver& d) {
  while (!d.keep_alive_stop.load()) {
    if (d.inhibit_count.load() != 0) {
      // A silent key press: user activity without a key a program would see.
      ce::keybd_event(0, 0, ce::KEYEVENTF_SILENT, 0);
      ce::keybd_event(0, 0, ce::KEYEVENTF_SILENT | ce::KEYEVENTF_KEYUP, 0);
    }
    ce::Sleep(kKeepAliveIntervalMs);
  }
  return 0;
}

}  // namespace qmsdrv
