/*
 * Carries out socket calls on a host TCP descriptor and turns errno into socket error numbers. A
 * non-blocking connect leaves connecting_ set; Ready and TakePendingError settle it later through
 * SettleConnect, which keeps a failure in pending_error_ until TakePendingError takes it. Close
 * marks the object closed and shuts the connection down so that waiting calls return; the
 * destructor closes the descriptor once the last shared_ptr goes.
 */
#include "tcp_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "ce/socket_error.h"

namespace ce::sockets {

namespace {

sockaddr_in HostAddress(const Ipv4Endpoint& e) {
  sockaddr_in a{};
  // Port and address go in unchanged, since Ipv4Endpoint already holds them in network byte order.
  a.sin_family = AF_INET;
  a.sin_port = e.port;
  a.sin_addr.s_addr = e.address;
  return a;
}

bool PollNow(int fd, short events, short* revents) {
  pollfd p{fd, events, 0};
  // The zero timeout keeps this from sleeping. False means nothing to report or a failed poll, and
  // *revents is then left as it was.
  if (::poll(&p, 1, 0) <= 0) return false;
  *revents = p.revents;
  return true;
}

int LastError() { return SocketErrorFromErrno(errno); }

}  // namespace

std::shared_ptr<TcpSocket> TcpSocket::Create(int* error) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    *error = LastError();
    return nullptr;
  }
  return std::shared_ptr<TcpSocket>(new TcpSocket(fd));
}

TcpSocket::~TcpSocket() { ::close(fd_); }

int TcpSocket::Family() const { return kFamilyInet; }

void TcpSocket::Close() {
  // Set before the shutdown, so that a call which the shutdown makes fail already sees it and
  // reports WSAEINTR.
  closed_ = true;
  ::shutdown(fd_, SHUT_RDWR);  // wakes a call that waits on the socket
}

int TcpSocket::Bind(const Ipv4Endpoint& at) {
  const sockaddr_in a = HostAddress(at);
  return ::bind(fd_, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0 ? 0 : LastError();
}

int TcpSocket::Listen(int backlog) { return ::listen(fd_, backlog) == 0 ? 0 : LastError(); }

std::shared_ptr<SocketObject> TcpSocket::Accept(int* error) {
  // An accepted socket takes the listening socket's mode.
  const int mode = (::fcntl(fd_, F_GETFL) & O_NONBLOCK) != 0 ? SOCK_NONBLOCK : 0;
  int fd;
  do {
    // Linux does not pass O_NONBLOCK on to an accepted socket, so the mode is given here.
    fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | mode);
  } while (fd < 0 && errno == EINTR && !closed_);
  if (fd < 0) {
    *error = closed_ ? WSAEINTR : LastError();
    return nullptr;
  }
  return std::shared_ptr<TcpSocket>(new TcpSocket(fd));
}

int TcpSocket::Connect(const Ipv4Endpoint& to) {
  const sockaddr_in a = HostAddress(to);
  if (::connect(fd_, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) return 0;
  if (errno == EINPROGRESS) {
    connecting_ = true;
    return WSAEWOULDBLOCK;
  }
  return LastError();
}

void TcpSocket::SettleConnect() {
  if (!connecting_) return;
  short revents = 0;
  // No event means the attempt is still running, and the next call looks again. A failed attempt
  // raises events too (POLLERR, POLLHUP), though only POLLOUT is asked for.
  if (!PollNow(fd_, POLLOUT, &revents)) return;
  int err = 0;
  socklen_t len = sizeof err;
  ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len);
  // Stored before connecting_ is cleared; the other way round, a thread in Ready could find both
  // clear and take a failed socket for writable.
  if (err != 0) pending_error_ = SocketErrorFromErrno(err);
  connecting_ = false;
}

int TcpSocket::TakePendingError() {
  SettleConnect();
  // Reading SO_ERROR clears it in the host, so after SettleConnect a connect failure is found only
  // here. With nothing stored, the host is asked for errors from other causes.
  if (int err = pending_error_.exchange(0); err != 0) return err;
  int err = 0;
  socklen_t len = sizeof err;
  ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len);
  return err == 0 ? 0 : SocketErrorFromErrno(err);
}

