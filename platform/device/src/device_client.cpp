// The device client: in a program's process, CreateFile on a device name that
// no other provider serves reaches the terminal's device host over its socket.
// Each thread keeps one connection to the host, so that a call costs one round
// trip and calls of different threads (also calls that block) go on at once.
#include <unistd.h>

#include <mutex>

#include "device_client.h"

#include "ce/device_host.h"
#include "ce/last_error.h"
#include "ce/own_ids.h"
#include "ce/terminal.h"
#include "device_wire.h"

namespace ce {

namespace {

using namespace device_wire;

struct Connection {
  int fd = -1;
  pid_t pid = 0;  // the process that made the connection (a forked child makes its own)
  std::filesystem::path root;
  std::vector<std::uint8_t> request;
  std::vector<std::uint8_t> reply;
  Receiver receiver;

  ~Connection() { Drop(); }
  void Drop() {
    if (fd >= 0 && pid == ce::OwnPid()) ::close(fd);
    fd = -1;
    receiver.Clear();
  }
};

thread_local Connection t_connection;

enum class Outcome { kDone, kNoHost, kLost };

// Sends the thread's request (and, unless `one_way`, takes the reply). A
// request that cannot be sent on a connection made earlier (the host may have
// restarted since) goes once more on a new one; a host that goes away after it
// took the request is reported as lost.
Outcome Exchange(const std::filesystem::path& root, Op op, bool one_way) {
  Connection& c = t_connection;
  if (c.fd >= 0 && (c.pid != ce::OwnPid() || c.root != root)) c.Drop();
  for (int attempt = 0; attempt < 2; ++attempt) {
    const bool fresh = c.fd < 0;
    if (fresh) {
      c.fd = ConnectToHost(root);
      c.pid = ce::OwnPid();
      c.root = root;
      if (c.fd < 0) return Outcome::kNoHost;
    }
    if (!SendMessage(c.fd, op, c.request)) {
      c.Drop();
      if (fresh) return Outcome::kNoHost;
      continue;
    }
    if (one_way) return Outcome::kDone;
    Op got{};
    if (!c.receiver.Receive(c.fd, &got, &c.reply) || got != op) {
      c.Drop();
      return Outcome::kLost;
    }
    return Outcome::kDone;
  }
  return Outcome::kNoHost;
}

class ClientDevice : public IoObject {
 public:
  ClientDevice(std::filesystem::path root, std::uint64_t id) : root_(std::move(root)), id_(id) {}
  ~ClientDevice() override {
    Writer w(t_connection.request);
    w.Put(id_);
    Exchange(root_, Op::kClose, true);
  }
  const char* Kind() const override { return "device"; }

