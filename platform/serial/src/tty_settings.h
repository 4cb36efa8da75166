// The port's state record carried to termios, and the rates both know.
#pragma once
#include <termios.h>

#include "ce/serial.h"

namespace ce::serial {

// 9600 bit/s, 8 data bits, no parity, one stop bit, binary, DTR and RTS on.
DCB DefaultDcb();
// Puts the record's rate, character format and flow control into `tio` (raw
// mode otherwise). False for a rate, size, parity or stop-bit value that the
// tty cannot take.
bool ApplyDcb(const DCB& dcb, termios* tio);
// Bit/s of a termios speed, 0 when unknown.
DWORD RateOfSpeed(speed_t speed);

}  // namespace ce::serial
