// LinkTransport: the one way from the protocol engine to the link, so that
// the same engine runs over the serial port, IrDA and TCP. The engine calls
// it on the transfer thread; the main window calls Close when the terminal
// resumes from suspend, while a transfer may be running.
//
// Every operation that fails records the EndStatus through the binding that
// the engine gives the transport (Bind) and returns -1.
#pragma once
#include <cstddef>
#include <cstdint>

#include "kirp/end_status.h"
#include "kirp/transfer_flags.h"

namespace kirp {

inline constexpr int kLinkIrda = 1;
inline constexpr int kLinkSerial = 2;
inline constexpr int kLinkLan = 3;

inline constexpr int kRoleInitiate = 1;
inline constexpr int kRoleWait = 2;

// Time-outs that ArmTimeout starts.
inline constexpr int kTimeoutConnect = 0;
inline constexpr int kTimeoutReceive = 1;
inline constexpr int kTimeoutFrameBody = 2;
inline constexpr int kTimeoutDisconnect = 3;
inline constexpr int kTimeoutSend = 4;
inline constexpr std::uint32_t kFrameBodyTimeoutMs = 30000;

// The link records that the engine's LinkOpen keeps (16-bit words).
struct LinkRecord {
  std::int16_t role = kRoleWait;  // 1 initiate, 2 wait
  std::int16_t link_word = 12;
  std::int16_t connect_wait = 60;  // seconds; 0 waits without limit
  std::int16_t receive_wait = 30;
  std::int16_t disconnect_wait = 3;  // 0 does not wait
  std::int16_t display_mode = 0;
};
struct IrdaRecord {
  std::int16_t window = 32;
  std::int16_t send_size = 512;
  std::int16_t receive_size = 1024;
};
struct SerialRecord {
  std::int16_t rate = 96;  // hundreds of bit/s
  std::int16_t data_bits = 8;
  std::int16_t stop_bits = 1;
  std::int16_t parity = 0;
  std::int16_t connect_wait = 60;
  std::int16_t receive_wait = 30;
  std::int16_t disconnect_wait = 3;
};
struct LanRecord {
  std::int16_t send_size = 512;
  std::int16_t receive_size = 1024;
};
struct LinkSettings {
  int kind = kLinkIrda;
  LinkRecord link;
  IrdaRecord irda;
  SerialRecord serial;
  LanRecord lan;
};

class LinkTransport {
 public:
  virtual ~LinkTransport() = default;

  // Every transport says what each operation does on its link: none has a
  // default that would succeed without doing anything.
  virtual int Open() = 0;
  virtual int Connect(int role) = 0;
  virtual void Close() = 0;
  // 0 when every byte went out.
  virtual int Send(std::size_t length, const std::uint8_t* buffer) = 0;
  // 0 when exactly `length` bytes were delivered.
  virtual int Receive(std::uint8_t* buffer, std::size_t length) = 0;
  // Starts the time-out of the kind; returns its seconds where the link has them, else 0.
  virtual int ArmTimeout(int kind) = 0;
  // Not 0 when received bytes wait.
  virtual int InputPending() = 0;
  // Waits up to the disconnect wait for the peer to drop the link.
  virtual void WaitDisconnect() = 0;

  // What the transport shares with the engine and the transfer dialog: the
  // flags and timer 1, where failures are recorded, and the link records. The
  // engine binds its link before it opens it; all three outlive the binding.
  void Bind(TransferFlags* flags, EndStatus* status, const LinkSettings* settings) {
    flags_ = flags;
    status_ = status;
    settings_ = settings;
  }

 protected:
  TransferFlags& Flags() const { return *flags_; }
  const LinkSettings& Settings() const { return *settings_; }
  // Records `status` (not from the peer) and returns -1.
  int Fail(std::uint16_t status) {
    status_->Set(status);
    return -1;
  }
  // The flags as every wait polls them: Cancel (the stop flag, cleared when
  // taken) fails with 0xF800; TakeTimeoutOrStop first takes a time-out of
  // timer 1 (the flag cleared) as EsProtocol 8. Each returns 0 when neither
  // flag is set, else -1 with the status recorded.
  int TakeStop();
  int TakeTimeoutOrStop();

  // Timer 1 for a wait of kind 1 (the receive wait; a receive wait of 0 has
  // no limit) or 2 (the frame body, 30 seconds). A time-out flag left from an
  // earlier wait is void once a new time-out is armed.
  void StartTimerOfKind(int kind);
  void StopTimer() { flags_->StopTimer(); }

 private:
  TransferFlags* flags_ = nullptr;
  EndStatus* status_ = nullptr;
  const LinkSettings* settings_ = nullptr;
};

}  // namespace kirp
