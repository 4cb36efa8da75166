/*
 * Drives the serial port by polling: Open configures it and then publishes the handle in port_,
 * which the loops copy once at their start. ArmTimeout loads retry_count_, which counts seconds
 * for Connect and WaitDisconnect but short writes for Send. Receive relies on timer 1 instead,
 * armed by a separate ArmTimeout call before it. A lost carrier fails Send and Receive, whereas
 * WaitDisconnect waits for exactly that.
 */
#include "kirp/serial_transport.h"

#include <algorithm>

#include "ce/clock.h"
#include "ce/file.h"

namespace kirp {

SerialTransport::~SerialTransport() { Close(); }

bool SerialTransport::ModemStatus(ce::HANDLE port, ce::DWORD* status) const {
  *status = 0;
  return port != nullptr && ce::GetCommModemStatus(port, status) != 0;
}

int SerialTransport::Open() {
  Close();
  ce::HANDLE port = ce::CreateFile(u"COM1:", ce::GENERIC_READ | ce::GENERIC_WRITE, 0, ce::OPEN_EXISTING, 0);
  if (!ce::IsValidHandle(port)) return Fail(kStatusLinkCannotOpen);
  ce::SetupComm(port, kSerialInputQueue, kSerialOutputQueue);
  ce::DCB dcb{};
  ce::GetCommState(port, &dcb);
  dcb.DCBlength = sizeof(ce::DCB);
  dcb.BaudRate = static_cast<ce::DWORD>(Settings().serial.rate) * 100u;
  dcb.ByteSize = 8;
  dcb.Parity = ce::NOPARITY;
  dcb.StopBits = ce::ONESTOPBIT;
  // Binary, parity check, CTS output flow control, DTR on, RTS handshake, abort on error.
  dcb.fFlags = (dcb.fFlags & 0xFFFF8000u) | 0x6017u;
  // A rate the port refuses would leave it at another rate: the link cannot be opened.
  if (!ce::SetCommState(port, &dcb)) {
    ce::CloseHandle(port);
    return Fail(kStatusLinkCannotOpen);
  }
  Flags().ClearStopFlag();
  ce::GetCommTimeouts(port, &timeouts_);
  // MAXDWORD with both totals 0 makes ReadFile return at once; a blocking read would keep Receive
  // from polling the carrier and the flags.
  timeouts_.ReadIntervalTimeout = ce::MAXDWORD;
  timeouts_.ReadTotalTimeoutMultiplier = 0;
  timeouts_.ReadTotalTimeoutConstant = 0;
  ce::SetCommTimeouts(port, &timeouts_);
  port_ = port;
  return 0;
}

template <class Done>
void SerialTransport::Pause(std::uint32_t ms, Done done) {
  Flags().Waiting();
  // Tested before each slice: a 50 ms pause that nothing ends takes 25 slices, and one whose
  // condition already holds does not sleep.
  while (ms > 0 && !Flags().StopFlag() && !done()) {
    const std::uint32_t slice = std::min(ms, kSerialPauseSliceMs);
    ce::Sleep(slice);
    ms -= slice;
  }
}

template <class Done>
SerialTransport::WaitEnd SerialTransport::CountDown(int wait_seconds, Done done) {
  // With a count of 3 it pauses at 2 and at 1, then reaches 0 and returns kCountOut without asking
  // done again. A negative wait, stored by ArmTimeout as 0, counts out at once.
  for (;;) {
    if (retry_count_ > 0) {
      --retry_count_;
      if (retry_count_ != 0) Pause(kSerialLinePauseMs, done);
    } else if (wait_seconds == 0) {
      Pause(kSerialLinePauseMs, done);  // no limit: the count stays where it is
    }
    if (retry_count_ == 0 && wait_seconds != 0) return WaitEnd::kCountOut;
    if (Flags().StopFlag()) return WaitEnd::kStopped;
    if (done()) return WaitEnd::kDone;
  }
}

int SerialTransport::Connect(int) {
  ArmTimeout(kTimeoutConnect);
  const ce::HANDLE port = port_;
  auto carrier = [&] {
    ce::DWORD status = 0;
    return ModemStatus(port, &status) && (status & ce::MS_RLSD_ON) != 0;
  };
  // Asked before the count, because with a wait of 1 CountDown reaches 0 and ends without calling
  // carrier.
  if (carrier()) return 0;
  switch (CountDown(Settings().link.connect_wait, carrier)) {
    case WaitEnd::kDone:
      return 0;
    case WaitEnd::kStopped:
      return TakeStop();
    case WaitEnd::kCountOut:
      break;
  }
  return Fail(kStatusConnectTimeOut);
}

void SerialTransport::Close() {
  // The exchange gives the handle to one caller, so two threads closing together cannot both close
  // it.
  const ce::HANDLE port = port_.exchange(nullptr);
  if (port == nullptr) return;
  ce::EscapeCommFunction(port, ce::CLRRTS);
  ce::EscapeCommFunction(port, ce::CLRDTR);
  ce::CloseHandle(port);
}

int SerialTransport::Send(std::size_t length, const std::uint8_t* buffer) {
  if (TakeStop() != 0) return -1;
  ArmTimeout(kTimeoutSend);
  const ce::HANDLE port = port_;
  std::size_t sent = 0;
  while (sent < length) {
    if (TakeStop() != 0) return -1;
    ce::DWORD status = 0;
    if (!ModemStatus(port, &status) || (status & ce::MS_RLSD_ON) == 0) return Fail(kStatusLinkLost);
    if ((status & ce::MS_CTS_ON) == 0) {
      // Holding off costs no retry; the loop goes on until CTS returns, Cancel is set or the
      // carrier drops.
      ce::Sleep(kSerialReceivePauseMs);  // the peer holds us off: look again shortly
      continue;
    }
    const auto chunk = static_cast<ce::DWORD>(std::min(length - sent, kSerialWriteChunk));
    ce::DWORD written = 0;
    if (!ce::WriteFile(port, buffer + sent, chunk, &written)) written = 0;
    sent += written;
    // Short writes add up over the whole send, in a row or not: six that each stall for the
    // 5-second write time-out end it after about 30 seconds.
    if (written < chunk && --retry_count_ == 0) return Fail(kStatusTimeOut);
  }
  return 0;
}

int SerialTransport::Receive(std::uint8_t* buffer, std::size_t length) {
  int result = TakeStop();
  const ce::HANDLE port = port_;
  std::size_t got = 0;
  while (result == 0) {
    // What has come is taken before the carrier is asked, so that a peer's
    // last frame before it hangs up is still read.
    ce::DWORD read = 0;
    if (port != nullptr && ce::ReadFile(port, buffer + got, static_cast<ce::DWORD>(length - got), &read)) got += read;
    if (got == length) break;
    ce::DWORD status = 0;
    if (!ModemStatus(port, &status) || (status & ce::MS_RLSD_ON) == 0) {
      result = Fail(kStatusLinkLost);
    } else if ((result = TakeTimeoutOrStop()) == 0) {
      // A time-out seen here only ends the pause; the next round reads first, so bytes that
      // complete the buffer win over it.
      Pause(kSerialReceivePauseMs, [&] { return Flags().TimeoutFlag() || InputPending() != 0; });
    }
  }
  StopTimer();
  return result;
}

int SerialTransport::ArmTimeout(int kind) {
  const ce::HANDLE port = port_;
  // Starts from the port's current values, so that writing them back keeps the read settings made
  // in Open.
  if (port != nullptr) ce::GetCommTimeouts(port, &timeouts_);
  switch (kind) {
    case kTimeoutConnect:
      retry_count_ = static_cast<std::uint16_t>(std::max<int>(Settings().link.connect_wait, 0));
      break;
    case kTimeoutReceive:
    case kTimeoutFrameBody:
      StartTimerOfKind(kind);
      break;
    case kTimeoutDisconnect:
      retry_count_ = static_cast<std::uint16_t>(std::max<int>(Settings().link.disconnect_wait, 0));
      break;
    case kTimeoutSend:
      timeouts_.WriteTotalTimeoutConstant = kSerialWriteTimeoutMs;
      timeouts_.WriteTotalTimeoutMultiplier = 0;
      retry_count_ = kSerialShortWrites;
      break;
    default:
      break;
  }
  if (port != nullptr) ce::SetCommTimeouts(port, &timeouts_);
  return 0;
}

int SerialTransport::InputPending() {
  ce::COMSTAT stat{};
  ce::DWORD errors = 0;
  const ce::HANDLE port = port_;
  // ClearCommError also lifts the block that abort-on-error puts on reads and writes after a line
  // error.
  if (port == nullptr || !ce::ClearCommError(port, &errors, &stat)) return 0;
  return stat.cbInQue != 0 ? 1 : 0;
}

void SerialTransport::WaitDisconnect() {
  Flags().ClearStopFlag();
  ArmTimeout(kTimeoutDisconnect);
  const int wait = Settings().link.disconnect_wait;
  // Must return before CountDown, which takes a wait of 0 as no limit.
  if (wait <= 0) return;
  const ce::HANDLE port = port_;
  auto dropped = [&] {
    ce::DWORD status = 0;
    return !ModemStatus(port, &status) || (status & ce::MS_RLSD_ON) == 0;
  };
  if (dropped()) return;
  CountDown(wait, dropped);
}

}  // namespace kirp
