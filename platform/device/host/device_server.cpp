/*
 * Serves device requests from other processes over a Unix socket. Listen starts two detached
 * threads: one accepts connections and gives each its own serving thread, the other waits for
 * client processes to end. A serving thread reads a message, looks up the open by id and peer pid,
 * calls the object and sends back the result with its last error. These threads share one State,
 * which each keeps alive through its own shared_ptr. An open outlasts the connection that made it:
 * it goes with a close request or with its process.
 */
#include "device_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <thread>
#include <unordered_map>
#include <vector>

#include "ce/last_error.h"
#include "device_wire.h"

namespace ce {

using namespace device_wire;

namespace {

// The owner is the peer's pid as the socket reported it, not a value the client sent.
struct OpenEntry {
  pid_t owner;
  std::shared_ptr<IoObject> object;
};

}  // namespace

// The mutex guards opens, next and watched. The descriptors and the epoch are set before the
// threads start and are only read by them.
struct DeviceServer::State {
  explicit State(DeviceManager& m) : manager(m) {}
  DeviceManager& manager;
  int listen_fd = -1;

  std::mutex lock;
  std::unordered_map<std::uint64_t, OpenEntry> opens;
  std::uint64_t epoch = 0;  // the high half of every id: ids of an earlier host never match
  std::uint32_t next = 0;
  std::map<pid_t, int> watched;  // client processes and their pidfds
  int wake_fd = -1;              // wakes the reaper when a process is added

  // The id joins the epoch with a 32-bit counter: epoch 0x500000000 and counter 1 give
  // 0x500000001. The counter may wrap, so ids still in use are skipped.
  std::uint64_t AddOpen(pid_t owner, std::shared_ptr<IoObject> object) {
    std::lock_guard g(lock);
    std::uint64_t id;
    do {
      id = epoch | ++next;
    } while (opens.count(id) != 0);
    opens.emplace(id, OpenEntry{owner, std::move(object)});
    return id;
  }

  // An id of another process gets the same null as an unknown one. The returned shared_ptr keeps
  // the object alive through the caller's request, even if another thread closes the id meanwhile.
  std::shared_ptr<IoObject> FindOpen(pid_t owner, std::uint64_t id) {
    std::lock_guard g(lock);
    auto it = opens.find(id);
    if (it == opens.end() || it->second.owner != owner) return nullptr;
    return it->second.object;
  }

  void CloseOpen(pid_t owner, std::uint64_t id) {
    std::shared_ptr<IoObject> gone;  // the driver's Close runs outside the lock
    // Declared after `gone`, so it is destroyed first: the lock is released before the object is.
    std::lock_guard g(lock);
    auto it = opens.find(id);
    if (it == opens.end() || it->second.owner != owner) return;
    gone = std::move(it->second.object);
    opens.erase(it);
  }

  // Watches a client process, so that its opens are closed when it ends.
  // False when the process cannot be watched (it has ended already).
  bool Watch(pid_t pid) {
    // Check and insert share one lock, so two connections of the same process do not open two
    // pidfds.
    std::lock_guard g(lock);
    if (watched.count(pid) != 0) return true;
    int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) return false;
    watched[pid] = fd;
    // An eventfd takes 8-byte writes. This one makes the reaper's poll return and rebuild its list
    // with the new pidfd.
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wake_fd, &one, sizeof one);
    return true;
  }

  // Runs on its own thread and waits on the wake descriptor and one pidfd per client; a pidfd
  // becomes readable when its process ends. The list is copied under the lock, but poll waits
  // without it. That works because no other code closes these pidfds.
  void Reap() {
    for (;;) {
      std::vector<pollfd> fds{{wake_fd, POLLIN, 0}};
      // The 0 stands in for the wake descriptor, so that pids[i] belongs to fds[i].
      std::vector<pid_t> pids{0};
      {
        std::lock_guard g(lock);
        for (auto& [pid, fd] : watched) {
          fds.push_back({fd, POLLIN, 0});
          pids.push_back(pid);
        }
      }
      if (::poll(fds.data(), fds.size(), -1) < 0) continue;
      // Reading resets the eventfd's counter; left unread, it would make the next poll return at
      // once.
      if (fds[0].revents) {
        std::uint64_t n;
        [[maybe_unused]] ssize_t r = ::read(wake_fd, &n, sizeof n);
      }
      for (std::size_t i = 1; i < fds.size(); ++i) {
        if (!fds[i].revents) continue;
        // Collects the dead process's objects under the lock and releases them at the end of this
        // pass, after the lock is gone, since a release may run a driver's Close.
        std::vector<std::shared_ptr<IoObject>> gone;
        {
          std::lock_guard g(lock);
          for (auto it = opens.begin(); it != opens.end();) {
            if (it->second.owner == pids[i]) {
              gone.push_back(std::move(it->second.object));
              it = opens.erase(it);
            } else {
              ++it;
            }
          }
          ::close(watched[pids[i]]);
          // Once forgotten, the same pid can be watched afresh if the system gives it to a new
          // process.
          watched.erase(pids[i]);
        }
      }
    }
  }

  void Serve(int fd, pid_t peer);
};

