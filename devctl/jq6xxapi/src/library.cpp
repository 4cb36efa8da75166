// The library's export table and entry point.
#include "ce/module.h"
#include "exports.h"
#include "library_state.h"

namespace {

// A 0 at process attach makes the load fail, so callers never get a library without its devices.
// Other reasons need no work.
ce::BOOL Jq6xxEntry(ce::DWORD reason) {
  switch (reason) {
    case ce::DLL_PROCESS_ATTACH: return jq6xx::Attach() ? 1 : 0;
    case ce::DLL_PROCESS_DETACH: jq6xx::Detach(); return 1;
    default: return 1;
  }
}

}  // namespace

// One name yields the export's text, ordinal and address: SetKeyMode gives "SetKeyMode",
// kSetKeyMode (17) and jq6xx::SetKeyMode. A function without a matching Ordinal entry does not
// compile.
#define JQ_EXPORT(fn) {#fn, jq6xx::k##fn, reinterpret_cast<void*>(&jq6xx::fn)}

CE_MODULE_EXPORTS(JQ_EXPORT(PlayBuzzer), JQ_EXPORT(StopBuzzer), JQ_EXPORT(SetUserLED), JQ_EXPORT(StopUserLED),
                  JQ_EXPORT(SetMuteBuzzer), JQ_EXPORT(SetKeyMode), JQ_EXPORT(SetKeyModeLockState),
                  JQ_EXPORT(SetModeKeyEnableState), JQ_EXPORT(GetUserLED), JQ_EXPORT(GetMuteBuzzer),
                  JQ_EXPORT(GetKeyMode), JQ_EXPORT(GetKeyModeLockState), JQ_EXPORT(GetModeKeyEnableState),
                  JQ_EXPORT(SetFnKeyEnableState), JQ_EXPORT(GetFnKeyEnableState), JQ_EXPORT(PrepareLED),
                  JQ_EXPORT(UpdateLED), JQ_EXPORT(GetKeyModeEnableBitState), JQ_EXPORT(SetKeyModeEnableBitState),
                  JQ_EXPORT(GetTriggerKeyInterruptState), JQ_EXPORT(SetTriggerKeyInterruptState))
CE_MODULE_ENTRY(Jq6xxEntry)
