/*
 * Gives tests a plain TCP peer built on poll, recv and send. A listener binds to a free loopback
 * port and hands out connections, each owning one descriptor, with -1 meaning none. Read takes in
 * whatever has arrived and keeps the surplus in ahead_, with ahead_at_ marking the first unread
 * byte; ReadPieces uses up that surplus before it turns to the socket. The waits in Read,
 * ReadPieces and PeerClosed run against one deadline fixed at the start, so many small arrivals do
 * not extend the time.
 */
#include "ce/testing/host_tcp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace ce::test {

namespace {

// Never negative, because poll takes a negative time-out as waiting without end.
int RemainingMs(std::chrono::steady_clock::time_point until) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Also true when the peer has closed or the link has failed, since poll reports those as well; the
// recv that follows tells which it was.
bool WaitIn(int fd, int timeout_ms) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, timeout_ms) > 0;
}

}  // namespace

HostTcpConnection::~HostTcpConnection() { Close(); }

HostTcpConnection& HostTcpConnection::operator=(HostTcpConnection&& other) noexcept {
  if (this != &other) {
    // Frees the socket held so far before taking the other one; other.fd_ then becomes -1 so that
    // its destructor does not close the descriptor now owned here. take_in_ stays behind, being
    // only scratch space that Read sizes when needed.
    Close();
    fd_ = other.fd_;
    ahead_ = std::move(other.ahead_);
    ahead_at_ = other.ahead_at_;
    other.fd_ = -1;
  }
  return *this;
}

void HostTcpConnection::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  ahead_.clear();
  ahead_at_ = 0;
}

void HostTcpConnection::ShutdownWrite() { ::shutdown(fd_, SHUT_WR); }

bool HostTcpConnection::Write(const std::vector<std::uint8_t>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // MSG_NOSIGNAL turns a write to a closed link into an error return; without it SIGPIPE could
    // end the test process. send may accept only a part, hence the loop.
    const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void HostTcpConnection::TakeAhead(std::vector<std::uint8_t>& out, std::size_t count) {
  // Needs out.size() <= count, or the unsigned subtraction would wrap round.
  const std::size_t n = std::min(count - out.size(), ahead_.size() - ahead_at_);
  out.insert(out.end(), ahead_.begin() + static_cast<std::ptrdiff_t>(ahead_at_),
             ahead_.begin() + static_cast<std::ptrdiff_t>(ahead_at_ + n));
  ahead_at_ += n;
  if (ahead_at_ == ahead_.size()) {
    ahead_.clear();
    ahead_at_ = 0;
  }
}

std::vector<std::uint8_t> HostTcpConnection::Read(std::size_t count, int timeout_ms) {
  constexpr std::size_t kTakeIn = 65536;
  std::vector<std::uint8_t> out;
  out.reserve(count);
  TakeAhead(out, count);
  if (out.size() < count && take_in_.size() < kTakeIn) take_in_.resize(kTakeIn);
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (out.size() < count && fd_ >= 0) {
    // What has arrived is taken without a wait; the wait comes only when
    // nothing has.
    const ssize_t n = ::recv(fd_, take_in_.data(), kTakeIn, MSG_DONTWAIT);
    if (n > 0) {
      // Nothing unread is overwritten: the loop runs only while out is short, and TakeAhead has
      // then emptied ahead_. If 10 bytes arrive for Read(4), 6 stay with ahead_at_ at 4, and the
      // next Read(4) needs no recv.
      ahead_.assign(take_in_.begin(), take_in_.begin() + n);
      ahead_at_ = 0;
      TakeAhead(out, count);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) break;
    if (!WaitIn(fd_, RemainingMs(until))) break;
  }
  return out;
}

std::vector<std::size_t> HostTcpConnection::ReadPieces(std::size_t total, int timeout_ms) {
  std::vector<std::size_t> pieces;
  std::vector<std::uint8_t> buffer(65536);
  std::size_t got = 0;
  if (ahead_.size() > ahead_at_) {
    got = std::min(total, ahead_.size() - ahead_at_);
    // Capped at total, so bytes beyond it stay in ahead_ for a later Read. Pieces from the socket
    // below are not capped and may carry the sum past total.
    pieces.push_back(got);
    ahead_at_ += got;
    if (ahead_at_ == ahead_.size()) {
      ahead_.clear();
      ahead_at_ = 0;
    }
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (got < total && WaitIn(fd_, RemainingMs(until))) {
    const ssize_t n = ::recv(fd_, buffer.data(), buffer.size(), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    pieces.push_back(static_cast<std::size_t>(n));
    got += static_cast<std::size_t>(n);
  }
  return pieces;
}

bool HostTcpConnection::PeerClosed(int timeout_ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  std::uint8_t buffer[4096];
  while (WaitIn(fd_, RemainingMs(until))) {
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    // Data still arriving is read and dropped until the end shows; an error such as a reset counts
    // as closed too.
    if (n == 0 || (n < 0 && errno != EINTR)) return true;
  }
  return false;
}

HostTcpListener::HostTcpListener(bool listen) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  // The port is still 0 at bind, which lets the system choose; getsockname then fetches the number
  // chosen. A failure aborts the test process.
  if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    std::perror("HostTcpListener");
    std::abort();
  }
  port_ = ntohs(a.sin_port);
  if (listen) Listen();
}

HostTcpListener::~HostTcpListener() { ::close(fd_); }

void HostTcpListener::Listen() { ::listen(fd_, 5); }

HostTcpConnection HostTcpListener::Accept(int timeout_ms) {
  if (!WaitIn(fd_, timeout_ms)) return HostTcpConnection();
  const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  const int no_delay = 1;
  if (fd >= 0) ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &no_delay, sizeof no_delay);
  return HostTcpConnection(fd);
}

}  // namespace ce::test
