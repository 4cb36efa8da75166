// IrDA stream sockets on the simulated infrared medium.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "ce/irda_medium.h"
#include "socket_object.h"

namespace ce::sockets {

class IrdaSocket : public SocketObject {
 public:
  // A new socket of this process's terminal, or null with *error.
  static std::shared_ptr<IrdaSocket> Create(int* error);
  ~IrdaSocket() override;

  int Family() const override { return kFamilyIrda; }
  int Listen(int backlog) override;
  std::shared_ptr<SocketObject> Accept(int* error) override;
  long Send(const void* data, std::size_t size, int* error) override;
  long Receive(void* data, std::size_t size, int* error) override;
  int Shutdown(int how) override;
  int SetNonBlocking(bool on) override;
  int BytesWaiting(std::uint32_t* count) override;
  bool Ready(Readiness kind) override;
  int WaitFd() const override;
  void Close() override;

  int Bind(const std::string& service);
  int Connect(std::uint32_t device, const std::string& service);
  // The level-SOL_IRLMP options; buffers as ce/irda.h lays them out.
  int SetOption(int name, const void* value, int size);
  int GetOption(int name, void* value, int* size);
  std::uint32_t PeerId() const;

 private:
  IrdaSocket(std::shared_ptr<irda::Station> station, std::uint32_t token);

  std::shared_ptr<irda::Station> station_;
  std::uint32_t token_;  // owner of the IAS entries set through this socket
  std::atomic<bool> non_blocking_{false};
  std::atomic<bool> closed_{false};
  bool nine_wire_ = false;
  // Set once (bind or connect, accept) and kept to the end of the socket.
  mutable std::mutex state_lock_;
  std::shared_ptr<irda::Listener> listener_;
  std::shared_ptr<irda::Connection> connection_;
};

}  // namespace ce::sockets
