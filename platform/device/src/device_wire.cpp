/*
 * Moves whole messages over a stream socket and finds and vets the socket they travel on. A sender
 * gathers a fixed header and the body into one sendmsg and repeats it until every byte is out. A
 * receiver keeps unread bytes between start_ and end_ of its buffer, so bytes read beyond one
 * message serve the next, and one Receiver must stay with one connection until it is cleared. A
 * client builds the address, connects, and then checks the peer's user before it gets the
 * descriptor.
 */
#include "device_wire.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "ce/unix_address.h"

namespace ce::device_wire {

namespace {

// Works on a copy of the vector because a short send changes its entries; the copy has two places,
// so count must not exceed 2.
bool WriteAll(int fd, const iovec* iov_in, int count) {
  iovec iov[2];
  for (int i = 0; i < count; ++i) iov[i] = iov_in[i];
  int first = 0;
  while (first < count) {
    msghdr msg{};
    msg.msg_iov = iov + first;
    msg.msg_iovlen = static_cast<std::size_t>(count - first);
    ssize_t n = ::sendmsg(fd, &msg, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    auto left = static_cast<std::size_t>(n);
    // Skips the parts that went out whole, then moves into the one that did not. With an 8-byte
    // header and a 10-byte body, n = 12 leaves left = 4 at the body, which goes on from byte 4
    // with 6 to send.
    while (first < count && left >= iov[first].iov_len) {
      left -= iov[first].iov_len;
      ++first;
    }
    if (first < count) {
      iov[first].iov_base = static_cast<char*>(iov[first].iov_base) + left;
      iov[first].iov_len -= left;
    }
  }
  return true;
}

constexpr std::size_t kReadAhead = 4096;
constexpr std::size_t kKeepAtMost = 1u << 20;

}  // namespace

bool SendMessage(int fd, Op op, const std::vector<std::uint8_t>& body) {
  Header h{static_cast<std::uint32_t>(body.size()), static_cast<std::uint32_t>(op)};
  iovec iov[2] = {{&h, sizeof h}, {const_cast<std::uint8_t*>(body.data()), body.size()}};
  return WriteAll(fd, iov, body.empty() ? 1 : 2);
}

bool Receiver::Fill(int fd, std::size_t need) {
  if (end_ - start_ >= need) return true;
  // Moving the unread bytes to the front may make enough room by itself; the buffer grows only
  // when the message is larger than all of it.
  if (buf_.size() - start_ < need) {
    // Room for the whole message, after what is read already.
    std::memmove(buf_.data(), buf_.data() + start_, end_ - start_);
    end_ -= start_;
    start_ = 0;
    if (buf_.size() < need) buf_.resize(std::max(need, kReadAhead));
  }
  while (end_ - start_ < need) {
    ssize_t n = ::recv(fd, buf_.data() + end_, buf_.size() - end_, 0);
    if (n < 0 && errno == EINTR) continue;
    // A stream that ends in the middle of a message fails just as one that ends between two.
    if (n <= 0) return false;
    end_ += static_cast<std::size_t>(n);
  }
  return true;
}

bool Receiver::Receive(int fd, Op* op, std::vector<std::uint8_t>* body) {
  if (buf_.empty()) buf_.resize(kReadAhead);
  Header h{};
  if (!Fill(fd, sizeof h)) return false;
  std::memcpy(&h, buf_.data() + start_, sizeof h);
  // The size is checked before Fill, so a header cannot make the buffer grow past the limit.
  if (h.body_size > kMaxBody || !Fill(fd, sizeof h + h.body_size)) return false;
  // Taken only after the second Fill, which may have moved the message or reallocated buf_.
  const std::uint8_t* data = buf_.data() + start_ + sizeof h;
  body->assign(data, data + h.body_size);
  start_ += sizeof h + h.body_size;
  if (start_ == end_) {
    start_ = end_ = 0;
    // A large message leaves no large buffer behind.
    if (buf_.size() > kKeepAtMost) {
      buf_.resize(kReadAhead);
      buf_.shrink_to_fit();
    }
  }
  *op = static_cast<Op>(h.op);
  return true;
}

std::filesystem::path SocketPath(const std::filesystem::path& terminal_root) {
  return terminal_root / "run" / "devices.sock";
}

bool SocketAddress(const std::filesystem::path& path, sockaddr_un* addr, socklen_t* len, int* dir_fd) {
  *dir_fd = -1;
  if (FillUnixAddress(path.native(), addr, len)) return true;
  // Too long for the address: go through the open folder instead.
  *dir_fd = ::open(path.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (*dir_fd < 0) return false;
  // The kernel follows this short name through the descriptor, so its length does not depend on
  // how deep the folder lies.
  const std::string p = "/proc/self/fd/" + std::to_string(*dir_fd) + "/" + path.filename().string();
  if (FillUnixAddress(p, addr, len)) return true;
  ::close(*dir_fd);
  *dir_fd = -1;
  return false;
}

bool PeerIsSameUser(int fd, pid_t* pid) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  if (pid) *pid = cred.pid;
  return cred.uid == ::geteuid();
}

int ConnectToHost(const std::filesystem::path& terminal_root) {
  sockaddr_un addr{};
  socklen_t len = 0;
  int dir_fd = -1;
  if (!SocketAddress(SocketPath(terminal_root), &addr, &len, &dir_fd)) return -1;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  bool ok = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), len) == 0;
  // The address may lead through dir_fd, so it is closed only after connect has used it.
  if (dir_fd >= 0) ::close(dir_fd);
  if (ok && !PeerIsSameUser(fd, nullptr)) ok = false;
  if (!ok) {
    if (fd >= 0) ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace ce::device_wire
