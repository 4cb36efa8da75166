// QmsDrv's link to jq6xxapi: the exports it calls, bound by ordinal.
#pragma once
#include "ce/module.h"
#include "jq6xxapi.h"

namespace qmsdrv {

struct Jq6xxApi {
  jq6xx::PlayBuzzerFn PlayBuzzer = nullptr;
  jq6xx::NoArgFn StopBuzzer = nullptr;
  jq6xx::LedFn SetUserLED = nullptr;
  jq6xx::OneArgFn StopUserLED = nullptr;
  jq6xx::OneArgFn SetMuteBuzzer = nullptr;
  jq6xx::OneArgFn SetKeyMode = nullptr;
  jq6xx::OneArgFn SetKeyModeLockState = nullptr;
  jq6xx::OneArgFn SetModeKeyEnableState = nullptr;
  jq6xx::NoArgFn GetUserLED = nullptr;
  jq6xx::NoArgFn GetMuteBuzzer = nullptr;
  jq6xx::NoArgFn GetKeyMode = nullptr;
  jq6xx::NoArgFn GetKeyModeLockState = nullptr;
  jq6xx::NoArgFn GetModeKeyEnableState = nullptr;
  jq6xx::OneArgFn SetFnKeyEnableState = nullptr;
  jq6xx::NoArgFn GetFnKeyEnableState = nullptr;
  jq6xx::LedFn PrepareLED = nullptr;
  jq6xx::OneArgFn UpdateLED = nullptr;
  jq6xx::NoArgFn GetKeyModeEnableBitState = nullptr;
  jq6xx::OneArgFn SetKeyModeEnableBitState = nullptr;
  jq6xx::NoArgFn GetTriggerKeyInterruptState = nullptr;
  jq6xx::OneArgFn SetTriggerKeyInterruptState = nullptr;
};

// Loads jq6xxapi (its attach opens BUZ1: and LED1:) and binds every export;
// null when the library does not load or an ordinal is missing.
ce::HMODULE BindJq6xxApi(Jq6xxApi* api);

}  // namespace qmsdrv
