// The stand-ins of the terminal's outside drivers (the buzzer BUZ1:, the user
// LEDs LED1:, the keyboard driver KBD1: that owns KbdmouseInfo). Besides the
// codes their callers send, each answers these, for people looking at the
// terminal (termsim devices) and for tests:
#pragma once
#include "ce/types.h"

namespace ce {

// Out: the device's state as text (UTF-8 lines "what: state"). FALSE with
// ERROR_INSUFFICIENT_BUFFER and the needed size in `returned` when the output
// buffer is too small.
inline constexpr DWORD STANDIN_CODE_DESCRIBE = 0x80007F00;
// Out: the requests the device was sent, one line each, oldest first (the
// last 1000).
inline constexpr DWORD STANDIN_CODE_REQUESTS = 0x80007F04;
// Forgets the recorded requests.
inline constexpr DWORD STANDIN_CODE_CLEAR_REQUESTS = 0x80007F08;
// Out: u32, the opens of the device not yet closed.
inline constexpr DWORD STANDIN_CODE_OPENS = 0x80007F0C;

// The keyboard driver's answer to key-mode and enable-bits requests.
// In: u32 behaviour, u32 mode (for KBD_ANSWER_AS).
inline constexpr DWORD KBD_CODE_SCRIPT = 0x80007F10;
inline constexpr DWORD KBD_ANSWER = 0;     // take the request and answer
inline constexpr DWORD KBD_ANSWER_AS = 1;  // answer that `mode` is now in force
inline constexpr DWORD KBD_NEVER = 2;      // take the request and never answer
// Answers the last request left unanswered, now (as KBD_ANSWER would).
inline constexpr DWORD KBD_CODE_ANSWER_PENDING = 0x80007F14;
// In: u32 key mode: the operator pressed the mode key until this mode showed.
inline constexpr DWORD KBD_CODE_PRESS_MODE_KEY = 0x80007F18;

}  // namespace ce