namespace {

void ListDevices(DeviceManager& manager, std::vector<std::uint8_t>& out) {
  Writer w(out);
  auto devices = manager.Devices();
  // The count goes first, so that the reader knows how many entries follow.
  w.Put(static_cast<std::uint32_t>(devices.size()));
  for (const auto& d : devices) {
    w.Text(d.name);
    w.Text(d.key);
    w.Text(d.dll);
    w.Put(d.order);
  }
}

}  // namespace

// Runs one connection until it ends. A request that cannot be read in full, or an unknown
// operation, returns without a reply, and the calling thread then closes the socket. Requests on
// one connection run in turn, so a driver call that blocks holds up only this connection.
void DeviceServer::State::Serve(int fd, pid_t peer) {
  std::vector<std::uint8_t> request, reply, in_copy, out_copy;
  Receiver receiver;
  Op op{};
  while (receiver.Receive(fd, &op, &request)) {
    Reader r(request.data(), request.size());
    Writer w(reply);
    switch (op) {
      case Op::kOpen: {
        std::uint32_t access = 0, share = 0;
        std::u16string name;
        r.Get(&access);
        r.Get(&share);
        r.Text(&name);
        if (!r.Ok()) return;
        // Cleared first, so that the error read after the call is not left over from an earlier
        // request on this thread.
        SetLastError(ERROR_SUCCESS);
        auto object = manager.Open(name, access, share);
        w.Put<std::uint32_t>(object ? 1 : 0);
        w.Put<std::uint32_t>(object ? 0 : GetLastError());
        // Comes last because it moves `object` away; the two fields before it still test it. A
        // failed open sends id 0, which no open has, since the epoch is never zero.
        w.Put<std::uint64_t>(object ? AddOpen(peer, std::move(object)) : 0);
        break;
      }
      case Op::kClose: {
        std::uint64_t id = 0;
        if (!r.Get(&id)) return;
        CloseOpen(peer, id);
        continue;  // no reply
      }
      case Op::kIoControl: {
        std::uint64_t id = 0;
        std::uint32_t code = 0, flags = 0, in_size = 0, out_size = 0;
        const std::uint8_t* in = nullptr;
        const std::uint8_t* out = nullptr;
        r.Get(&id);
        r.Get(&code);
        r.Get(&flags);
        r.Bytes(&in, &in_size);
        r.Bytes(&out, &out_size);
        if (!r.Ok()) return;
        // The driver works on copies, which go back whole: both buffers travel
        // both ways.
        in_copy.assign(in, in + in_size);
        // Filled from the client's own bytes, so whatever the driver leaves unwritten goes back
        // unchanged.
        out_copy.assign(out, out + out_size);
        DWORD returned = 0;
        BOOL result = 0;
        DWORD error = ERROR_SUCCESS;
        if (auto object = FindOpen(peer, id)) {
          SetLastError(ERROR_SUCCESS);
          // The flags keep a null pointer apart from an empty buffer, which both arrive with size
          // 0.
          result = object->IoControl(code, (flags & kHasIn) ? in_copy.data() : nullptr, in_size,
                                     (flags & kHasOut) ? out_copy.data() : nullptr, out_size,
                                     (flags & kHasReturned) ? &returned : nullptr);
          error = GetLastError();
        } else {
          error = ERROR_INVALID_HANDLE;
        }
        w.Put<std::int32_t>(result);
        w.Put<std::uint32_t>(error);
        w.Put<std::uint32_t>(returned);
        w.Bytes(in_copy.data(), in_size);
        w.Bytes(out_copy.data(), out_size);
        break;
      }
      case Op::kRead: {
        std::uint64_t id = 0;
        std::uint32_t size = 0;
        r.Get(&id);
        r.Get(&size);
        // Checked before the buffer is allocated, so a huge size ends the connection instead.
        if (!r.Ok() || size > kMaxBody / 2) return;
        out_copy.assign(size, 0);
        DWORD got = 0;
        BOOL result = 0;
        DWORD error = ERROR_INVALID_HANDLE;
        if (auto object = FindOpen(peer, id)) {
          SetLastError(ERROR_SUCCESS);
          result = object->Read(out_copy.data(), size, &got);
          error = GetLastError();
        }
        w.Put<std::int32_t>(result);
        w.Put<std::uint32_t>(error);
        // Limits the reply to the buffer: if 16 bytes were asked for and the driver reports 20, 16
        // are sent.
        w.Bytes(out_copy.data(), std::min(got, size));
        break;
      }
      case Op::kWrite: {
        std::uint64_t id = 0;
        const std::uint8_t* data = nullptr;
        std::uint32_t size = 0;
        r.Get(&id);
        r.Bytes(&data, &size);
        if (!r.Ok()) return;
        DWORD written = 0;
        BOOL result = 0;
        DWORD error = ERROR_INVALID_HANDLE;
        if (auto object = FindOpen(peer, id)) {
          SetLastError(ERROR_SUCCESS);
          result = object->Write(data, size, &written);
          error = GetLastError();
        }
        w.Put<std::int32_t>(result);
        w.Put<std::uint32_t>(error);
        w.Put<std::uint32_t>(written);
        break;
      }
      case Op::kSeek: {
        std::uint64_t id = 0;
        LONG distance = 0, high = 0;
        std::uint32_t has_high = 0, method = 0;
        r.Get(&id);
        r.Get(&distance);
        r.Get(&has_high);
        r.Get(&high);
        r.Get(&method);
        if (!r.Ok()) return;
        // This value can also be the low half of a real position, so the client needs the error
        // sent with it to tell the two apart.
        DWORD position = INVALID_SET_FILE_POINTER;
        DWORD error = ERROR_INVALID_HANDLE;
        if (auto object = FindOpen(peer, id)) {
          SetLastError(ERROR_SUCCESS);
          position = object->Seek(distance, has_high ? &high : nullptr, method);
          error = GetLastError();
        }
        w.Put<std::uint32_t>(position);
        w.Put<std::uint32_t>(error);
        w.Put<LONG>(high);
        break;
      }
      case Op::kListDevices:
        ListDevices(manager, reply);
        break;
      default:
        return;  // not a client of ours
    }
    // A failed send means the client can no longer be answered, so the connection ends.
    if (!SendMessage(fd, op, reply)) return;
  }
}

