// The serial ports COM1: to COM9:. CreateFile of "COMn:" opens the host tty
// that terminal.conf names under the key "comn" (a real serial port, or one
// end of a pseudo-terminal link made by SerialLink); ReadFile and WriteFile
// move the bytes under the port's time-outs; the calls below carry the
// port's settings to termios.
//
// Modem lines: on a tty that has them, the real ones. On a pseudo-terminal
// linked by SerialLink, carrier, DSR and CTS follow the other end's DTR and
// RTS as a null-modem cable wires them (terminal.conf "comn.lines" and
// "comn.side" name the link's line file and this end). On any other
// pseudo-terminal the port sees carrier, DSR and CTS on, as on a three-wire
// cable. Closing a port drops its DTR and RTS; the lines of a process that
// has died count as dropped.
#pragma once
#include <functional>

#include "ce/handle.h"
#include "ce/types.h"

namespace ce {

inline constexpr DWORD MAXDWORD = 0xFFFFFFFF;

// DCB: the port's state record (28 bytes). The flag word holds the bits below.
struct DCB {
  DWORD DCBlength;
  DWORD BaudRate;
  DWORD fFlags;
  WORD wReserved;
  WORD XonLim;
  WORD XoffLim;
  BYTE ByteSize;  // 5..8
  BYTE Parity;    // NOPARITY ...
  BYTE StopBits;  // ONESTOPBIT ...
  char XonChar;
  char XoffChar;
  char ErrorChar;
  char EofChar;
  char EvtChar;
  WORD wReserved1;
};
static_assert(sizeof(DCB) == 28);

inline constexpr DWORD DCB_BINARY = 0x0001;
inline constexpr DWORD DCB_PARITY = 0x0002;
inline constexpr DWORD DCB_OUTX_CTS_FLOW = 0x0004;
inline constexpr DWORD DCB_OUTX_DSR_FLOW = 0x0008;
inline constexpr DWORD DCB_DTR_CONTROL_MASK = 0x0030;  // DTR_CONTROL_* << 4
inline constexpr DWORD DCB_DSR_SENSITIVITY = 0x0040;
inline constexpr DWORD DCB_TX_CONTINUE_ON_XOFF = 0x0080;
inline constexpr DWORD DCB_OUTX = 0x0100;
inline constexpr DWORD DCB_INX = 0x0200;
inline constexpr DWORD DCB_ERROR_CHAR = 0x0400;
inline constexpr DWORD DCB_NULL = 0x0800;
inline constexpr DWORD DCB_RTS_CONTROL_MASK = 0x3000;  // RTS_CONTROL_* << 12
inline constexpr DWORD DCB_ABORT_ON_ERROR = 0x4000;
inline constexpr int DCB_DTR_CONTROL_SHIFT = 4;
inline constexpr int DCB_RTS_CONTROL_SHIFT = 12;

inline constexpr DWORD DTR_CONTROL_DISABLE = 0;
inline constexpr DWORD DTR_CONTROL_ENABLE = 1;
inline constexpr DWORD DTR_CONTROL_HANDSHAKE = 2;
inline constexpr DWORD RTS_CONTROL_DISABLE = 0;
inline constexpr DWORD RTS_CONTROL_ENABLE = 1;
inline constexpr DWORD RTS_CONTROL_HANDSHAKE = 2;
inline constexpr DWORD RTS_CONTROL_TOGGLE = 3;

inline constexpr BYTE NOPARITY = 0;
inline constexpr BYTE ODDPARITY = 1;
inline constexpr BYTE EVENPARITY = 2;
inline constexpr BYTE MARKPARITY = 3;
inline constexpr BYTE SPACEPARITY = 4;
inline constexpr BYTE ONESTOPBIT = 0;
inline constexpr BYTE ONE5STOPBITS = 1;
inline constexpr BYTE TWOSTOPBITS = 2;

// Time-outs in milliseconds. Reads: interval MAXDWORD with both totals 0
// returns at once with what has come; otherwise a read waits up to
// multiplier × bytes + constant (no limit when both are 0) and, with an
// interval other than 0, stops when that long passes between two bytes.
// Writes: up to multiplier × bytes + constant (no limit when both are 0).
struct COMMTIMEOUTS {
  DWORD ReadIntervalTimeout;
  DWORD ReadTotalTimeoutMultiplier;
  DWORD ReadTotalTimeoutConstant;
  DWORD WriteTotalTimeoutMultiplier;
  DWORD WriteTotalTimeoutConstant;
};

// GetCommModemStatus bits.
inline constexpr DWORD MS_CTS_ON = 0x0010;
inline constexpr DWORD MS_DSR_ON = 0x0020;
inline constexpr DWORD MS_RING_ON = 0x0040;
inline constexpr DWORD MS_RLSD_ON = 0x0080;

// ClearCommError error bits.
inline constexpr DWORD CE_RXOVER = 0x0001;
inline constexpr DWORD CE_OVERRUN = 0x0002;
inline constexpr DWORD CE_RXPARITY = 0x0004;
inline constexpr DWORD CE_FRAME = 0x0008;
inline constexpr DWORD CE_BREAK = 0x0010;

struct COMSTAT {
  DWORD fFlags;  // hold reasons: bit 0 CTS, bit 1 DSR, bit 2 RLSD
  DWORD cbInQue;
  DWORD cbOutQue;
};

// EscapeCommFunction.
inline constexpr DWORD SETXOFF = 1;
inline constexpr DWORD SETXON = 2;
inline constexpr DWORD SETRTS = 3;
inline constexpr DWORD CLRRTS = 4;
inline constexpr DWORD SETDTR = 5;
inline constexpr DWORD CLRDTR = 6;
inline constexpr DWORD SETBREAK = 8;
inline constexpr DWORD CLRBREAK = 9;

// PurgeComm.
inline constexpr DWORD PURGE_TXABORT = 0x0001;
inline constexpr DWORD PURGE_RXABORT = 0x0002;
inline constexpr DWORD PURGE_TXCLEAR = 0x0004;
inline constexpr DWORD PURGE_RXCLEAR = 0x0008;

// Each returns FALSE with the last error set: 6 for a handle that is not an
// open serial port, 87 for a value the port cannot take.
BOOL SetupComm(HANDLE port, DWORD input_queue, DWORD output_queue);
BOOL GetCommState(HANDLE port, DCB* dcb);
BOOL SetCommState(HANDLE port, const DCB* dcb);
BOOL GetCommTimeouts(HANDLE port, COMMTIMEOUTS* timeouts);
BOOL SetCommTimeouts(HANDLE port, const COMMTIMEOUTS* timeouts);
BOOL GetCommModemStatus(HANDLE port, DWORD* status);
BOOL ClearCommError(HANDLE port, DWORD* errors, COMSTAT* stat);
BOOL EscapeCommFunction(HANDLE port, DWORD function);
BOOL PurgeComm(HANDLE port, DWORD flags);

// Test hook: before each write a port asks the hook how many of the bytes it
// may take (a number below the request makes a short write, as a write
// time-out would). Null removes the hook.
void SetSerialWriteHookForTest(std::function<DWORD(DWORD requested)> hook);

}  // namespace ce
