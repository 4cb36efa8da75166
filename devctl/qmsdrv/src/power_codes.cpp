// Power codes: the automatic power-off inhibit. Reset, power off, the power
// key, wake-up sources and CPU speed are not handled here yet and answer TRUE.
#include "qms_codes.h"
#include "qms_driver.h"

namespace qmsdrv {

ce::BOOL HandlePowerCode(QmsDriver& d, const QmsRequest& r) {
  switch (r.code) {
    case QMS_CODE_APO_DISABLE: {
      std::lock_guard g(d.counter_lock);
      d.inhibit_count.fetch_add(1);
      return 1;
    }
    case QMS_CODE_APO_ENABLE: {
      std::lock_guard g(d.counter_lock);
      if (d.inhibit_count.load() >= 1) d.inhibit_count.fetch_sub(1);
      return 1;
    }
    case QMS_CODE_APO_GET:
      return d.inhibit_count.load() >= 1 ? 1 : 0;
    default:
      return 1;
  }
}

}  // namespace qmsdrv
