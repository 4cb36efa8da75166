/*
 * Opens QVR1: afresh for each request and sends the code without an output buffer; the
 * UniqueHandle closes the device on return.
 */
#include "qvr_request.h"

#include "ce/file.h"
#include "ce/io_object.h"

namespace qmsdrv {

ce::BOOL QvrRequest(ce::DWORD code, ce::DWORD input) {
  ce::UniqueHandle qvr(ce::CreateFile(u"QVR1:", ce::GENERIC_READ | ce::GENERIC_WRITE,
                                      ce::FILE_SHARE_READ | ce::FILE_SHARE_WRITE, ce::OPEN_EXISTING, 0));
  if (!qvr) return 0;
  ce::DWORD returned = 0;
  return ce::DeviceIoControl(qvr.get(), code, &input, sizeof input, nullptr, 0, &returned);
}

}  // namespace qmsdrv
