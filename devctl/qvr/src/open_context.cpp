/*
 * Passes a handle's control codes down to the virtual IOControl of its device, which sees which
 * handle asked.
 */
#include "open_context.h"

#include "stream_device.h"

namespace qvr {

ce::BOOL QvrOpen::IOControl(ce::DWORD code, ce::BYTE* in, ce::DWORD in_size, ce::BYTE* out, ce::DWORD out_size,
                            ce::DWORD* returned) {
  StreamDevice* d = Device();
  return d ? d->IOControl(this, code, in, in_size, out, out_size, returned) : 0;
}

}  // namespace qvr