bool TcpSocket::Ready(Readiness kind) {
  short revents = 0;
  switch (kind) {
    case Readiness::kRead:
      // Hang-up and error count as readable, because a receive then returns at once with the end
      // of the stream or the error.
      return PollNow(fd_, POLLIN, &revents) && (revents & (POLLIN | POLLHUP | POLLERR)) != 0;
    case Readiness::kWrite:
      SettleConnect();
      // The host reports POLLOUT for a failed connect as well; the pending_error_ test keeps such
      // a socket out of the write set.
      return !connecting_ && pending_error_ == 0 && PollNow(fd_, POLLOUT, &revents) && (revents & POLLOUT) != 0;
    case Readiness::kExcept:
      SettleConnect();
      return pending_error_ != 0;
  }
  return false;
}

long TcpSocket::Send(const void* data, std::size_t size, int* error) {
  ssize_t n;
  do {
    // Without MSG_NOSIGNAL, sending on a broken connection would raise SIGPIPE, which by default
    // ends the process.
    n = ::send(fd_, data, size, MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR && !closed_);
  if (n < 0) {
    *error = closed_ ? WSAEINTR : LastError();
    return -1;
  }
  return static_cast<long>(n);
}

long TcpSocket::Receive(void* data, std::size_t size, int* error) {
  ssize_t n;
  do {
    n = ::recv(fd_, data, size, 0);
  } while (n < 0 && errno == EINTR && !closed_);
  if (n < 0) {
    *error = closed_ ? WSAEINTR : LastError();
    return -1;
  }
  return static_cast<long>(n);
}

int TcpSocket::Shutdown(int how) {
  return ::shutdown(fd_, how == 0 ? SHUT_RD : how == 1 ? SHUT_WR : SHUT_RDWR) == 0 ? 0 : LastError();
}

int TcpSocket::SetNonBlocking(bool on) {
  const int flags = ::fcntl(fd_, F_GETFL);
  if (flags < 0 || ::fcntl(fd_, F_SETFL, on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK) < 0) return LastError();
  return 0;
}

int TcpSocket::BytesWaiting(std::uint32_t* count) {
  int n = 0;
  if (::ioctl(fd_, FIONREAD, &n) != 0) return LastError();
  *count = static_cast<std::uint32_t>(n);
  return 0;
}

namespace {

int Endpoint(int rc, const sockaddr_in& a, Ipv4Endpoint* at) {
  if (rc != 0) return SocketErrorFromErrno(errno);
  at->address = a.sin_addr.s_addr;
  at->port = a.sin_port;
  return 0;
}

int SetTimeout(int fd, int option, std::uint32_t ms) {
  // 1500 ms becomes 1 s and 500000 us; 0 gives a zero timeval, which the host takes as no timeout.
  timeval tv{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>((ms % 1000) * 1000)};
  return ::setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv) == 0 ? 0 : SocketErrorFromErrno(errno);
}

int SetFlag(int fd, int level, int option, bool on) {
  const int value = on ? 1 : 0;
  return ::setsockopt(fd, level, option, &value, sizeof value) == 0 ? 0 : SocketErrorFromErrno(errno);
}

}  // namespace

int TcpSocket::LocalEndpoint(Ipv4Endpoint* at) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  // a goes by reference, so Endpoint reads it after getsockname has filled it, whatever the order
  // of the arguments.
  return Endpoint(::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len), a, at);
}

int TcpSocket::PeerEndpoint(Ipv4Endpoint* at) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  return Endpoint(::getpeername(fd_, reinterpret_cast<sockaddr*>(&a), &len), a, at);
}

int TcpSocket::SetSendTimeout(std::uint32_t ms) { return SetTimeout(fd_, SO_SNDTIMEO, ms); }
int TcpSocket::SetReceiveTimeout(std::uint32_t ms) { return SetTimeout(fd_, SO_RCVTIMEO, ms); }
int TcpSocket::SetReuseAddress(bool on) { return SetFlag(fd_, SOL_SOCKET, SO_REUSEADDR, on); }
int TcpSocket::SetNoDelay(bool on) { return SetFlag(fd_, IPPROTO_TCP, TCP_NODELAY, on); }

}  // namespace ce::sockets
