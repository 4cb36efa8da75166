/*
 * Runs the cable as one thread that reads each pseudo-terminal master into a queue and writes the
 * queue to the other master as fast as the line rate allows. Start builds the terminals, the line
 * file and the wake pipe, publishes them in both terminal.conf files and only then starts the
 * thread. Stop undoes this in reverse dependence: the thread ends first, because it uses
 * everything else. The line file tells the relay whether the receiving port is open, which decides
 * between carrying bytes and dropping them.
 */
#include "ce/serial_link.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <thread>

#include "ce/terminal.h"
#include "link_lines.h"
#include "tty_settings.h"

namespace ce {

namespace {

using SteadyClock = std::chrono::steady_clock;
constexpr std::size_t kPendingMax = 4096;  // bytes the cable holds in one direction
constexpr double kBurstSeconds = 0.01;    // at most this much line time is sent at once

struct PtyPair {
  int master = -1;
  int slave = -1;  // kept open so that the master never reads a hang-up
  std::string slave_path;
};

bool MakePty(DWORD rate, PtyPair* pty, std::string* error) {
  pty->master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  char name[128] = {};
  if (pty->master < 0 || ::grantpt(pty->master) != 0 || ::unlockpt(pty->master) != 0 ||
      ::ptsname_r(pty->master, name, sizeof name) != 0) {
    *error = std::string("cannot make a pseudo-terminal: ") + std::strerror(errno);
    return false;
  }
  pty->slave_path = name;
  pty->slave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (pty->slave < 0) {
    *error = std::string("cannot open ") + name + ": " + std::strerror(errno);
    return false;
  }
  ::fcntl(pty->master, F_SETFL, ::fcntl(pty->master, F_GETFL) | O_NONBLOCK);
  // Raw from the start, at the link's rate, until a port sets its own state.
  DCB dcb = serial::DefaultDcb();
  if (rate != 0) dcb.BaudRate = rate;
  termios tio{};
  ::tcgetattr(pty->slave, &tio);
  // A rate that termios cannot take leaves the tty at 9600. Pacing is not affected, since RateFrom
  // uses the link's own rate whenever one is given.
  if (!serial::ApplyDcb(dcb, &tio)) {
    dcb.BaudRate = 9600;
    serial::ApplyDcb(dcb, &tio);
  }
  ::tcsetattr(pty->slave, TCSANOW, &tio);
  return true;
}

void ClosePty(PtyPair* pty) {
  if (pty->master >= 0) ::close(pty->master);
  if (pty->slave >= 0) ::close(pty->slave);
  pty->master = pty->slave = -1;
}

}  // namespace

struct SerialLink::State {
  SerialLinkEnd ends[2];
  PtyPair ptys[2];
  std::filesystem::path lines_file;
  std::unique_ptr<serial::LinkLines> lines;
  SerialLinkOptions options;
  int wake[2] = {-1, -1};
  std::thread relay;
  std::atomic<bool> stopping{false};
  // Indexed by the sending end. The relay thread adds to these counters while other threads may
  // read them, so they are atomic.
  std::atomic<std::uint64_t> carried[2] = {0, 0};
  std::atomic<std::uint64_t> dropped{0};
  bool stopped = false;

  // One direction of the cable: from end `from` to the other end.
  struct Direction {
    int from = 0;
    std::deque<std::uint8_t> pending;
    double credit = 0;  // bytes that may go out now
    SteadyClock::time_point last = SteadyClock::now();
  };

  // Bit/s at which bytes from end `from` travel; 0 unpaced.
  DWORD RateFrom(int from) const {
    if (!options.paced) return 0;
    if (options.rate != 0) return options.rate;
    termios tio{};
    // The master reports the settings shared with its slave, so a rate that the port sets later is
    // picked up on the relay's next pass. If it cannot be read, the direction runs unpaced.
    if (::tcgetattr(ptys[from].master, &tio) != 0) return 0;
    return serial::RateOfSpeed(::cfgetospeed(&tio));
  }

  bool PortOpen(int side) const { return (lines->LinesOf(side) & serial::kLineDtr) != 0; }

