#include "ce/last_error.h"
#include "qms_codes.h"
#include "qms_driver.h"

namespace qmsdrv {

ce::BOOL Dispatch(QmsDriver& driver, ce::DWORD code, ce::BYTE* in, ce::DWORD in_size, ce::BYTE* out,
                  ce::DWORD out_size) {
  const QmsCodeInfo* info = FindQmsCode(code);
  if (info == nullptr) return 1;  // a code the driver does not know: TRUE, nothing done
  // A buffer that is missing or shorter than the code's record is not touched.
  if ((info->in_size != 0 && (in == nullptr || in_size < info->in_size)) ||
      (info->out_size != 0 && (out == nullptr || out_size < info->out_size))) {
    ce::SetLastError(ce::ERROR_INVALID_PARAMETER);
    return 0;
  }
  const QmsRequest r{code, in, out};
  switch (QmsGroupOf(code)) {
    case 0x01: case 0x02: case 0x03: case 0x04: case 0x05: case 0x06: case 0x11:
      return HandlePowerCode(driver, r);
    case 0x0A: case 0x0D: case 0x0E: case 0x0F: case 0x10: case 0x18: case 0x19:
      return HandleKeyLedBuzzerCode(driver, r);
    case 0x0B: case 0x0C:
      return HandleCardChargerCode(driver, r);
    case 0x12: case 0x13: case 0x14:
      return HandleIdentityCode(driver, r);
    default:
      return 1;
  }
}

}  // namespace qmsdrv