  BOOL IoControl(DWORD code, void* in, DWORD in_size, void* out, DWORD out_size, DWORD* returned) override {
    if (returned) *returned = 0;
    if ((in && in_size > kMaxBody / 2) || (out && out_size > kMaxBody / 2)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    Writer w(t_connection.request);
    w.Put(id_);
    w.Put(code);
    w.Put<std::uint32_t>((in ? kHasIn : 0) | (out ? kHasOut : 0) | (returned ? kHasReturned : 0));
    w.Bytes(in, in ? in_size : 0);
    w.Bytes(out, out ? out_size : 0);
    if (!Call(Op::kIoControl)) return 0;
    Reader r(t_connection.reply.data(), t_connection.reply.size());
    std::int32_t result = 0;
    std::uint32_t error = 0, got_returned = 0;
    const std::uint8_t* in_back = nullptr;
    const std::uint8_t* out_back = nullptr;
    std::uint32_t in_back_size = 0, out_back_size = 0;
    r.Get(&result);
    r.Get(&error);
    r.Get(&got_returned);
    r.Bytes(&in_back, &in_back_size);
    r.Bytes(&out_back, &out_back_size);
    if (!r.Ok()) return Broken();
    if (in && in_back_size) std::memcpy(in, in_back, std::min(in_back_size, in_size));
    if (out && out_back_size) std::memcpy(out, out_back, std::min(out_back_size, out_size));
    if (returned) *returned = got_returned;
    if (!result) SetLastError(error);
    return result;
  }

  BOOL Read(void* buffer, DWORD size, DWORD* read) override {
    if (read) *read = 0;
    Writer w(t_connection.request);
    w.Put(id_);
    w.Put(std::min<DWORD>(size, kMaxBody / 2));
    if (!Call(Op::kRead)) return 0;
    Reader r(t_connection.reply.data(), t_connection.reply.size());
    std::int32_t result = 0;
    std::uint32_t error = 0, n = 0;
    const std::uint8_t* data = nullptr;
    r.Get(&result);
    r.Get(&error);
    r.Bytes(&data, &n);
    if (!r.Ok() || n > size) return Broken();
    if (n) std::memcpy(buffer, data, n);
    if (read) *read = n;
    if (!result) SetLastError(error);
    return result;
  }

  BOOL Write(const void* buffer, DWORD size, DWORD* written) override {
    if (written) *written = 0;
    if (size > kMaxBody / 2) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    Writer w(t_connection.request);
    w.Put(id_);
    w.Bytes(buffer, size);
    if (!Call(Op::kWrite)) return 0;
    Reader r(t_connection.reply.data(), t_connection.reply.size());
    std::int32_t result = 0;
    std::uint32_t error = 0, n = 0;
    r.Get(&result);
    r.Get(&error);
    r.Get(&n);
    if (!r.Ok()) return Broken();
    if (written) *written = n;
    if (!result) SetLastError(error);
    return result;
  }

  DWORD Seek(LONG distance, LONG* distance_high, DWORD method) override {
    Writer w(t_connection.request);
    w.Put(id_);
    w.Put(distance);
    w.Put<std::uint32_t>(distance_high ? 1 : 0);
    w.Put<LONG>(distance_high ? *distance_high : 0);
    w.Put(method);
    if (!Call(Op::kSeek)) return INVALID_SET_FILE_POINTER;
    Reader r(t_connection.reply.data(), t_connection.reply.size());
    std::uint32_t position = 0, error = 0;
    LONG high = 0;
    r.Get(&position);
    r.Get(&error);
    r.Get(&high);
    if (!r.Ok()) return Broken(), INVALID_SET_FILE_POINTER;
    if (distance_high) *distance_high = high;
    if (position == INVALID_SET_FILE_POINTER) SetLastError(error);
    return position;
  }

 private:
  bool Call(Op op) {
    if (Exchange(root_, op, false) != Outcome::kDone) {
      SetLastError(ERROR_DEVICE_NOT_CONNECTED);
      return false;
    }
    return true;
  }
  BOOL Broken() {
    t_connection.Drop();
    SetLastError(ERROR_DEVICE_NOT_CONNECTED);
    return 0;
  }

  std::filesystem::path root_;
  std::uint64_t id_;
};

std::shared_ptr<IoObject> OpenThroughHost(std::u16string_view name, DWORD access, DWORD share) {
  if (!Terminal::HasCurrent()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  std::filesystem::path root = Terminal::Current().Root();
  Writer w(t_connection.request);
  w.Put(access);
  w.Put(share);
  w.Text(std::u16string(name));
  if (Exchange(root, Op::kOpen, false) != Outcome::kDone) {
    SetLastError(ERROR_FILE_NOT_FOUND);  // no device runs without the host
    return nullptr;
  }
  Reader r(t_connection.reply.data(), t_connection.reply.size());
  std::uint32_t ok = 0, error = 0;
  std::uint64_t id = 0;
  r.Get(&ok);
  r.Get(&error);
  r.Get(&id);
  if (!r.Ok() || !ok) {
    SetLastError(r.Ok() ? error : ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  return std::make_shared<ClientDevice>(std::move(root), id);
}

// Programs reach their devices through the host unless something in the
// process serves them itself (the device host and unit tests register their
// in-process device manager over this).
const bool g_client_registered = [] {
  ServeDevicesThroughHost();
  return true;
}();

}  // namespace

void ServeDevicesThroughHost() { RegisterDeviceProvider(u"", OpenThroughHost); }

std::optional<std::vector<DeviceInfo>> QueryHostDevices(const std::filesystem::path& root) {
  t_connection.request.clear();
  if (Exchange(root, Op::kListDevices, false) != Outcome::kDone) return std::nullopt;
  Reader r(t_connection.reply.data(), t_connection.reply.size());
  std::uint32_t count = 0;
  if (!r.Get(&count)) return std::nullopt;
  std::vector<DeviceInfo> devices;
  for (std::uint32_t i = 0; i < count; ++i) {
    DeviceInfo d;
    r.Text(&d.name);
    r.Text(&d.key);
    r.Text(&d.dll);
    r.Get(&d.order);
    if (!r.Ok()) return std::nullopt;
    devices.push_back(std::move(d));
  }
  return devices;
}

}  // namespace ce
