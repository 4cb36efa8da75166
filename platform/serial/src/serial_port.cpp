/*
 * Presents a host tty as a "COMn:" device. A provider registered at static initialisation opens
 * the tty, and the free functions at the end turn a handle into its port and forward the call. The
 * tty is non-blocking, so Read and Write do their own waiting: they try, check the closed flag and
 * the time-outs, sleep for a short slice and try again. Modem lines come from a link's shared
 * lines, from the tty's own lines or, when neither exists, from a fixed answer. The state record,
 * the time-outs and the lines this end drives are guarded by one mutex per port, which is not held
 * while a transfer waits.
 */
#include "serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <thread>

#include "ce/last_error.h"
#include "ce/terminal.h"
#include "tty_settings.h"

namespace ce::serial {

namespace {

using Clock = std::chrono::steady_clock;
// Longest a blocked read or write sleeps before it looks again at the lines
// and at whether the port was closed.
constexpr auto kSlice = std::chrono::milliseconds(10);

// Held while the hook runs, so a hook must not replace itself: the mutex is not recursive.
std::mutex g_hook_lock;
std::function<DWORD(DWORD)> g_write_hook;

// The hook can only shorten a write: for 10 requested bytes, an answer of 5 gives 5 and an answer
// of 20 still gives 10.
DWORD AllowedByHook(DWORD requested) {
  std::lock_guard g(g_hook_lock);
  return g_write_hook ? std::min(requested, g_write_hook(requested)) : requested;
}

// No value means no time limit, which is what two zero settings ask for. Otherwise multiplier 2,
// constant 50 and size 100 give 2 * 100 + 50 = 250 ms from now. The product is taken in 64 bits
// because it can exceed a DWORD.
std::optional<Clock::time_point> Deadline(DWORD multiplier, DWORD constant, DWORD size) {
  if (multiplier == 0 && constant == 0) return std::nullopt;
  const auto ms = static_cast<std::uint64_t>(multiplier) * size + constant;
  return Clock::now() + std::chrono::milliseconds(ms);
}

// Waits for `events` on the port for at most `max`.
void WaitFor(int fd, short events, Clock::duration max) {
  // The cast rounds down, so 0.4 ms left becomes 0; the lower bound of 1 in the poll call keeps
  // the caller's loop from spinning through its last millisecond.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::min<Clock::duration>(max, kSlice));
  pollfd p{fd, events, 0};
  int rc = ::poll(&p, 1, static_cast<int>(std::max<std::chrono::milliseconds::rep>(ms.count(), 1)));
  // A pseudo-terminal whose other side is gone reports a hang-up at once: sleep instead.
  if (rc > 0 && (p.revents & (POLLHUP | POLLERR)) != 0) std::this_thread::sleep_for(kSlice);
}

}  // namespace

std::shared_ptr<IoObject> SerialPort::Open(std::u16string_view name, DWORD, DWORD) {
  // "COMn:": the port key is "comn".
  if (name.size() < 5 || !Terminal::HasCurrent()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  // Only the character after "COM" selects the port: "COM1:" gives the key "com1".
  const std::string key = std::string("com") + static_cast<char>(name[3]);
  const TerminalConf conf = Terminal::Current().Conf();
  const auto tty = conf.Get(key);
  if (!tty || tty->empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  // O_NONBLOCK is what lets Read and Write keep their own deadlines. O_NOCTTY stops the tty from
  // becoming the process's controlling terminal, and O_CLOEXEC keeps the descriptor, and the lock
  // taken on it below, out of programs started later.
  const int fd = ::open(tty->c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    SetLastError(ErrorFromErrno(errno));
    return nullptr;
  }
  // One opener at a time, across processes.
  if (!::isatty(fd) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Either half of the condition can have failed, so isatty is asked again: a tty here means
    // that somebody else holds the lock.
    SetLastError(::isatty(fd) ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND);
    ::close(fd);
    return nullptr;
  }
  // A "<key>.lines" entry means that the modem lines are carried by a file shared with the other
  // end, and ".side" tells which end this is. A side value other than 1 counts as 0.
  std::unique_ptr<LinkLines> lines;
  int side = 0;
  if (auto file = conf.Get(key + ".lines"); file && !file->empty()) {
    lines = LinkLines::Open(*file);
    side = conf.GetInt(key + ".side", 0) == 1 ? 1 : 0;
    if (!lines) {
      SetLastError(ERROR_GEN_FAILURE);
      ::close(fd);
      return nullptr;
    }
  }
  int modem = 0;
  // A tty without modem lines fails this query, and the port then neither drives nor reads lines
  // through ioctl.
  const bool real_lines = !lines && ::ioctl(fd, TIOCMGET, &modem) == 0;
  // From here the port owns the descriptor, so the failure return below needs no close: the
  // destructor does it. The constructor is private, which rules out make_shared.
  std::shared_ptr<SerialPort> port(new SerialPort(fd, std::move(lines), side, real_lines));
  // A port starts with what it last received gone, at 9600 8N1 with DTR and RTS on.
  ::tcflush(fd, TCIOFLUSH);
  DCB dcb = DefaultDcb();
  // Besides the line format, this raises DTR and RTS, which the other end of a link sees as the
  // port coming up.
  if (!port->SetState(&dcb)) return nullptr;
  return port;
}

// Attaches with both lines low; the first SetState raises them once the tty is configured.
SerialPort::SerialPort(int fd, std::unique_ptr<LinkLines> lines, int side, bool real_lines)
    : fd_(fd), lines_(std::move(lines)), side_(side), real_lines_(real_lines) {
  if (lines_) lines_->Attach(side_, 0);
}

// The lines are dropped before the detach and the close because DriveLines still needs both the
// link and the descriptor.
SerialPort::~SerialPort() {
  DropLines();
  if (lines_) lines_->Detach(side_);
  ::close(fd_);
}

// The flag makes a Read or Write in progress give up at its next turn, normally within about one
// slice. The descriptor stays open until the destructor, so such a call does not end up using a
// reused descriptor number.
void SerialPort::OnHandleClosed() {
  closed_ = true;
  DropLines();
}

void SerialPort::DropLines() {
  std::lock_guard g(lock_);
  DriveLines(0);
}

// The caller holds lock_. `lines` is the complete wanted set, not a change to it: a line that is
// missing from it is switched off.
void SerialPort::DriveLines(std::uint32_t lines) {
  own_lines_ = lines;
  if (lines_) {
    lines_->SetLines(side_, lines);
  } else if (real_lines_) {
    // Set and clear are separate requests that touch only the named bits. With just kLineDtr
    // wanted, DTR goes into `set` and RTS into `clear`.
    int set = 0;
    int clear = 0;
    ((lines & kLineDtr) ? set : clear) |= TIOCM_DTR;
    ((lines & kLineRts) ? set : clear) |= TIOCM_RTS;
    if (set) ::ioctl(fd_, TIOCMBIS, &set);
    if (clear) ::ioctl(fd_, TIOCMBIC, &clear);
  }
}

// Every control mode other than "disable" counts as line on, so the handshake modes raise the line
// as well.
std::uint32_t SerialPort::LinesOfState(const DCB& dcb) const {
  std::uint32_t lines = 0;
  if (((dcb.fFlags & DCB_DTR_CONTROL_MASK) >> DCB_DTR_CONTROL_SHIFT) != DTR_CONTROL_DISABLE) lines |= kLineDtr;
  if (((dcb.fFlags & DCB_RTS_CONTROL_MASK) >> DCB_RTS_CONTROL_SHIFT) != RTS_CONTROL_DISABLE) lines |= kLineRts;
  return lines;
}

DWORD SerialPort::CurrentModemStatus() {
  if (lines_) return lines_->StatusSeenBy(side_);
  if (real_lines_) {
    int modem = 0;
    // A failed query reads as all lines off, which also holds back a write under CTS flow control.
    if (::ioctl(fd_, TIOCMGET, &modem) != 0) return 0;
    DWORD status = 0;
    if (modem & TIOCM_CAR) status |= MS_RLSD_ON;
    if (modem & TIOCM_DSR) status |= MS_DSR_ON;
    if (modem & TIOCM_CTS) status |= MS_CTS_ON;
    if (modem & TIOCM_RNG) status |= MS_RING_ON;
    return status;
  }
  // With no line information the other end is taken as present and ready; otherwise CTS flow
  // control would hold every write.
  return MS_RLSD_ON | MS_DSR_ON | MS_CTS_ON;
}

// Running out of time is a success with a short count; only a closed port returns 0. A host read
// that yields nothing or fails counts as "no data yet", so without time-outs the call waits until
// the buffer is full or the port is closed.
BOOL SerialPort::Read(void* buffer, DWORD size, DWORD* read) {
  COMMTIMEOUTS t;
  {
    // The copy fixes the time-outs for this call and frees the lock, so other calls are not held
    // up while the read waits.
    std::lock_guard g(lock_);
    t = timeouts_;
  }
  DWORD got = 0;
  if (read) *read = 0;
  // This mode drains what is there and never waits: with 5 bytes queued and a size of 64, the
  // first pass takes 5, the second finds nothing and the call returns 5.
  const bool at_once = t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == 0 &&
                       t.ReadTotalTimeoutConstant == 0;
  // Here the multiplier MAXDWORD is a marker, not a factor, so the deadline is built from the
  // constant alone.
  const bool first_byte_ends = t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == MAXDWORD;
  const auto total = first_byte_ends ? Deadline(0, t.ReadTotalTimeoutConstant, 0)
                                     : Deadline(t.ReadTotalTimeoutMultiplier, t.ReadTotalTimeoutConstant, size);
  const bool interval = t.ReadIntervalTimeout != 0 && t.ReadIntervalTimeout != MAXDWORD;
  auto last_byte = Clock::now();
  auto* out = static_cast<std::uint8_t*>(buffer);
  while (got < size) {
    if (closed_) {
      SetLastError(ERROR_INVALID_HANDLE);
      if (read) *read = got;
      return 0;
    }
    const ssize_t r = ::read(fd_, out + got, size - got);
    if (r > 0) {
      got += static_cast<DWORD>(r);
      last_byte = Clock::now();
      if (got == size || first_byte_ends) break;
      continue;
    }
    if (at_once) break;
    // The earlier limit wins. With a total of 100 ms, an interval of 20 ms and the last byte at 50
    // ms, the read ends at 70 ms. The interval counts only once a byte has come, so it cannot end
    // a read that is still empty.
    auto until = Clock::time_point::max();
    if (total) until = *total;
    if (interval && got > 0) until = std::min(until, last_byte + std::chrono::milliseconds(t.ReadIntervalTimeout));
    const auto now = Clock::now();
    if (now >= until) break;
    WaitFor(fd_, POLLIN, until - now);
  }
  if (read) *read = got;
  return 1;
}

// As with Read, a write that runs out of time succeeds with a short count. Bytes count as written
// once the tty has taken them, not when they have left the line.
BOOL SerialPort::Write(const void* buffer, DWORD size, DWORD* written) {
  COMMTIMEOUTS t;
  bool cts_flow = false;
  {
    std::lock_guard g(lock_);
    t = timeouts_;
    cts_flow = (dcb_.fFlags & DCB_OUTX_CTS_FLOW) != 0;
  }
  if (written) *written = 0;
  // The deadline below still follows the full size, even when the hook has shortened the write.
  const DWORD allowed = AllowedByHook(size);
  const auto until = Deadline(t.WriteTotalTimeoutMultiplier, t.WriteTotalTimeoutConstant, size);
  const auto* in = static_cast<const std::uint8_t*>(buffer);
  DWORD done = 0;
  while (done < allowed) {
    if (closed_) {
      SetLastError(ERROR_INVALID_HANDLE);
      if (written) *written = done;
      return 0;
    }
    const auto now = Clock::now();
    // Without a deadline, `left` is just one slice, used as the length of the next wait.
    const auto left = until ? *until - now : Clock::duration(kSlice);
    if (until && left <= Clock::duration::zero()) break;
    // With CTS flow control nothing leaves while the other side holds CTS off.
    if (cts_flow && (CurrentModemStatus() & MS_CTS_ON) == 0) {
      // Poll does not report a change of CTS, so the line is sampled every 2 ms, or sooner when
      // less time is left.
      std::this_thread::sleep_for(std::min<Clock::duration>(left, std::chrono::milliseconds(2)));
      continue;
    }
    const ssize_t w = ::write(fd_, in + done, allowed - done);
    if (w > 0) {
      done += static_cast<DWORD>(w);
    } else if (w < 0 && errno != EAGAIN && errno != EINTR) {
      SetLastError(ErrorFromErrno(errno));
      if (written) *written = done;
      return 0;
    } else {
      WaitFor(fd_, POLLOUT, left);
    }
  }
  if (written) *written = done;
  return 1;
}

BOOL SerialPort::Setup(DWORD input_queue, DWORD output_queue) {
  if (input_queue == 0 || output_queue == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard g(lock_);
  input_queue_ = input_queue;
  output_queue_ = output_queue;
  return 1;
}

BOOL SerialPort::GetState(DCB* dcb) {
  std::lock_guard g(lock_);
  *dcb = dcb_;
  return 1;
}

// The tty is changed first and the record stored only after that succeeded, so GetState keeps
// returning the old record after a refusal. Success also sets DTR and RTS from the record,
// overriding what Escape did before.
BOOL SerialPort::SetState(const DCB* dcb) {
  termios tio{};
  if (::tcgetattr(fd_, &tio) != 0 || !ApplyDcb(*dcb, &tio)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (::tcsetattr(fd_, TCSANOW, &tio) != 0) {
    SetLastError(ErrorFromErrno(errno));
    return 0;
  }
  std::lock_guard g(lock_);
  dcb_ = *dcb;
  DriveLines(LinesOfState(dcb_));
  return 1;
}

BOOL SerialPort::GetTimeouts(COMMTIMEOUTS* timeouts) {
  std::lock_guard g(lock_);
  *timeouts = timeouts_;
  return 1;
}

BOOL SerialPort::SetTimeouts(const COMMTIMEOUTS* timeouts) {
  std::lock_guard g(lock_);
  timeouts_ = *timeouts;
  return 1;
}

BOOL SerialPort::ModemStatus(DWORD* status) {
  if (closed_) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  *status = CurrentModemStatus();
  return 1;
}

// Both records are optional. The counts start at 0 and keep that value if the tty cannot tell
// them.
BOOL SerialPort::ClearError(DWORD* errors, COMSTAT* stat) {
  if (errors) *errors = 0;
  if (stat) {
    int in = 0;
    int out = 0;
    ::ioctl(fd_, FIONREAD, &in);
    ::ioctl(fd_, TIOCOUTQ, &out);
    const DWORD status = CurrentModemStatus();
    std::lock_guard g(lock_);
    // Bit 0 says that output is waiting for CTS: flow control is on and the line is off.
    stat->fFlags = ((dcb_.fFlags & DCB_OUTX_CTS_FLOW) && !(status & MS_CTS_ON)) ? 0x1u : 0u;
    stat->cbInQue = static_cast<DWORD>(std::max(in, 0));
    stat->cbOutQue = static_cast<DWORD>(std::max(out, 0));
  }
  return 1;
}

// The lock covers reading own_lines_ and writing it back, so two callers cannot lose each other's
// change. With DTR and RTS on, CLRRTS leaves DTR alone. The stored state record does not change.
BOOL SerialPort::Escape(DWORD function) {
  std::lock_guard g(lock_);
  switch (function) {
    case SETDTR: DriveLines(own_lines_ | kLineDtr); return 1;
    case CLRDTR: DriveLines(own_lines_ & ~kLineDtr); return 1;
    case SETRTS: DriveLines(own_lines_ | kLineRts); return 1;
    case CLRRTS: DriveLines(own_lines_ & ~kLineRts); return 1;
    case SETBREAK: ::ioctl(fd_, TIOCSBRK); return 1;
    case CLRBREAK: ::ioctl(fd_, TIOCCBRK); return 1;
    case SETXOFF: ::tcflow(fd_, TCOOFF); return 1;
    case SETXON: ::tcflow(fd_, TCOON); return 1;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
  }
}

BOOL SerialPort::Purge(DWORD flags) {
  // Checked before any flush, so a call with an unknown flag discards nothing.
  if (flags & ~(PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (flags & PURGE_RXCLEAR) ::tcflush(fd_, TCIFLUSH);
  if (flags & PURGE_TXCLEAR) ::tcflush(fd_, TCOFLUSH);
  return 1;
}

}  // namespace ce::serial

namespace ce {

namespace {

// Runs `call` on the port behind `h`; `required` is the record the call
// cannot do without.
template <class Call>
BOOL OnPort(HANDLE h, const void* required, Call call) {
  auto port = LookupHandleAs<serial::SerialPort>(h);
  if (!port) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (required == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return call(*port);
}

// Its address passes the null check for calls that take no record or, like ClearCommError, accept
// a null one.
constexpr int kNothingRequired = 0;

// Registration is a side effect of initialising this constant, so no explicit set-up call is
// needed.
[[maybe_unused]] const bool kRegistered = [] {
  RegisterDeviceProvider(u"COM", &serial::SerialPort::Open);
  return true;
}();

}  // namespace

BOOL SetupComm(HANDLE h, DWORD input_queue, DWORD output_queue) {
  return OnPort(h, &kNothingRequired, [&](auto& port) { return port.Setup(input_queue, output_queue); });
}
BOOL GetCommState(HANDLE h, DCB* dcb) {
  return OnPort(h, dcb, [&](auto& port) { return port.GetState(dcb); });
}
BOOL SetCommState(HANDLE h, const DCB* dcb) {
  return OnPort(h, dcb, [&](auto& port) { return port.SetState(dcb); });
}
BOOL GetCommTimeouts(HANDLE h, COMMTIMEOUTS* timeouts) {
  return OnPort(h, timeouts, [&](auto& port) { return port.GetTimeouts(timeouts); });
}
BOOL SetCommTimeouts(HANDLE h, const COMMTIMEOUTS* timeouts) {
  return OnPort(h, timeouts, [&](auto& port) { return port.SetTimeouts(timeouts); });
}
BOOL GetCommModemStatus(HANDLE h, DWORD* status) {
  return OnPort(h, status, [&](auto& port) { return port.ModemStatus(status); });
}
BOOL ClearCommError(HANDLE h, DWORD* errors, COMSTAT* stat) {
  return OnPort(h, &kNothingRequired, [&](auto& port) { return port.ClearError(errors, stat); });
}
BOOL EscapeCommFunction(HANDLE h, DWORD function) {
  return OnPort(h, &kNothingRequired, [&](auto& port) { return port.Escape(function); });
}
BOOL PurgeComm(HANDLE h, DWORD flags) {
  return OnPort(h, &kNothingRequired, [&](auto& port) { return port.Purge(flags); });
}

// Waits for a running hook call to end. After it returns, the old hook is no longer in use and
// what it captured may go away; an empty function removes the hook.
void SetSerialWriteHookForTest(std::function<DWORD(DWORD requested)> hook) {
  std::lock_guard g(serial::g_hook_lock);
  serial::g_write_hook = std::move(hook);
}

}  // namespace ce
