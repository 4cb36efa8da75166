// A bound service: connections that come in on its socket file.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "ce/irda_medium.h"
#include "ce/own_ids.h"
#include "ce/socket_error.h"
#include "space.h"
#include "wait_fd.h"

namespace ce::irda {

namespace {
constexpr int kHelloWaitMs = 2000;  // the connecting side sends its hello right after connecting
}

Listener::Listener(std::shared_ptr<Station> station, std::uint32_t token, std::uint8_t lsap, int fd,
                   std::filesystem::path path, bool nine_wire)
    : station_(std::move(station)), token_(token), lsap_(lsap), fd_(fd), path_(std::move(path)),
      nine_wire_(nine_wire) {}

// The lock taken here ends with the destructor's body, before the station_ member is released. The
// order matters: when this is the last reference, ~Station runs at that point and takes the same
// lock itself.
Listener::~Listener() {
  ::close(fd_);
  Space& space = *station_->space_;
  SharedRegion::Guard lock(space.Region());
  DeviceRow& r = space.Table().rows[station_->row_];
  if (r.gen != station_->gen_) return;
  ::unlink(path_.c_str());
  for (ListenerSlot& l : r.listeners)
    if (l.owner.pid == ce::OwnPid() && l.owner.token == token_) l = ListenerSlot{};
  for (IasSlot& a : r.ias)
    if (a.owner.pid == ce::OwnPid() && a.owner.token == token_) a.owner = Owner{};
}

int Listener::Listen(int backlog) {
  if (::listen(fd_, backlog < 1 ? 1 : backlog) != 0) return SocketErrorFromErrno(errno);
  listening_ = true;
  return 0;
}

// The descriptor stays open until the destructor, so its number cannot be reused while another
// thread waits on it. After this call accept4 fails with an error other than EAGAIN, which ends a
// waiting Accept.
void Listener::Shutdown() { ::shutdown(fd_, SHUT_RDWR); }

bool Listener::WaitAcceptable(int timeout_ms) { return WaitFd(fd_, POLLIN, timeout_ms); }

std::unique_ptr<Connection> Listener::Accept(bool wait, int* error) {
  if (!listening_) {
    *error = WSAEINVAL;
    return nullptr;
  }
  for (;;) {
    const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) {
        *error = SocketErrorFromErrno(errno);
        return nullptr;
      }
      if (!wait) {
        *error = WSAEWOULDBLOCK;
        return nullptr;
      }
      // The descriptor is non-blocking, so an empty queue shows as EAGAIN and the waiting is done
      // here, in rounds of at most 100 ms.
      WaitFd(fd_, POLLIN, 100);
      continue;
    }
    // Only this user's processes come through the space's private folder;
    // the peer is checked all the same, and must introduce itself.
    ucred cred{};
    socklen_t len = sizeof cred;
    Hello hello{};
    const bool ours = ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::geteuid();
    // A packet socket keeps message bounds, so a message shorter than a hello fails the size test
    // instead of being completed by a later one. The row must lie in 0..127 because LinkUp indexes
    // the table with such a number.
    const bool greeted = ours && WaitFd(fd, POLLIN, kHelloWaitMs) &&
                         ::recv(fd, &hello, sizeof hello, MSG_DONTWAIT) == static_cast<ssize_t>(sizeof hello) &&
                         hello.magic == kHelloMagic && hello.version == kHelloVersion && hello.row >= 0 &&
                         hello.row < kMaxDevices;
    if (!greeted) {
      ::close(fd);
      if (!wait) {
        *error = WSAEWOULDBLOCK;
        return nullptr;
      }
      continue;
    }
    std::uint32_t pdu = 0;
    {
      Space& space = *station_->space_;
      SharedRegion::Guard lock(space.Region());
      // Both ends take the smaller size: 500 against 700 gives 500 here and in Station::Connect.
      pdu = std::min(space.Table().rows[station_->row_].pdu_size, hello.pdu_size);
    }
    return std::unique_ptr<Connection>(
        new Connection(station_, fd, hello.row, hello.gen, hello.id, pdu, nine_wire_));
  }
}

}  // namespace ce::irda
