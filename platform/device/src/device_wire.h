// What the device client and the device host say to each other over the
// terminal's device socket (run/devices.sock): a request, then its reply, on
// one connection at a time; a connection may carry any number of them. Every
// message is a header (body size, operation) and a body of native-endian
// words and byte runs.
#pragma once
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ce::device_wire {

enum class Op : std::uint32_t {
  kOpen = 1,       // u32 access, u32 share, text name -> u32 ok, u32 error, u64 open id
  kClose = 2,      // u64 open id -> no reply
  kIoControl = 3,  // u64 id, u32 code, u32 flags, bytes in, bytes out -> i32 result, u32 error, u32 returned, bytes in, bytes out
  kRead = 4,       // u64 id, u32 size -> i32 result, u32 error, bytes read
  kWrite = 5,      // u64 id, bytes -> i32 result, u32 error, u32 written
  kSeek = 6,       // u64 id, i32 distance, u32 has_high, i32 high, u32 method -> u32 position, u32 error, i32 high
  kListDevices = 7,  // -> u32 count, then per device: text name, text key, text dll, u32 order
};

// Flags of kIoControl: which of the caller's pointers were given.
inline constexpr std::uint32_t kHasIn = 1;
inline constexpr std::uint32_t kHasOut = 2;
inline constexpr std::uint32_t kHasReturned = 4;

// The largest body either side accepts.
inline constexpr std::uint32_t kMaxBody = 64u << 20;

struct Header {
  std::uint32_t body_size;
  std::uint32_t op;
};

class Writer {
 public:
  explicit Writer(std::vector<std::uint8_t>& buf) : buf_(buf) { buf_.clear(); }
  template <class T>
  void Put(T v) {
    static_assert(std::is_trivially_copyable_v<T>);
    auto at = buf_.size();
    buf_.resize(at + sizeof v);
    std::memcpy(buf_.data() + at, &v, sizeof v);
  }
  void Bytes(const void* data, std::uint32_t size) {
    Put(size);
    auto at = buf_.size();
    buf_.resize(at + size);
    if (size) std::memcpy(buf_.data() + at, data, size);
  }
  void Text(const std::u16string& s) { Bytes(s.data(), static_cast<std::uint32_t>(s.size() * 2)); }

 private:
  std::vector<std::uint8_t>& buf_;
};

// Reads what a Writer wrote; every read fails (and stays failed) past the end.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}
  template <class T>
  bool Get(T* v) {
    if (!ok_ || static_cast<std::size_t>(end_ - p_) < sizeof(T)) return ok_ = false;
    std::memcpy(v, p_, sizeof(T));
    p_ += sizeof(T);
    return true;
  }
  // A byte run: its start and size inside the message (no copy).
  bool Bytes(const std::uint8_t** data, std::uint32_t* size) {
    if (!Get(size)) return false;
    if (static_cast<std::size_t>(end_ - p_) < *size) return ok_ = false;
    *data = p_;
    p_ += *size;
    return true;
  }
  bool Text(std::u16string* s) {
    const std::uint8_t* d = nullptr;
    std::uint32_t n = 0;
    if (!Bytes(&d, &n) || n % 2 != 0) return ok_ = false;
    s->assign(n / 2, u'\0');
    if (n) std::memcpy(s->data(), d, n);
    return true;
  }
  bool Ok() const { return ok_; }

 private:
  const std::uint8_t* p_;
  const std::uint8_t* end_;
  bool ok_ = true;
};

// Sends one message whole; false when the peer is gone (EPIPE is not a signal).
bool SendMessage(int fd, Op op, const std::vector<std::uint8_t>& body);

// Receives the messages of one connection, reading ahead so that a message
// usually costs one read.
class Receiver {
 public:
  // The next message; false on end of stream, a broken connection or a body
  // above kMaxBody.
  bool Receive(int fd, Op* op, std::vector<std::uint8_t>* body);
  // Forgets what was read ahead (the connection is dropped).
  void Clear() { start_ = end_ = 0; }

 private:
  bool Fill(int fd, std::size_t need);
  std::vector<std::uint8_t> buf_;
  std::size_t start_ = 0;
  std::size_t end_ = 0;
};

// The terminal's device socket.
std::filesystem::path SocketPath(const std::filesystem::path& terminal_root);

// A Unix socket address for `path`; a path too long for the address is
// reached through the open folder (`*dir_fd` is then set and must stay open
// until the bind or connect is done).
bool SocketAddress(const std::filesystem::path& path, sockaddr_un* addr, socklen_t* len, int* dir_fd);

// Connects to the device socket of a terminal. -1 when nobody listens or the
// listener is not of this user.
int ConnectToHost(const std::filesystem::path& terminal_root);

// True when the peer of `fd` runs as this process's user; `pid` gets its pid.
bool PeerIsSameUser(int fd, pid_t* pid);

}  // namespace ce::device_wire
