// What a socket value stands for, and the process's table of them. Kept free
// of both the platform's and the host's socket names, so that the TCP side
// (host sockets) and the API side (platform names) can each include it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

namespace ce::sockets {

inline constexpr int kFamilyInet = 2;   // AF_INET
inline constexpr int kFamilyIrda = 22;  // AF_IRDA

enum class Readiness { kRead, kWrite, kExcept };

class SocketObject {
 public:
  virtual ~SocketObject() = default;
  virtual int Family() const = 0;

  // Each returns 0 or a socket error number.
  virtual int Listen(int backlog) = 0;
  // A new socket for a connection that came in, or null with *error.
  virtual std::shared_ptr<SocketObject> Accept(int* error) = 0;
  // Bytes taken or given (0 from Receive: the peer closed), or -1 with *error.
  virtual long Send(const void* data, std::size_t size, int* error) = 0;
  virtual long Receive(void* data, std::size_t size, int* error) = 0;
  virtual int Shutdown(int how) = 0;
  virtual int SetNonBlocking(bool on) = 0;
  virtual int BytesWaiting(std::uint32_t* count) = 0;

  // Whether select would report the socket in that set now.
  virtual bool Ready(Readiness kind) = 0;
  // The host descriptor a wait can sleep on (-1 when there is none).
  virtual int WaitFd() const = 0;

  // closesocket: wakes calls that wait on the socket and ends its use; the
  // host descriptor goes when the last call that holds the object returns.
  virtual void Close() = 0;
};

// Puts an object into the table; its socket value (never one used before in
// this process), or 0 when the table is full.
std::uintptr_t AddSocket(std::shared_ptr<SocketObject> object);
std::shared_ptr<SocketObject> FindSocket(std::uintptr_t value);
// Takes the object out of the table (null when there was none).
std::shared_ptr<SocketObject> RemoveSocket(std::uintptr_t value);

}  // namespace ce::sockets
