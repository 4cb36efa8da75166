// jq6xxapi's exported functions (bound by ordinal, see jq6xxapi.h).
#pragma once
#include "jq6xxapi.h"

namespace jq6xx {

// frequency and time matter only for kBuzzerPlay with kind 5, where a 0 in either is refused.
Int PlayBuzzer(Word command, Word frequency, Word time);
Int StopBuzzer();
Int SetUserLED(Word led, Word total, Word on, Word off);
Int StopUserLED(Word led);
Int SetMuteBuzzer(Word mute);
// Blocks for the handshake; 1 needs an answer in time and a request word that still equals mode.
Int SetKeyMode(Word mode);
Int SetKeyModeLockState(Word state);
Int SetModeKeyEnableState(Word state);
Int GetUserLED();
Int GetMuteBuzzer();
Int GetKeyMode();
Int GetKeyModeLockState();
Int GetModeKeyEnableState();
Int SetFnKeyEnableState(Word state);
Int GetFnKeyEnableState();
Int PrepareLED(Word led, Word total, Word on, Word off);
Int UpdateLED(Word led);
Int GetKeyModeEnableBitState();
Int SetKeyModeEnableBitState(Word bits);
Int GetTriggerKeyInterruptState();
Int SetTriggerKeyInterruptState(Word state);

}  // namespace jq6xx
