/*
 * Translates a DCB into termios settings and supplies the record a port starts with. ApplyDcb
 * checks the values, resets the settings to raw mode and then adds the speed, character format and
 * flow control. It leaves the caller's termios untouched on refusal and makes no call on the tty
 * itself.
 */
#include "tty_settings.h"

namespace ce::serial {

namespace {

struct RateSpeed {
  DWORD rate;
  speed_t speed;
};

// Serves both directions, so a rate added here is accepted by ApplyDcb and known to RateOfSpeed.
constexpr RateSpeed kRates[] = {
    {110, B110},       {300, B300},       {600, B600},       {1200, B1200},     {2400, B2400},
    {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},
    {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
};

bool SpeedOfRate(DWORD rate, speed_t* speed) {
  for (const auto& r : kRates) {
    if (r.rate == rate) {
      *speed = r.speed;
      return true;
    }
  }
  return false;
}

}  // namespace

DCB DefaultDcb() {
  DCB dcb{};
  dcb.DCBlength = sizeof(DCB);
  dcb.BaudRate = 9600;
  dcb.fFlags = DCB_BINARY | (DTR_CONTROL_ENABLE << DCB_DTR_CONTROL_SHIFT) | (RTS_CONTROL_ENABLE << DCB_RTS_CONTROL_SHIFT);
  dcb.XonLim = 2048;
  dcb.XoffLim = 512;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  dcb.XonChar = 0x11;
  dcb.XoffChar = 0x13;
  return dcb;
}

bool ApplyDcb(const DCB& dcb, termios* tio) {
  speed_t speed{};
  if (!SpeedOfRate(dcb.BaudRate, &speed) || dcb.ByteSize < 5 || dcb.ByteSize > 8 || dcb.Parity > SPACEPARITY ||
      dcb.StopBits > TWOSTOPBITS) {
    return false;
  }
  ::cfmakeraw(tio);
  ::cfsetispeed(tio, speed);
  ::cfsetospeed(tio, speed);
  // CLOCAL makes the tty ignore carrier, so a dropped line does not hang it up.
  tio->c_cflag |= CLOCAL | CREAD;
  tio->c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  // Indexed by size minus 5: 7 data bits take entry 2, CS7. The check above keeps the index within
  // 0 to 3.
  constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
  tio->c_cflag |= kSizes[dcb.ByteSize - 5];
  switch (dcb.Parity) {
    case ODDPARITY: tio->c_cflag |= PARENB | PARODD; break;
    case EVENPARITY: tio->c_cflag |= PARENB; break;
    // CMSPAR makes the parity bit constant, and PARODD then selects mark over space.
    case MARKPARITY: tio->c_cflag |= PARENB | PARODD | CMSPAR; break;
    case SPACEPARITY: tio->c_cflag |= PARENB | CMSPAR; break;
    default: break;
  }
  // One and a half stop bits are also set as two.
  if (dcb.StopBits != ONESTOPBIT) tio->c_cflag |= CSTOPB;
  if (dcb.fFlags & DCB_OUTX_CTS_FLOW) tio->c_cflag |= CRTSCTS;
  if (dcb.fFlags & DCB_PARITY) tio->c_iflag |= INPCK;
  if (dcb.fFlags & DCB_OUTX) tio->c_iflag |= IXON;
  if (dcb.fFlags & DCB_INX) tio->c_iflag |= IXOFF;
  tio->c_cc[VSTART] = static_cast<cc_t>(dcb.XonChar);
  tio->c_cc[VSTOP] = static_cast<cc_t>(dcb.XoffChar);
  // With both at 0 a host read returns at once, leaving all waiting to SerialPort::Read.
  tio->c_cc[VMIN] = 0;
  tio->c_cc[VTIME] = 0;
  return true;
}

DWORD RateOfSpeed(speed_t speed) {
  for (const auto& r : kRates) {
    if (r.speed == speed) return r.rate;
  }
  return 0;
}

}  // namespace ce::serial
