// The drivers a new terminal runs: their HKLM\Drivers\BuiltIn entries (the
// keyboard driver KBD1:, the buzzer BUZ1:, the user LEDs LED1:, the system
// library driver QMS1:) with the buzzer's default tones, and the card-slot
// key that the system library driver writes at its start. A driver that
// another part of the set brings is one more entry and its library.
#pragma once

namespace ce {

// Adds whatever of these entries the current terminal's registry lacks; values
// already there are kept. False when the registry cannot be written.
bool AddDefaultDriverEntries();

}  // namespace ce
