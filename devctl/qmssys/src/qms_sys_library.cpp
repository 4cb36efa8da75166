// QmsSys: the client functions as a shared library, every one exported under
// its own name, and nothing else.
#include "ce/module.h"
#include "qms_client.h"

namespace {

ce::BOOL QmsSysEntry(ce::DWORD) {
  // Nothing to set up or tear down; the platform sends this library no thread
  // notifications.
  return 1;
}

}  // namespace

// Builds one table entry of name, ordinal and address. The name is the function's own spelling
// turned into a string, so it matches the unmangled extern "C" name, and a misspelled function
// fails to compile instead of exporting a wrong name.
#define QMS_EXPORT(ordinal, fn) {#fn, ordinal, reinterpret_cast<void*>(&fn)}

// The ordinals run from 1 to 44 without a gap, one for each function declared in qms_client.h.
// Anything that finds a function by number depends on them, so existing numbers must stay put and
// a new function takes the next free one. The order is not quite that of the header: the key-mode
// and trigger-key pairs sit at 41 to 44, with Get before Set, while the key-lock pair is 25 for
// Set and 26 for Get.
CE_MODULE_EXPORTS(QMS_EXPORT(1, QMSSoftReset), QMS_EXPORT(2, QMSPowerOff), QMS_EXPORT(3, QMSAPODisable),
                  QMS_EXPORT(4, QMSAPOEnable), QMS_EXPORT(5, QMSAPOGet), QMS_EXPORT(6, QMSDisablePowerOff),
                  QMS_EXPORT(7, QMSEnablePowerOff), QMS_EXPORT(8, QMSGetPowerOff),
                  QMS_EXPORT(9, QMSSetOffMaskTime), QMS_EXPORT(10, QMSGetOffMaskTime),
                  QMS_EXPORT(11, QMSSetBootableButtons), QMS_EXPORT(12, QMSGetBootableButtons),
                  QMS_EXPORT(13, QMSSetIndicator), QMS_EXPORT(14, QMSGetIndicator),
                  QMS_EXPORT(15, QMSPrepareLED), QMS_EXPORT(16, QMSUpdateLED), QMS_EXPORT(17, QMSCheckCharger),
                  QMS_EXPORT(18, QMSCardDetectDisable), QMS_EXPORT(19, QMSCardDetectEnable),
                  QMS_EXPORT(20, QMSCardDetectGet), QMS_EXPORT(21, QMSSetFnButtons),
                  QMS_EXPORT(22, QMSGetFnButtons), QMS_EXPORT(23, QMSSetInputChangeButtons),
                  QMS_EXPORT(24, QMSGetInputChangeButtons), QMS_EXPORT(25, QMSSetKeyLock),
                  QMS_EXPORT(26, QMSGetKeyLock), QMS_EXPORT(27, QMSPlayBuzzer), QMS_EXPORT(28, QMSStopBuzzer),
                  QMS_EXPORT(29, QMSSetBuzzerVolume), QMS_EXPORT(30, QMSGetBuzzerVolume),
                  QMS_EXPORT(31, QMSSetBuzzerMute), QMS_EXPORT(32, QMSGetBuzzerMute),
                  QMS_EXPORT(33, QMSSetCPUMode), QMS_EXPORT(34, QMSGetCPUMode), QMS_EXPORT(35, QMSSet180Rotate),
                  QMS_EXPORT(36, QMSGet180Rotate), QMS_EXPORT(37, QMSGetDeviceIDCode),
                  QMS_EXPORT(38, QMSGetUserIDCode), QMS_EXPORT(39, QMSGetBackupLife),
                  QMS_EXPORT(40, QMSSetBackupLife), QMS_EXPORT(41, QMSGetKeyModeEnableBitState),
                  QMS_EXPORT(42, QMSSetKeyModeEnableBitState), QMS_EXPORT(43, QMSGetTriggerKeyInterruptState),
                  QMS_EXPORT(44, QMSSetTriggerKeyInterruptState))
CE_MODULE_ENTRY(QmsSysEntry)
