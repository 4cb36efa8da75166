// The system library's client functions: one per control code of QMS1:. Each
// opens QMS1:, sends its one code with its record, closes the device and
// returns the code's value, or its no-device value when QMS1: cannot be opened.
// No state is kept between calls; any thread of any process may call them at
// once.
//
// The same source is the static client (QmsClient, compiled into the
// deliverables that call these functions, each keeping only the ones it calls)
// and the shared library QmsSys, which exports all of them under these names.
#pragma once
#include <cstdint>

#if defined(QMS_CLIENT_EXPORTS)
#define QMS_CLIENT_API __attribute__((visibility("default")))
#else
#define QMS_CLIENT_API __attribute__((visibility("hidden")))
#endif

extern "C" {

QMS_CLIENT_API void QMSSoftReset();
QMS_CLIENT_API void QMSPowerOff();

QMS_CLIENT_API std::int32_t QMSAPODisable();
QMS_CLIENT_API std::int32_t QMSAPOEnable();
QMS_CLIENT_API std::int32_t QMSAPOGet();
QMS_CLIENT_API std::int32_t QMSDisablePowerOff();
QMS_CLIENT_API std::int32_t QMSEnablePowerOff();
QMS_CLIENT_API std::int32_t QMSGetPowerOff();

QMS_CLIENT_API std::int32_t QMSSetOffMaskTime(std::uint32_t ready_time, std::uint32_t reserved);
QMS_CLIENT_API std::int32_t QMSGetOffMaskTime(std::uint32_t* ready_time, std::uint32_t* reserved);
QMS_CLIENT_API std::int32_t QMSSetBootableButtons(std::uint32_t mask);
QMS_CLIENT_API std::int32_t QMSGetBootableButtons(std::uint32_t* mask);

QMS_CLIENT_API std::int32_t QMSSetIndicator(std::uint32_t led, std::uint32_t total, std::uint32_t on,
                                            std::uint32_t off);
QMS_CLIENT_API std::uint32_t QMSGetIndicator();
QMS_CLIENT_API std::int32_t QMSPrepareLED(std::uint32_t led, std::uint32_t total, std::uint32_t on,
                                          std::uint32_t off);
QMS_CLIENT_API std::int32_t QMSUpdateLED(std::uint32_t led);

QMS_CLIENT_API std::int32_t QMSCheckCharger(std::uint32_t wait_ms);
QMS_CLIENT_API std::int32_t QMSCardDetectDisable(std::uint32_t slot);
QMS_CLIENT_API std::int32_t QMSCardDetectEnable(std::uint32_t slot);
QMS_CLIENT_API std::uint32_t QMSCardDetectGet(std::uint32_t slot);

QMS_CLIENT_API std::int32_t QMSSetFnButtons(std::uint32_t state);
QMS_CLIENT_API std::uint32_t QMSGetFnButtons();
QMS_CLIENT_API std::int32_t QMSSetInputChangeButtons(std::uint32_t mode);
QMS_CLIENT_API std::uint32_t QMSGetInputChangeButtons();
QMS_CLIENT_API std::int32_t QMSSetKeyLock(std::uint32_t state);
QMS_CLIENT_API std::uint32_t QMSGetKeyLock();
QMS_CLIENT_API std::int32_t QMSSetKeyModeEnableBitState(std::uint32_t bits);
QMS_CLIENT_API std::uint32_t QMSGetKeyModeEnableBitState();
QMS_CLIENT_API std::int32_t QMSSetTriggerKeyInterruptState(std::uint32_t state);
QMS_CLIENT_API std::uint32_t QMSGetTriggerKeyInterruptState();

QMS_CLIENT_API std::int32_t QMSPlayBuzzer(std::uint32_t kind, std::uint32_t frequency, std::uint32_t time);
QMS_CLIENT_API std::int32_t QMSStopBuzzer();
QMS_CLIENT_API std::int32_t QMSSetBuzzerVolume(std::uint32_t kind, std::uint32_t volume);
QMS_CLIENT_API std::uint32_t QMSGetBuzzerVolume(std::uint32_t kind);
QMS_CLIENT_API std::int32_t QMSSetBuzzerMute(std::uint32_t kind, std::uint32_t mute);
QMS_CLIENT_API std::uint32_t QMSGetBuzzerMute(std::uint32_t kind);

QMS_CLIENT_API std::int32_t QMSSetCPUMode(std::uint32_t mode);
QMS_CLIENT_API std::int32_t QMSGetCPUMode(std::uint32_t* mode);
QMS_CLIENT_API std::int32_t QMSSet180Rotate(std::uint32_t on);
QMS_CLIENT_API std::uint32_t QMSGet180Rotate();
QMS_CLIENT_API std::int32_t QMSGetDeviceIDCode(char16_t* text);
QMS_CLIENT_API std::int32_t QMSGetUserIDCode(std::uint16_t* code);
QMS_CLIENT_API std::uint32_t QMSGetBackupLife();
QMS_CLIENT_API std::uint32_t QMSSetBackupLife(std::uint32_t mode);

}  // extern "C"
