// Opening IntensityShare as the code reader library and the imager hardware
// layers both do: the named mapping created by whoever comes first and
// opened by the others, used only when it is 16 bytes and this user's alone
// (a block found under a known name is checked before use).
#pragma once
#include "ce/last_error.h"
#include "ce/sync.h"
#include "intensity_share.h"

namespace intensity {

// Maps the block into `*view` with its handle in `*mapping`; false, with
// nothing held, when it cannot be made or mapped or is not fit for use.
// `created` tells whether this call made the block.
inline bool OpenIntensityShare(ce::HANDLE* mapping, IntensityShare** view, bool* created = nullptr) {
  ce::SetLastError(0);
  ce::HANDLE m = ce::CreateFileMapping(INTENSITY_SHARE_BYTES, INTENSITY_SHARE_NAME);
  if (!m) return false;
  if (created) *created = ce::GetLastError() != ce::ERROR_ALREADY_EXISTS;
  if (ce::FileMappingSize(m) != INTENSITY_SHARE_BYTES || !ce::FileMappingIsPrivate(m)) {
    ce::CloseHandle(m);
    return false;
  }
  void* v = ce::MapViewOfFile(m);
  if (!v) {
    ce::CloseHandle(m);
    return false;
  }
  *mapping = m;
  *view = static_cast<IntensityShare*>(v);
  return true;
}

}  // namespace intensity
