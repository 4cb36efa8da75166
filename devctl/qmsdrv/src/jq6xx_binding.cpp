/*
 * Loads jq6xxapi.dll and fills a table of function pointers by export ordinal, all or nothing. The
 * pointers gather in a local table that is copied to the caller only when every ordinal resolved,
 * so a failed bind leaves the caller's table as it was.
 */
#include "jq6xx_binding.h"

namespace qmsdrv {

namespace {

// Fn is deduced from the slot, and the cast accepts any signature, so each ordinal must be paired
// with the member of the matching type.
template <class Fn>
bool Bind(ce::HMODULE lib, std::uint32_t ordinal, Fn* slot) {
  *slot = reinterpret_cast<Fn>(ce::GetProcAddressByOrdinal(lib, ordinal));
  return *slot != nullptr;
}

}  // namespace

ce::HMODULE BindJq6xxApi(Jq6xxApi* api) {
  ce::HMODULE lib = ce::LoadLibrary(u"jq6xxapi.dll");
  if (lib == nullptr) return nullptr;
  using namespace jq6xx;
  Jq6xxApi a;
  // The && chain stops at the first ordinal that does not resolve; later slots then keep their
  // null defaults.
  bool all = Bind(lib, kPlayBuzzer, &a.PlayBuzzer) && Bind(lib, kStopBuzzer, &a.StopBuzzer) &&
             Bind(lib, kSetUserLED, &a.SetUserLED) && Bind(lib, kStopUserLED, &a.StopUserLED) &&
             Bind(lib, kSetMuteBuzzer, &a.SetMuteBuzzer) && Bind(lib, kSetKeyMode, &a.SetKeyMode) &&
             Bind(lib, kSetKeyModeLockState, &a.SetKeyModeLockState) &&
             Bind(lib, kSetModeKeyEnableState, &a.SetModeKeyEnableState) && Bind(lib, kGetUserLED, &a.GetUserLED) &&
             Bind(lib, kGetMuteBuzzer, &a.GetMuteBuzzer) && Bind(lib, kGetKeyMode, &a.GetKeyMode) &&
             Bind(lib, kGetKeyModeLockState, &a.GetKeyModeLockState) &&
             Bind(lib, kGetModeKeyEnableState, &a.GetModeKeyEnableState) &&
             Bind(lib, kSetFnKeyEnableState, &a.SetFnKeyEnableState) &&
             Bind(lib, kGetFnKeyEnableState, &a.GetFnKeyEnableState) && Bind(lib, kPrepareLED, &a.PrepareLED) &&
             Bind(lib, kUpdateLED, &a.UpdateLED) && Bind(lib, kGetKeyModeEnableBitState, &a.GetKeyModeEnableBitState) &&
             Bind(lib, kSetKeyModeEnableBitState, &a.SetKeyModeEnableBitState) &&
             Bind(lib, kGetTriggerKeyInterruptState, &a.GetTriggerKeyInterruptState) &&
             Bind(lib, kSetTriggerKeyInterruptState, &a.SetTriggerKeyInterruptState);
  if (!all) {
    ce::FreeLibrary(lib);
    return nullptr;
  }
  *api = a;
  // The caller owns this load reference and must keep it while the pointers are in use, since they
  // point into the library.
  return lib;
}

}  // namespace qmsdrv
