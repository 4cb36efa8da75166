// A serial port: the object behind a "COMn:" handle.
#pragma once
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "ce/io_object.h"
#include "ce/serial.h"
#include "link_lines.h"

namespace ce::serial {

// Owns the descriptor and the link lines from construction to destruction. Closing the handle only
// marks the port closed and drops its lines, so calls still running on it can finish.
class SerialPort : public IoObject {
 public:
  // The device provider of "COM": opens the tty that terminal.conf names.
  static std::shared_ptr<IoObject> Open(std::u16string_view name, DWORD access, DWORD share);
  ~SerialPort() override;

  const char* Kind() const override { return "serial port"; }
  void OnHandleClosed() override;
  BOOL Read(void* buffer, DWORD size, DWORD* read) override;
  BOOL Write(const void* buffer, DWORD size, DWORD* written) override;

  BOOL Setup(DWORD input_queue, DWORD output_queue);
  BOOL GetState(DCB* dcb);
  BOOL SetState(const DCB* dcb);
  BOOL GetTimeouts(COMMTIMEOUTS* timeouts);
  BOOL SetTimeouts(const COMMTIMEOUTS* timeouts);
  BOOL ModemStatus(DWORD* status);
  BOOL ClearError(DWORD* errors, COMSTAT* stat);
  BOOL Escape(DWORD function);
  BOOL Purge(DWORD flags);

 private:
  // Takes over `fd`; the destructor closes it.
  SerialPort(int fd, std::unique_ptr<LinkLines> lines, int side, bool real_lines);
  // Takes no lock, so it may be called with or without lock_ held.
  DWORD CurrentModemStatus();
  void DriveLines(std::uint32_t lines);  // DTR and RTS of this end
  std::uint32_t LinesOfState(const DCB& dcb) const;
  void DropLines();

  const int fd_;
  // Null when the port has no lines file; real_lines_ is set only in that case.
  const std::unique_ptr<LinkLines> lines_;
  const int side_;
  const bool real_lines_;
  // Atomic because the transfer loops test it without lock_.
  std::atomic<bool> closed_{false};

  // Guards the members below it.
  std::mutex lock_;
  DCB dcb_{};
  COMMTIMEOUTS timeouts_{};
  DWORD input_queue_ = 4096;
  DWORD output_queue_ = 4096;
  std::uint32_t own_lines_ = 0;
};

}  // namespace ce::serial
