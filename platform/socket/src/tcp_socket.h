// TCP/IPv4 stream sockets on the host's network.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>

#include "socket_object.h"

namespace ce::sockets {

// An IPv4 address and port, both in network byte order.
struct Ipv4Endpoint {
  std::uint32_t address = 0;
  std::uint16_t port = 0;
};

class TcpSocket : public SocketObject {
 public:
  // A new socket, or null with *error.
  static std::shared_ptr<TcpSocket> Create(int* error);
  ~TcpSocket() override;

  int Family() const override;
  int Listen(int backlog) override;
  std::shared_ptr<SocketObject> Accept(int* error) override;
  long Send(const void* data, std::size_t size, int* error) override;
  long Receive(void* data, std::size_t size, int* error) override;
  int Shutdown(int how) override;
  int SetNonBlocking(bool on) override;
  int BytesWaiting(std::uint32_t* count) override;
  bool Ready(Readiness kind) override;
  int WaitFd() const override { return fd_; }
  void Close() override;

  int Bind(const Ipv4Endpoint& at);
  // Non-blocking: WSAEWOULDBLOCK while the connection is being made.
  int Connect(const Ipv4Endpoint& to);
  int LocalEndpoint(Ipv4Endpoint* at);
  int PeerEndpoint(Ipv4Endpoint* at);
  // The error that ended a connection attempt (SO_ERROR), cleared by asking.
  int TakePendingError();
  int SetSendTimeout(std::uint32_t ms);
  int SetReceiveTimeout(std::uint32_t ms);
  int SetReuseAddress(bool on);
  int SetNoDelay(bool on);

 private:
  explicit TcpSocket(int fd) : fd_(fd) {}
  // Settles a connection attempt that select or a call finds finished.
  void SettleConnect();

  const int fd_;
  std::atomic<bool> closed_{false};
  std::atomic<bool> connecting_{false};
  std::atomic<int> pending_error_{0};
};

}  // namespace ce::sockets
