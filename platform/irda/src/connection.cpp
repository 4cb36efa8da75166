// One end of a link: pieces of at most the send PDU size over a Unix
// sequenced-packet socket, each send and receive checking that both ends
// are still in range.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "ce/irda_medium.h"
#include "ce/socket_error.h"
#include "space.h"
#include "wait_fd.h"

namespace ce::irda {

namespace {
constexpr int kSliceMs = 20;  // blocking calls look at the range this often
// A link found up is taken as up without locking the table while the
// table has not changed since, for at most this long (a peer whose process
// ended without a change shows in the table's sweep then, and at once on
// the socket).
constexpr std::int64_t kRecheckNs = 20'000'000;
constexpr std::uint64_t kLookedAt = 1ull << 32;

std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

bool WaitFd(int fd, short events, int timeout_ms) {
  pollfd p{fd, events, 0};
  int rc;
  do {
    rc = ::poll(&p, 1, timeout_ms);
  } while (rc < 0 && errno == EINTR);
  return rc > 0;
}

Connection::Connection(std::shared_ptr<Station> station, int fd, int peer_row, std::uint32_t peer_gen,
                       std::uint32_t peer_id, std::uint32_t pdu_size, bool nine_wire)
    : station_(std::move(station)), fd_(fd), peer_row_(peer_row), peer_gen_(peer_gen), peer_id_(peer_id),
      pdu_size_(pdu_size), nine_wire_(nine_wire) {}

Connection::~Connection() { ::close(fd_); }

bool Connection::CheckLink(int* error) {
  if (!broken_) {
    Space& space = *station_->space_;
    const std::uint64_t seen = seen_changes_.load(std::memory_order_acquire);
    const std::int64_t now = NowNs();
    if (seen == (kLookedAt | space.Changes()) && now - seen_at_ns_.load(std::memory_order_acquire) < kRecheckNs)
      return true;
    SharedRegion::Guard lock(space.Region());
    if (station_->LinkUp(peer_row_, peer_gen_)) {
      seen_changes_.store(kLookedAt | space.Changes(), std::memory_order_release);
      seen_at_ns_.store(now, std::memory_order_release);
    } else {
      broken_ = true;
    }
  }
  if (broken_) {
    ::shutdown(fd_, SHUT_RDWR);  // the other end sees the link go too
    *error = WSAECONNRESET;
    return false;
  }
  return true;
}

bool Connection::Broken() {
  int error = 0;
  return !CheckLink(&error);
}

void Connection::Shutdown(int how) {
  if (how != 0) shut_send_ = true;
  ::shutdown(fd_, how == 0 ? SHUT_RD : how == 1 ? SHUT_WR : SHUT_RDWR);
}

long Connection::Send(const void* data, std::size_t size, bool wait, int* error) {
  if (shut_send_) {
    *error = WSAESHUTDOWN;
    return -1;
  }
  if (!CheckLink(error)) return -1;
  if (nine_wire_ && size > pdu_size_) {
    *error = WSAEMSGSIZE;
    return -1;
  }
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  std::size_t sent = 0;
  while (sent < size) {
    const std::size_t piece = std::min<std::size_t>(size - sent, pdu_size_);
    const ssize_t n = ::send(fd_, bytes + sent, piece, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (sent > 0 && !wait) break;
      if (!wait) {
        *error = WSAEWOULDBLOCK;
        return -1;
      }
      WaitFd(fd_, POLLOUT, kSliceMs);
      if (!CheckLink(error)) return -1;
      continue;
    }
    broken_ = true;
    *error = WSAECONNRESET;
    return -1;
  }
  return static_cast<long>(sent);
}

bool Connection::Readable() {
  {
    std::lock_guard<std::mutex> hold(piece_lock_);
    if (piece_at_ < piece_.size()) return true;
  }
  int error = 0;
  if (!CheckLink(&error)) return true;  // the receive reports it
  return WaitFd(fd_, POLLIN, 0);
}

bool Connection::Writable() {
  int error = 0;
  if (!CheckLink(&error)) return true;  // the send reports it
  return WaitFd(fd_, POLLOUT, 0);
}

bool Connection::WaitReadable(int timeout_ms) {
  for (;;) {
    if (Readable()) return true;
    if (timeout_ms <= 0) return false;
    const int slice = std::min(timeout_ms, kSliceMs);
    if (WaitFd(fd_, POLLIN, slice)) return true;
    timeout_ms -= slice;
  }
}

long Connection::Receive(void* data, std::size_t size, bool wait, int* error) {
  auto take = [&]() {
    const std::size_t n = std::min(size, piece_.size() - piece_at_);
    std::memcpy(data, piece_.data() + piece_at_, n);
    piece_at_ += n;
    return static_cast<long>(n);
  };
  std::unique_lock<std::mutex> hold(piece_lock_);
  if (piece_at_ < piece_.size()) return take();
  for (;;) {
    if (!CheckLink(error)) return -1;
    piece_.resize(pdu_size_);
    piece_at_ = 0;
    const ssize_t n = ::recv(fd_, piece_.data(), piece_.size(), MSG_DONTWAIT | MSG_TRUNC);
    if (n > static_cast<ssize_t>(pdu_size_)) {  // a piece larger than agreed: not our peer
      broken_ = true;
      piece_.clear();
      *error = WSAECONNRESET;
      return -1;
    }
    if (n >= 0) {
      piece_.resize(static_cast<std::size_t>(n));
      if (n == 0) return 0;  // the peer closed its end
      return take();
    }
    piece_.clear();
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      broken_ = true;
      *error = WSAECONNRESET;
      return -1;
    }
    if (!wait) {
      *error = WSAEWOULDBLOCK;
      return -1;
    }
    hold.unlock();
    WaitFd(fd_, POLLIN, kSliceMs);
    hold.lock();
  }
}

}  // namespace ce::irda