DeviceServer::DeviceServer(DeviceManager& manager) : state_(std::make_shared<State>(manager)) {
  std::random_device rd;
  // The `| 1` keeps the high half from being zero, even if the random draw is.
  state_->epoch = (static_cast<std::uint64_t>(rd()) | 1) << 32;
}

DeviceServer::~DeviceServer() {
  // Makes the blocked accept fail, which ends the accepting thread. The other threads are not
  // stopped here, so the manager must outlive them.
  if (state_->listen_fd >= 0) ::shutdown(state_->listen_fd, SHUT_RDWR);
}

bool DeviceServer::Listen(const std::filesystem::path& socket_path, std::string* error) {
  std::error_code ec;
  // A socket file left by an earlier run would make bind fail; a missing one is no error here.
  std::filesystem::remove(socket_path, ec);
  sockaddr_un addr{};
  socklen_t len = 0;
  int dir_fd = -1;
  if (!SocketAddress(socket_path, &addr, &len, &dir_fd)) {
    *error = "cannot name the socket " + socket_path.string();
    return false;
  }
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Owner-only from the start: the socket file is made with mode 0600.
  mode_t old = ::umask(0077);
  bool ok = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) == 0;
  ::umask(old);
  if (dir_fd >= 0) ::close(dir_fd);
  if (!ok || ::listen(fd, 64) != 0) {
    *error = "cannot listen on " + socket_path.string() + ": " + std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return false;
  }
  state_->listen_fd = fd;
  // Must exist before either thread starts: Reap polls it and Watch writes to it.
  state_->wake_fd = ::eventfd(0, EFD_CLOEXEC);
  auto state = state_;
  std::thread([state] { state->Reap(); }).detach();
  std::thread([state] {
    for (;;) {
      int c = ::accept4(state->listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) {
        // After these errors later connections may still succeed, so accepting goes on. Others,
        // such as the one after shutdown, end the thread.
        if (errno == EINTR || errno == ECONNABORTED || errno == EMFILE || errno == ENFILE) continue;
        return;
      }
      pid_t peer = 0;
      // Another user's process is not served, nor one that has ended already.
      if (!PeerIsSameUser(c, &peer) || !state->Watch(peer)) {
        ::close(c);
        continue;
      }
      // The new thread owns the descriptor and closes it when Serve returns. The peer is already
      // watched by now, so the opens it makes have a process whose end is noticed.
      std::thread([state, c, peer] {
        state->Serve(c, peer);
        ::close(c);
      }).detach();
    }
  }).detach();
  return true;
}

}  // namespace ce