  void Run();
};

void SerialLink::State::Run() {
  Direction dirs[2];
  dirs[0].from = 0;
  dirs[1].from = 1;
  std::uint8_t chunk[kPendingMax];
  while (!stopping) {
    const auto now = SteadyClock::now();
    int timeout_ms = 100;
    bool can_send[2] = {false, false};
    for (Direction& d : dirs) {
      const DWORD rate = RateFrom(d.from);
      const double bytes_per_second = rate / 10.0;
      const double elapsed = std::chrono::duration<double>(now - d.last).count();
      d.last = now;
      if (rate == 0) {
        d.credit = static_cast<double>(kPendingMax);
      } else {
        // Credit grows with elapsed time but is capped, so an idle line cannot save up a large
        // burst. At 115200 bit/s it gains 11520 bytes a second and stops at 115.2. At 300 bit/s
        // the burst would be 0.3 bytes, so the cap is raised to 1; below that no byte could ever
        // go out.
        d.credit = std::min(d.credit + elapsed * bytes_per_second, std::max(1.0, bytes_per_second * kBurstSeconds));
      }
      can_send[d.from] = !d.pending.empty() && d.credit >= 1.0;
      if (!d.pending.empty() && d.credit < 1.0) {
        // Sleep until the next whole byte is earned. At 300 bit/s with no credit this is 1 / 30 s
        // = 33.3 ms, cut to 33 and raised to 34 so that the wait does not end early.
        const int ms = static_cast<int>((1.0 - d.credit) / bytes_per_second * 1000.0) + 1;
        timeout_ms = std::min(timeout_ms, ms);
      }
    }
    pollfd fds[3] = {};
    for (int side = 0; side < 2; ++side) {
      fds[side].fd = ptys[side].master;
      // A full queue stops reading from its sender, which leaves further bytes in the tty until
      // there is room. It also means that the read below is not asked for 0 bytes.
      if (dirs[side].pending.size() < kPendingMax) fds[side].events |= POLLIN;  // from this end
      // Ask for writability only when there is something to send and credit for it; a writable
      // master would otherwise end each poll at once and the loop would spin.
      if (can_send[1 - side]) fds[side].events |= POLLOUT;                      // towards this end
    }
    fds[2].fd = wake[0];
    fds[2].events = POLLIN;
    // After a signal the revents fields are still 0, so the pass reads nothing and goes on.
    if (::poll(fds, 3, timeout_ms) < 0 && errno != EINTR) break;
    for (int side = 0; side < 2; ++side) {
      Direction& in = dirs[side];
      if (fds[side].revents & POLLIN) {
        const ssize_t n = ::read(ptys[side].master, chunk, kPendingMax - in.pending.size());
        if (n > 0) {
          // Bytes towards a port that is not open are lost on the line.
          if (PortOpen(1 - side)) {
            in.pending.insert(in.pending.end(), chunk, chunk + n);
          } else {
            dropped += static_cast<std::uint64_t>(n);
          }
        }
      }
    }
    for (Direction& d : dirs) {
      const int to = 1 - d.from;
      if (d.pending.empty()) continue;
      // These bytes were queued while the port was open, but it has closed before their turn came.
      if (!PortOpen(to)) {
        dropped += d.pending.size();
        d.pending.clear();
        continue;
      }
      const std::size_t n = std::min<std::size_t>(d.pending.size(), static_cast<std::size_t>(d.credit));
      if (n == 0) continue;
      std::copy_n(d.pending.begin(), n, chunk);
      // The master does not block. When it takes fewer bytes than offered, or none, the rest stays
      // queued in order, and credit is charged only for what went out.
      const ssize_t w = ::write(ptys[to].master, chunk, n);
      if (w > 0) {
        d.pending.erase(d.pending.begin(), d.pending.begin() + w);
        d.credit -= static_cast<double>(w);
        carried[d.from] += static_cast<std::uint64_t>(w);
      }
    }
  }
}

std::unique_ptr<SerialLink> SerialLink::Start(const SerialLinkEnd& a, const SerialLinkEnd& b,
                                              const SerialLinkOptions& options, std::string* error) {
  std::string ignored;
  if (error == nullptr) error = &ignored;
  auto valid_port = [](const std::string& port) {
    return port.size() == 4 && port.compare(0, 3, "com") == 0 && port[3] >= '1' && port[3] <= '9';
  };
  if (!valid_port(a.port) || !valid_port(b.port)) {
    *error = "a port is named com1 to com9";
    return nullptr;
  }
  if (std::filesystem::absolute(a.terminal) == std::filesystem::absolute(b.terminal) && a.port == b.port) {
    *error = "the two ends of a link are two ports";
    return nullptr;
  }
  auto state = std::make_unique<State>();
  state->ends[0] = a;
  state->ends[1] = b;
  state->options = options;
  // The link owns the state before any resource is made, so each early return below runs the
  // destructor, and Stop clears away what exists so far.
  std::unique_ptr<SerialLink> link(new SerialLink(std::move(state)));
  State& s = *link->state_;
  for (int side = 0; side < 2; ++side) {
    if (!MakePty(options.rate, &s.ptys[side], error)) return nullptr;
  }
  // The line file lives with the first end's terminal; a fresh one for every link.
  std::error_code ec;
  std::filesystem::create_directories(a.terminal / "run", ec);
  s.lines_file = a.terminal / "run" / ("serial-" + a.port + ".lines");
  std::filesystem::remove(s.lines_file, ec);
  s.lines = serial::LinkLines::Open(s.lines_file);
  if (!s.lines || ::pipe2(s.wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    *error = "cannot make the link's line file " + s.lines_file.string();
    return nullptr;
  }
  // Plugged in before the ports are published, so that a port opened as soon as terminal.conf
  // names it does not find the cable out.
  s.lines->Plug();
  for (int side = 0; side < 2; ++side) {
    const SerialLinkEnd& end = s.ends[side];
    const bool written = Terminal(end.terminal).UpdateConf([&](TerminalConf& conf) {
      conf.Set(end.port, s.ptys[side].slave_path);
      conf.Set(end.port + ".lines", s.lines_file.string());
      conf.Set(end.port + ".side", side == 0 ? "0" : "1");
    });
    if (!written) {
      *error = "cannot write terminal.conf of " + end.terminal.string();
      return nullptr;
    }
  }
  // Started last, because Run uses the masters, the line file and the wake pipe without checking
  // them. The reference stays good when the link is returned: the state lives on the heap and does
  // not move.
  s.relay = std::thread([&s] { s.Run(); });
  return link;
}

SerialLink::SerialLink(std::unique_ptr<State> state) : state_(std::move(state)) {}

SerialLink::~SerialLink() { Stop(); }

void SerialLink::Stop() {
  State& s = *state_;
  if (s.stopped) return;
  s.stopped = true;
  // Set before the wake byte is written, so that the relay, once poll returns, finds the flag up
  // and leaves its loop. Without the byte it could sleep for up to 100 ms more.
  s.stopping = true;
  if (s.wake[1] >= 0) {
    const char byte = 0;
    [[maybe_unused]] ssize_t ignored = ::write(s.wake[1], &byte, 1);
  }
  // The relay must be gone before the descriptors are closed, or it could poll and write to
  // numbers that have been reused. After a failed Start there may be no thread to join.
  if (s.relay.joinable()) s.relay.join();
  if (s.lines) s.lines->Unplug();
  for (int side = 0; side < 2; ++side) {
    if (s.ptys[side].slave_path.empty()) continue;
    const SerialLinkEnd& end = s.ends[side];
    const std::string tty = s.ptys[side].slave_path;
    Terminal(end.terminal).UpdateConf([&](TerminalConf& conf) {
      // Leave a port alone that was given another tty meanwhile.
      if (conf.Get(end.port, "") != tty) return;
      conf.Erase(end.port);
      conf.Erase(end.port + ".lines");
      conf.Erase(end.port + ".side");
    });
    ClosePty(&s.ptys[side]);
  }
  for (int& fd : s.wake) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  std::error_code ec;
  if (!s.lines_file.empty()) std::filesystem::remove(s.lines_file, ec);
}

// The state outlives Stop, so the totals can still be read afterwards.
std::uint64_t SerialLink::BytesAtoB() const { return state_->carried[0]; }
std::uint64_t SerialLink::BytesBtoA() const { return state_->carried[1]; }
std::uint64_t SerialLink::BytesDropped() const { return state_->dropped; }

}  // namespace ce
