// The device host's server: takes connections on the terminal's device socket
// and carries out the device client's requests on the in-process device
// manager, one thread per connection. Opens belong to the process that made
// them: no other process can use their ids, and they are closed when their
// process ends.
#pragma once
#include <filesystem>
#include <memory>
#include <string>

#include "ce/device_manager.h"

namespace ce {

class DeviceServer {
 public:
  explicit DeviceServer(DeviceManager& manager);
  ~DeviceServer();
  // Binds the socket (mode 0600) and starts accepting. False with `error` set.
  bool Listen(const std::filesystem::path& socket_path, std::string* error);

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace ce
