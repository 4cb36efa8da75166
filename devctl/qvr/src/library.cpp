// The driver library's export table and entry point. Built twice from the same
// sources: qvr and its older build, qvrold (QVR_OLDER_BUILD).
#include "ce/module.h"
#include "stream_entries.h"

#ifndef QVR_OLDER_BUILD
#define QVR_OLDER_BUILD 0
#endif

namespace {

ce::BOOL QvrEntry(ce::DWORD reason) {
  switch (reason) {
    case ce::DLL_PROCESS_ATTACH:
      return qvr::MakeDriverSlots(QVR_OLDER_BUILD != 0) ? 1 : 0;
    case ce::DLL_PROCESS_DETACH:
      qvr::FreeDriverSlots();
      return 1;
    default:
      return 1;
  }
}

}  // namespace

#define QVR_ENTRY(fn) {#fn, 0, reinterpret_cast<void*>(&qvr::fn)}

CE_MODULE_EXPORTS(QVR_ENTRY(QVR_Init), QVR_ENTRY(QVR_Deinit), QVR_ENTRY(QVR_Open), QVR_ENTRY(QVR_Close),
                  QVR_ENTRY(QVR_Read), QVR_ENTRY(QVR_Write), QVR_ENTRY(QVR_Seek), QVR_ENTRY(QVR_IOControl),
                  QVR_ENTRY(QVR_PowerDown), QVR_ENTRY(QVR_PowerUp))
CE_MODULE_ENTRY(QvrEntry)
