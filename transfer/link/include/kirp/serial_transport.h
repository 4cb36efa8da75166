// The serial link on "COM1:". Both roles wait for the carrier; the port runs
// at the serial record's rate, 8 data bits, no parity, one stop bit, with CTS
// output flow control. Reads return at once with what the port holds; the
// loops pause between polls and watch the carrier and the two flags.
#pragma once
#include <atomic>
#include <cstdint>

#include "ce/handle.h"
#include "ce/serial.h"
#include "kirp/link_transport.h"

namespace kirp {

inline constexpr std::uint32_t kSerialInputQueue = 131072;
inline constexpr std::uint32_t kSerialOutputQueue = 5120;
inline constexpr std::size_t kSerialWriteChunk = 4000;
inline constexpr std::uint32_t kSerialWriteTimeoutMs = 5000;
inline constexpr std::uint16_t kSerialShortWrites = 6;  // short writes that end a send
inline constexpr std::uint32_t kSerialReceivePauseMs = 50;
inline constexpr std::uint32_t kSerialLinePauseMs = 1000;
// The pauses above end early once what they wait for has come: the port is
// looked at again after each slice of this many milliseconds.
inline constexpr std::uint32_t kSerialPauseSliceMs = 2;

class SerialTransport : public LinkTransport {
 public:
  ~SerialTransport() override;

  int Open() override;
  int Connect(int role) override;
  // Drops RTS and DTR and closes the port; safe from another thread while a
  // transfer runs (its next operation then fails with the link lost).
  void Close() override;
  int Send(std::size_t length, const std::uint8_t* buffer) override;
  int Receive(std::uint8_t* buffer, std::size_t length) override;
  int ArmTimeout(int kind) override;
  int InputPending() override;
  void WaitDisconnect() override;

 private:
  // The modem status bits; false when the port cannot say.
  bool ModemStatus(ce::HANDLE port, ce::DWORD* status) const;
  // Counts the retry count down once a second until `done` says so, the
  // count runs out (with a wait other than 0) or the stop flag is set.
  enum class WaitEnd { kDone, kCountOut, kStopped };
  template <class Done>
  WaitEnd CountDown(int wait_seconds, Done done);
  // Sleeps `ms` milliseconds, or less once `done` says so or the stop flag
  // is set.
  template <class Done>
  void Pause(std::uint32_t ms, Done done);

  std::atomic<ce::HANDLE> port_{nullptr};
  std::uint16_t retry_count_ = 0;
  ce::COMMTIMEOUTS timeouts_{};
};

}  // namespace kirp
