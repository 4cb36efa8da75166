/*
 * Carries the socket calls of one IrDA socket over to a station of the simulated medium, which all
 * IrDA sockets of the process's current terminal share. A socket starts with neither end: Bind
 * gives it a listener, Connect or a listener's Accept gives it a connection, and it never trades
 * one for the other. The lock guards these two pointers and the nine-wire flag. Calls that may
 * wait copy the pointer under the lock and wait without it, so Close can get in and shut the link
 * down under them. Nine-wire mode must be chosen before either end exists.
 */
#include "irda_socket.h"

#include <algorithm>
#include <cstring>

#include "ce/socket_irda.h"
#include "ce/terminal.h"

namespace ce::sockets {

namespace {

// The station of this process's terminal, shared by its IrDA sockets and
// closed with the last of them.
std::shared_ptr<irda::Station> CurrentStation(int* error) {
  static std::mutex lock;
  // A weak pointer, so this cache does not itself keep the station open once the sockets are gone.
  static std::weak_ptr<irda::Station> current;
  if (!Terminal::HasCurrent()) {
    *error = WSAENETDOWN;
    return nullptr;
  }
  const std::filesystem::path root = Terminal::Current().Root();
  // Held over both the lookup and the opening, so two threads creating their first sockets
  // together end up with one station.
  std::lock_guard<std::mutex> guard(lock);
  auto station = current.lock();
  // A terminal with another root gets a station of its own; sockets made earlier keep the one they
  // hold. After a failed Open the cache is empty and the next call tries again.
  if (!station || station->Root() != root) {
    station = irda::Station::Open(root, error);
    current = station;
  }
  return station;
}

// The fixed-size fields need not end in a NUL: a full field yields all of its room characters, and
// the read never goes past it.
std::string TextOf(const char* field, std::size_t room) { return std::string(field, strnlen(field, room)); }

}  // namespace

std::shared_ptr<IrdaSocket> IrdaSocket::Create(int* error) {
  auto station = CurrentStation(error);
  if (!station) return nullptr;
  // Taken before station is moved from; within the constructor call below the pointer could
  // already be empty.
  const std::uint32_t token = station->NewToken();
  return std::shared_ptr<IrdaSocket>(new IrdaSocket(std::move(station), token));
}

IrdaSocket::IrdaSocket(std::shared_ptr<irda::Station> station, std::uint32_t token)
    : station_(std::move(station)), token_(token) {}

IrdaSocket::~IrdaSocket() {
  listener_.reset();
  connection_.reset();
  // Needed here as well as in Close, because a socket that found no place in the table is dropped
  // without being closed.
  station_->RemoveIas(token_);
}

void IrdaSocket::Close() {
  // Set before the lock is taken, so a Receive that starts from now on no longer asks to wait.
  closed_ = true;
  std::lock_guard<std::mutex> guard(state_lock_);
  // The ends are shut down but not released: another thread may be inside a call on them with its
  // own reference. 2 is SD_BOTH.
  if (connection_) connection_->Shutdown(2);
  if (listener_) listener_->Shutdown();
  station_->RemoveIas(token_);
}

int IrdaSocket::Bind(const std::string& service) {
  std::lock_guard<std::mutex> guard(state_lock_);
  if (listener_ || connection_) return WSAEINVAL;
  int error = 0;
  // The nine-wire flag is handed over here, so a later change could not reach the listener. A
  // failed bind leaves listener_ null, and the socket can be bound again.
  listener_ = station_->Bind(service, nine_wire_, &error);
  return listener_ ? 0 : error;
}

int IrdaSocket::Listen(int backlog) {
  std::lock_guard<std::mutex> guard(state_lock_);
  if (!listener_) return connection_ ? WSAEISCONN : WSAEINVAL;
  return listener_->Listen(backlog);
}

std::shared_ptr<SocketObject> IrdaSocket::Accept(int* error) {
  std::shared_ptr<irda::Listener> listener;
  bool nine_wire = false;
  {
    std::lock_guard<std::mutex> guard(state_lock_);
    listener = listener_;
    nine_wire = nine_wire_;
  }
  if (!listener) {
    *error = WSAEINVAL;
    return nullptr;
  }
  // Waits on the local reference with the state lock released; holding it would block Close until
  // a peer came.
  std::unique_ptr<irda::Connection> link = listener->Accept(!non_blocking_, error);
  if (!link) return nullptr;
  // The accepted socket shares the station but gets its own token, so closing it does not remove
  // the IAS entries of the listening socket.
  std::shared_ptr<IrdaSocket> accepted(new IrdaSocket(station_, station_->NewToken()));
  accepted->nine_wire_ = nine_wire;
  accepted->non_blocking_ = non_blocking_.load();  // an accepted socket takes the listening socket's mode
  accepted->connection_ = std::move(link);
  return accepted;
}

int IrdaSocket::Connect(std::uint32_t device, const std::string& service) {
  std::lock_guard<std::mutex> guard(state_lock_);
  if (connection_) return WSAEISCONN;
  if (listener_) return WSAEINVAL;
  int error = 0;
  // The lock stays held during the attempt, so two threads cannot both give this socket a
  // connection. After a failure connection_ is null and connect may be tried again.
  connection_ = station_->Connect(device, service, nine_wire_, &error);
  return connection_ ? 0 : error;
}

long IrdaSocket::Send(const void* data, std::size_t size, int* error) {
  std::shared_ptr<irda::Connection> link;
  {
    std::lock_guard<std::mutex> guard(state_lock_);
    link = connection_;
  }
  if (!link) {
    *error = WSAENOTCONN;
    return -1;
  }
  return link->Send(data, size, !non_blocking_, error);
}

long IrdaSocket::Receive(void* data, std::size_t size, int* error) {
  std::shared_ptr<irda::Connection> link;
  {
    std::lock_guard<std::mutex> guard(state_lock_);
    link = connection_;
  }
  if (!link) {
    *error = WSAENOTCONN;
    return -1;
  }
  // Tested after the connection, so an empty read still reports WSAENOTCONN on an unconnected
  // socket.
  if (size == 0) return 0;
  return link->Receive(data, size, !non_blocking_ && !closed_, error);
}

int IrdaSocket::Shutdown(int how) {
  std::lock_guard<std::mutex> guard(state_lock_);
  if (!connection_) return WSAENOTCONN;
  connection_->Shutdown(how);
  return 0;
}

int IrdaSocket::SetNonBlocking(bool on) {
  non_blocking_ = on;
  return 0;
}

int IrdaSocket::BytesWaiting(std::uint32_t* count) {
  *count = 0;
  return 0;
}

bool IrdaSocket::Ready(Readiness kind) {
  std::shared_ptr<irda::Listener> listener;
  std::shared_ptr<irda::Connection> link;
  {
    std::lock_guard<std::mutex> guard(state_lock_);
    listener = listener_;
    link = connection_;
  }
  switch (kind) {
    case Readiness::kRead:
      // For a listening socket, readable means that a connection can be accepted. A socket with
      // neither end is ready for nothing.
      if (listener) return listener->WaitAcceptable(0);
      return link && link->Readable();
    case Readiness::kWrite:
      return link && link->Writable();
    case Readiness::kExcept:
      return false;
  }
  return false;
}

int IrdaSocket::WaitFd() const {
  std::lock_guard<std::mutex> guard(state_lock_);
  if (listener_) return listener_->HostFd();
  if (connection_) return connection_->HostFd();
  // With no descriptor, select leaves the socket out of its poll and just asks Ready again after
  // each slice.
  return -1;
}

std::uint32_t IrdaSocket::PeerId() const {
  std::lock_guard<std::mutex> guard(state_lock_);
  // 0 stands for no peer, and getpeername relies on that.
  return connection_ ? connection_->PeerId() : 0;
}

int IrdaSocket::SetOption(int name, const void* value, int size) {
  switch (name) {
    case IRLMP_9WIRE_MODE: {
      if (size < static_cast<int>(sizeof(int))) return WSAEFAULT;
      if (!station_->Self().nine_wire) return WSAENOPROTOOPT;
      std::lock_guard<std::mutex> guard(state_lock_);
      if (listener_ || connection_) return WSAEISCONN;
      int on = 0;
      std::memcpy(&on, value, sizeof on);
      nine_wire_ = on != 0;
      return 0;
    }
    case IRLMP_IAS_SET: {
      if (size < static_cast<int>(sizeof(IAS_SET))) return WSAEFAULT;
      IAS_SET set;
      // Copied out because the caller's buffer is plain bytes with no promise of alignment. The
      // whole structure of 1352 bytes is required, even for an integer.
      std::memcpy(&set, value, sizeof set);
      irda::AttribValue attrib;
      // Relies on the medium's type values matching the IAS_ATTRIB constants. Other types are
      // refused below, before the station sees them.
      attrib.type = static_cast<irda::AttribType>(set.irdaAttribType);
      if (set.irdaAttribType == IAS_ATTRIB_INT) {
        attrib.integer = set.irdaAttribute.irdaAttribInt;
      } else if (set.irdaAttribType == IAS_ATTRIB_OCTETSEQ) {
        const auto& seq = set.irdaAttribute.irdaAttribOctetSeq;
        if (seq.Len > irda::kAttribValueMax) return WSAEINVAL;
        attrib.bytes.assign(reinterpret_cast<const char*>(seq.OctetSeq), seq.Len);
      } else if (set.irdaAttribType == IAS_ATTRIB_STR) {
        const auto& str = set.irdaAttribute.irdaAttribUsrStr;
        // Len comes from the caller and must stay within the 256 bytes of UsrStr: 256 passes, 257
        // is refused.
        if (str.Len > sizeof str.UsrStr) return WSAEINVAL;
        attrib.bytes.assign(reinterpret_cast<const char*>(str.UsrStr), str.Len);
        attrib.charset = str.CharSet;
      } else {
        return WSAEINVAL;
      }
      return station_->SetIas(token_, TextOf(set.irdaClassName, sizeof set.irdaClassName),
                              TextOf(set.irdaAttribName, sizeof set.irdaAttribName), attrib);
    }
    default:
      return WSAENOPROTOOPT;
  }
}

int IrdaSocket::GetOption(int name, void* value, int* size) {
  switch (name) {
    case IRLMP_ENUMDEVICES: {
      const int head = static_cast<int>(offsetof(DEVICELIST, Device));
      if (*size < head) return WSAEFAULT;
      // Entries are 29 bytes after a 4-byte count. A 70-byte buffer has room for (70 - 4) / 29 = 2
      // of them and reports 62 bytes used; a 4-byte buffer gets just a count of 0.
      const std::size_t room = static_cast<std::size_t>(*size - head) / sizeof(IRDA_DEVICE_INFO);
      const std::vector<irda::DeviceInfo> found = station_->Discover();
      const std::uint32_t count = static_cast<std::uint32_t>(std::min(room, found.size()));
      auto* bytes = static_cast<std::uint8_t*>(value);
      std::memcpy(bytes, &count, sizeof count);
      for (std::uint32_t i = 0; i < count; ++i) {
        IRDA_DEVICE_INFO info{};
        SetIrdaDeviceId(info.irdaDeviceID, found[i].id);
        std::memcpy(info.irdaDeviceName, found[i].nickname.data(),
                    std::min(found[i].nickname.size(), sizeof info.irdaDeviceName));
        std::memcpy(bytes + head + i * sizeof info, &info, sizeof info);
      }
      *size = head + static_cast<int>(count * sizeof(IRDA_DEVICE_INFO));
      return 0;
    }
    case IRLMP_IAS_QUERY: {
      if (*size < static_cast<int>(sizeof(IAS_QUERY))) return WSAEFAULT;
      IAS_QUERY query;
      std::memcpy(&query, value, sizeof query);
      irda::AttribValue attrib;
      const int error = station_->QueryIas(IrdaDeviceId(query.irdaDeviceID),
                                           TextOf(query.irdaClassName, sizeof query.irdaClassName),
                                           TextOf(query.irdaAttribName, sizeof query.irdaAttribName), &attrib);
      if (error != 0) return error;
      // Clears the caller's old value, so bytes past the new one come back as zero. Until the
      // final copy the work is on a local structure, and a failed query leaves the caller's buffer
      // untouched.
      std::memset(&query.irdaAttribute, 0, sizeof query.irdaAttribute);
      query.irdaAttribType = static_cast<std::uint32_t>(attrib.type);
      if (attrib.type == irda::AttribType::kInteger) {
        query.irdaAttribute.irdaAttribInt = attrib.integer;
      } else if (attrib.type == irda::AttribType::kOctets) {
        auto& seq = query.irdaAttribute.irdaAttribOctetSeq;
        // A longer value is cut to the 1024 bytes of the field, and Len tells the length after the
        // cut; strings are cut to 256 in the same way.
        seq.Len = static_cast<std::uint32_t>(std::min(attrib.bytes.size(), sizeof seq.OctetSeq));
        std::memcpy(seq.OctetSeq, attrib.bytes.data(), seq.Len);
      } else if (attrib.type == irda::AttribType::kString) {
        auto& str = query.irdaAttribute.irdaAttribUsrStr;
        str.Len = static_cast<std::uint32_t>(std::min(attrib.bytes.size(), sizeof str.UsrStr));
        str.CharSet = attrib.charset;
        std::memcpy(str.UsrStr, attrib.bytes.data(), str.Len);
      }
      std::memcpy(value, &query, sizeof query);
      *size = sizeof query;
      return 0;
    }
    case IRLMP_SEND_PDU_LEN: {
      if (*size < static_cast<int>(sizeof(int))) return WSAEFAULT;
      std::lock_guard<std::mutex> guard(state_lock_);
      if (!connection_) return WSAENOTCONN;
      const int pdu = static_cast<int>(connection_->SendPduSize());
      std::memcpy(value, &pdu, sizeof pdu);
      *size = sizeof pdu;
      return 0;
    }
    case IRLMP_9WIRE_MODE: {
      if (*size < static_cast<int>(sizeof(int))) return WSAEFAULT;
      std::lock_guard<std::mutex> guard(state_lock_);
      const int on = nine_wire_ ? 1 : 0;
      std::memcpy(value, &on, sizeof on);
      *size = sizeof on;
      return 0;
    }
    default:
      return WSAENOPROTOOPT;
  }
}

}  // namespace ce::sockets
