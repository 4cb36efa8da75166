// The host's side of a TCP link in tests, on the host's own sockets: a
// listener on 127.0.0.1 with a port the system chooses, and the connections
// it takes. (Test files that use it keep ce/socket.h out.)
#pragma once
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace ce::test {

class HostTcpConnection {
 public:
  explicit HostTcpConnection(int fd = -1) : fd_(fd) {}
  ~HostTcpConnection();
  HostTcpConnection(HostTcpConnection&& other) noexcept
      : fd_(other.fd_), ahead_(std::move(other.ahead_)), ahead_at_(other.ahead_at_) {
    other.fd_ = -1;
  }
  HostTcpConnection& operator=(HostTcpConnection&& other) noexcept;

  explicit operator bool() const { return fd_ >= 0; }
  // Writes all bytes (false when the link failed).
  bool Write(const std::vector<std::uint8_t>& bytes);
  // Reads exactly `count` bytes, waiting up to `timeout_ms` in all; fewer
  // when the time runs out or the peer closes. What has arrived is taken in
  // one go and kept for the next reads (a host reads frame by frame).
  std::vector<std::uint8_t> Read(std::size_t count, int timeout_ms = 10000);
  // Sizes of the pieces as they arrive, until `total` bytes have come
  // (bytes an earlier Read took in and left count as the first piece).
  std::vector<std::size_t> ReadPieces(std::size_t total, int timeout_ms = 10000);
  // True when the peer has closed its end within `timeout_ms`.
  bool PeerClosed(int timeout_ms = 10000);
  void ShutdownWrite();
  void Close();

 private:
  // Moves bytes already taken in to `out` (up to `count` in all).
  void TakeAhead(std::vector<std::uint8_t>& out, std::size_t count);

  int fd_;
  std::vector<std::uint8_t> ahead_;  // received, not yet read
  std::size_t ahead_at_ = 0;
  std::vector<std::uint8_t> take_in_;  // what one receive takes in (made once)
};

class HostTcpListener {
 public:
  // Bound to 127.0.0.1 with a port of the system's choice; listening when
  // `listen` (else connections to the port are refused until Listen).
  explicit HostTcpListener(bool listen = true);
  ~HostTcpListener();
  HostTcpListener(const HostTcpListener&) = delete;
  HostTcpListener& operator=(const HostTcpListener&) = delete;

  std::uint16_t Port() const { return port_; }
  void Listen();
  // The next connection, or an empty one after `timeout_ms`. It sends each
  // write at once (no wait for the peer's acknowledgement of the one
  // before), as a host that answers requests does.
  HostTcpConnection Accept(int timeout_ms = 10000);

 private:
  int fd_;
  std::uint16_t port_ = 0;
};

}  // namespace ce::test
