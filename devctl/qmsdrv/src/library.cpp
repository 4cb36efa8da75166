// QmsDrv's export table and entry point. Loading the driver links jq6xxapi by
// ordinal; the driver does not load when jq6xxapi does not (its attach needs
// BUZ1: and LED1:).
#include "ce/module.h"
#include "qms_driver.h"
#include "stream_entries.h"

namespace {

ce::HMODULE g_jq6xxapi = nullptr;

ce::BOOL QmsDrvEntry(ce::DWORD reason) {
  switch (reason) {
    case ce::DLL_PROCESS_ATTACH:
      g_jq6xxapi = qmsdrv::BindJq6xxApi(&qmsdrv::TheDriver().api);
      return g_jq6xxapi != nullptr ? 1 : 0;
    case ce::DLL_PROCESS_DETACH:
      if (g_jq6xxapi) ce::FreeLibrary(g_jq6xxapi);
      g_jq6xxapi = nullptr;
      qmsdrv::TheDriver().api = {};
      return 1;
    default:
      return 1;
  }
}

}  // namespace

#define QMS_ENTRY(fn) {#fn, 0, reinterpret_cast<void*>(&qmsdrv::fn)}

CE_MODULE_EXPORTS(QMS_ENTRY(QMS_Init), QMS_ENTRY(QMS_Deinit), QMS_ENTRY(QMS_Open), QMS_ENTRY(QMS_Close),
                  QMS_ENTRY(QMS_Read), QMS_ENTRY(QMS_Write), QMS_ENTRY(QMS_Seek), QMS_ENTRY(QMS_IOControl),
                  QMS_ENTRY(QMS_PowerDown), QMS_ENTRY(QMS_PowerUp))
CE_MODULE_ENTRY(QmsDrvEntry)
