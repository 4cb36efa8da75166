// The socket calls: each finds its socket in the process's table and hands
// the work to the TCP or IrDA side, leaving the error in the thread's last
// error as the platform does.
#include <atomic>
#include <cstring>
#include <mutex>

#include "ce/socket_irda.h"
#include "ce/last_error.h"
#include "ce/socket.h"
#include "irda_socket.h"
#include "socket_object.h"
#include "tcp_socket.h"

namespace ce {

namespace {

// Successful WSAStartup calls not yet matched by a WSACleanup.
std::atomic<int> g_startups{0};

// Guards both hooks, which tests may change while other threads send and receive.
std::mutex g_hook_lock;
std::function<void(SOCKET, int)> g_send_hook;
std::function<void(SOCKET)> g_receive_hook;

void SendHook(SOCKET s, int len) {
  std::function<void(SOCKET, int)> hook;
  {
    std::lock_guard<std::mutex> guard(g_hook_lock);
    // The hook is copied and then run with the lock released, so it may itself install or remove
    // hooks without deadlock. A call already past this point still runs the old one.
    hook = g_send_hook;
  }
  if (hook) hook(s, len);
}

void ReceiveHook(SOCKET s) {
  std::function<void(SOCKET)> hook;
  {
    std::lock_guard<std::mutex> guard(g_hook_lock);
    hook = g_receive_hook;
  }
  if (hook) hook(s);
}

// The result is a parameter because calls that return a SOCKET fail with INVALID_SOCKET and the
// others with SOCKET_ERROR.
template <class T>
T Fail(int error, T result) {
  SetLastError(static_cast<DWORD>(error));
  return result;
}
int Fail(int error) { return Fail(error, SOCKET_ERROR); }
// Turns an error code from the socket objects into a call's result. Success leaves the thread's
// last error as it was.
int Done(int error) { return error == 0 ? 0 : Fail(error); }

// Sets the last error itself, so a caller that gets null just returns its failure value. The
// returned reference keeps the socket alive for the length of the call.
std::shared_ptr<sockets::SocketObject> Find(SOCKET s) {
  auto object = sockets::FindSocket(s);
  if (!object) SetLastError(WSAENOTSOCK);
  return object;
}

// The family is checked before the static cast, and a socket of the other kind gives null. The
// plain pointer is borrowed and good only while the caller holds its shared reference.
sockets::TcpSocket* AsTcp(const std::shared_ptr<sockets::SocketObject>& o) {
  return o && o->Family() == AF_INET ? static_cast<sockets::TcpSocket*>(o.get()) : nullptr;
}
sockets::IrdaSocket* AsIrda(const std::shared_ptr<sockets::SocketObject>& o) {
  return o && o->Family() == AF_IRDA ? static_cast<sockets::IrdaSocket*>(o.get()) : nullptr;
}

bool ReadInet(const sockaddr* name, int namelen, sockets::Ipv4Endpoint* at) {
  if (name == nullptr || namelen < static_cast<int>(sizeof(sockaddr_in))) return false;
  sockaddr_in a;
  // Copied rather than cast, since the caller's pointer may not be aligned for the structure.
  // Address and port stay in network byte order all the way through.
  std::memcpy(&a, name, sizeof a);
  if (a.sin_family != AF_INET) return false;
  at->address = a.sin_addr.s_addr;
  at->port = a.sin_port;
  return true;
}

bool ReadIrda(const sockaddr* name, int namelen, std::uint32_t* device, std::string* service) {
  // The fields take 31 bytes and the structure is padded to 32, so a namelen of 31 is refused.
  if (name == nullptr || namelen < static_cast<int>(sizeof(SOCKADDR_IRDA))) return false;
  SOCKADDR_IRDA a;
  std::memcpy(&a, name, sizeof a);
  if (a.irdaAddressFamily != AF_IRDA) return false;
  *device = IrdaDeviceId(a.irdaDeviceID);
  // A name that fills all 25 bytes has no NUL, hence the bounded length.
  service->assign(a.irdaServiceName, strnlen(a.irdaServiceName, sizeof a.irdaServiceName));
  return true;
}

int WriteInet(const sockets::Ipv4Endpoint& at, sockaddr* name, int* namelen) {
  // A missing buffer means that the caller does not want the address, which is no error. A short
  // one gives WSAEFAULT with nothing written.
  if (name == nullptr || namelen == nullptr) return 0;
  if (*namelen < static_cast<int>(sizeof(sockaddr_in))) return WSAEFAULT;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = at.port;
  a.sin_addr.s_addr = at.address;
  std::memcpy(name, &a, sizeof a);
  *namelen = sizeof a;
  return 0;
}

int WriteIrda(std::uint32_t device, sockaddr* name, int* namelen) {
  if (name == nullptr || namelen == nullptr) return 0;
  if (*namelen < static_cast<int>(sizeof(SOCKADDR_IRDA))) return WSAEFAULT;
  SOCKADDR_IRDA a{};
  a.irdaAddressFamily = AF_IRDA;
  SetIrdaDeviceId(a.irdaDeviceID, device);
  std::memcpy(name, &a, sizeof a);
  *namelen = sizeof a;
  return 0;
}

}  // namespace

void SetSocketSendHookForTest(std::function<void(SOCKET, int)> hook) {
  std::lock_guard<std::mutex> guard(g_hook_lock);
  g_send_hook = std::move(hook);
}

void SetSocketReceiveHookForTest(std::function<void(SOCKET)> hook) {
  std::lock_guard<std::mutex> guard(g_hook_lock);
  g_receive_hook = std::move(hook);
}

int WSAStartup(WORD version, WSADATA* data) {
  // The major version is in the low byte: 0x0101 is 1.1 and passes, 0x0001 is 1.0 and is refused.
  const BYTE major = static_cast<BYTE>(version), minor = static_cast<BYTE>(version >> 8);
  // The error is the return value itself; the last error is not set and the startup is not
  // counted.
  if (major < 1 || (major == 1 && minor < 1)) return WSAVERNOTSUPPORTED;
  if (data != nullptr) {
    std::memset(data, 0, sizeof *data);
    // A request for 2.0 or above is answered with 2.2, while a 1.x request gets its own version
    // back.
    data->wVersion = major >= 2 ? MAKEWORD(2, 2) : version;
    data->wHighVersion = MAKEWORD(2, 2);
    std::strcpy(data->szDescription, "ORVIK sockets: TCP/IP and IrDA");
    std::strcpy(data->szSystemStatus, "Running");
    data->iMaxSockets = 1024;
  }
  ++g_startups;
  return 0;
}

int WSACleanup() {
  if (g_startups.load() <= 0) return Fail(WSANOTINITIALISED);
  --g_startups;
  return 0;
}

int WSAGetLastError() { return static_cast<int>(GetLastError()); }
void WSASetLastError(int error) { SetLastError(static_cast<DWORD>(error)); }

SOCKET socket(int af, int type, int protocol) {
  // Tested before the family, so a wrong type is reported even when the family is unknown too.
  if (type != SOCK_STREAM) return Fail(WSAESOCKTNOSUPPORT, INVALID_SOCKET);
  int error = 0;
  std::shared_ptr<sockets::SocketObject> object;
  if (af == AF_INET) {
    if (protocol != 0 && protocol != IPPROTO_TCP) return Fail(WSAEPROTONOSUPPORT, INVALID_SOCKET);
    object = sockets::TcpSocket::Create(&error);
  } else if (af == AF_IRDA) {
    if (protocol != 0) return Fail(WSAEPROTONOSUPPORT, INVALID_SOCKET);
    object = sockets::IrdaSocket::Create(&error);
  } else {
    return Fail(WSAEAFNOSUPPORT, INVALID_SOCKET);
  }
  if (!object) return Fail(error, INVALID_SOCKET);
  const SOCKET s = sockets::AddSocket(object);
  // 0 is the table's sign that it took no socket; the object is then freed on return.
  if (s == 0) return Fail(WSAEMFILE, INVALID_SOCKET);
  return s;
}

int closesocket(SOCKET s) {
  // Taken out of the table first, so new calls on s fail with WSAENOTSOCK while Close wakes those
  // already running. The object goes when the last of them drops its reference.
  auto object = sockets::RemoveSocket(s);
  if (!object) return Fail(WSAENOTSOCK);
  object->Close();
  return 0;
}

int shutdown(SOCKET s, int how) {
  auto o = Find(s);
  if (!o) return SOCKET_ERROR;
  // The value is handed on unchanged, so only the three SD_ values may pass.
  if (how < SD_RECEIVE || how > SD_BOTH) return Fail(WSAEINVAL);
  return Done(o->Shutdown(how));
}

int bind(SOCKET s, const sockaddr* name, int namelen) {
  auto o = Find(s);
  if (!o) return SOCKET_ERROR;
  if (auto* tcp = AsTcp(o)) {
    sockets::Ipv4Endpoint at;
    if (!ReadInet(name, namelen, &at)) return Fail(WSAEFAULT);
    return Done(tcp->Bind(at));
  }
  // What is not TCP is IrDA here, because socket() makes no other kind; AsIrda below therefore
  // cannot give null.
  std::uint32_t device = 0;
  std::string service;
  if (!ReadIrda(name, namelen, &device, &service)) return Fail(WSAEFAULT);
  if (device != 0) return Fail(WSAEADDRNOTAVAIL);  // only this device's own address
  return Done(AsIrda(o)->Bind(service));
}

int listen(SOCKET s, int backlog) {
  auto o = Find(s);
  if (!o) return SOCKET_ERROR;
  return Done(o->Listen(backlog));
}

SOCKET accept(SOCKET s, sockaddr* addr, int* addrlen) {
  auto o = Find(s);
  if (!o) return INVALID_SOCKET;
  int error = 0;
  auto accepted = o->Accept(&error);
  if (!accepted) return Fail(error, INVALID_SOCKET);
  if (auto* tcp = AsTcp(accepted)) {
    sockets::Ipv4Endpoint peer;
    if (tcp->PeerEndpoint(&peer) == 0) WriteInet(peer, addr, addrlen);
  } else {
    WriteIrda(AsIrda(accepted)->PeerId(), addr, addrlen);
  }
  const SOCKET value = sockets::AddSocket(accepted);
  if (value == 0) {
    // The connection is already made, and without a table entry the caller would have no value to
    // close it by.
    accepted->Close();
    return Fail(WSAEMFILE, INVALID_SOCKET);
  }
  return value;
}

int connect(SOCKET s, const sockaddr* name, int namelen) {
  auto o = Find(s);
  if (!o) return SOCKET_ERROR;
  if (auto* tcp = AsTcp(o)) {
    sockets::Ipv4Endpoint to;
    if (!ReadInet(name, namelen, &to)) return Fail(WSAEFAULT);
    return Done(tcp->Connect(to));
  }
  std::uint32_t device = 0;
  std::string service;
  if (!ReadIrda(name, namelen, &device, &service)) return Fail(WSAEFAULT);
  return Done(AsIrda(o)->Connect(device, service));
}

int send(SOCKET s, const char* buf, int len, int flags) {
  auto o = Find(s);
  if (!o) return SOCKET_ERROR;
  if (len < 0 || (len > 0 && buf == nullptr)) return Fail(WSAEFAULT);
  if (flags != 0) return Fail(WSAEOPNOTSUPP);
  // Runs after the argument checks and before the data goes out, so a test also sees sends that
  // then fail, and those of length 0.
  SendHook(s, len);
  int error = 0;
  const long n = o->Send(buf, static_cast<std::size_t>(len), &error);
  return n < 0 ? Fail(error) : static_cast<int>(n);
}

int recv(SOCKET s, char* buf, int len, int flags) {
  auto o = Find(s);
  if (!o) return SOCKET_ERROR;
  if (len < 0 || (len > 0 && buf == nullptr)) return Fail(WSAEFAULT);
  if (flags != 0) return Fail(WSAEOPNOTSUPP);
  int error = 0;
  // Called with no lock held and before Receive looks for data, so a test can act, for instance
  // close the socket, just ahead of the wait.
  ReceiveHook(s);
  const long n = o->Receive(buf, static_cast<std::size_t>(len), &error);
  return n < 0 ? Fail(error) : static_cast<int>(n);
}

int ioctlsocket(SOCKET s, long cmd, std::uint32_t* argp) {
  auto o = Find(s);
  if (!o) return SOCKET_ERROR;
  if (argp == nullptr) return Fail(WSAEFAULT);
  if (cmd == FIONBIO) return Done(o->SetNonBlocking(*argp != 0));
  if (cmd == FIONREAD) return Done(o->BytesWaiting(argp));
  return Fail(WSAEINVAL);
}

int setsockopt(SOCKET s, int level, int optname, const char* optval, int optlen) {
  auto o = Find(s);
  if (!o) return SOCKET_ERROR;
  if (optval == nullptr || optlen < 0) return Fail(WSAEFAULT);
  // Handled before the common length check because each IrLMP option tests its own size. On a TCP
  // socket this level is unknown.
  if (level == SOL_IRLMP) {
    auto* irda = AsIrda(o);
    return irda ? Done(irda->SetOption(optname, optval, optlen)) : Fail(WSAENOPROTOOPT);
  }
  auto* tcp = AsTcp(o);
  if (tcp == nullptr) return Fail(WSAENOPROTOOPT);
  // The on/off options need a full four bytes as well; a one-byte flag is refused.
  if (optlen < static_cast<int>(sizeof(DWORD))) return Fail(WSAEFAULT);
  DWORD value = 0;
  std::memcpy(&value, optval, sizeof value);
  if (level == SOL_SOCKET && optname == SO_SNDTIMEO) return Done(tcp->SetSendTimeout(value));
  if (level == SOL_SOCKET && optname == SO_RCVTIMEO) return Done(tcp->SetReceiveTimeout(value));
  if (level == SOL_SOCKET && optname == SO_REUSEADDR) return Done(tcp->SetReuseAddress(value != 0));
  if (level == IPPROTO_TCP && optname == TCP_NODELAY) return Done(tcp->SetNoDelay(value != 0));
  return Fail(WSAENOPROTOOPT);
}

int getsockopt(SOCKET s, int level, int optname, char* optval, int* optlen) {
  auto o = Find(s);
  if (!o) return SOCKET_ERROR;
  if (optval == nullptr || optlen == nullptr) return Fail(WSAEFAULT);
  if (level == SOL_IRLMP) {
    auto* irda = AsIrda(o);
    return irda ? Done(irda->GetOption(optname, optval, optlen)) : Fail(WSAENOPROTOOPT);
  }
  if (level == SOL_SOCKET && optname == SO_ERROR) {
    // Tested before the pending error is taken, so a call with too short a buffer leaves that
    // error alone.
    if (*optlen < static_cast<int>(sizeof(int))) return Fail(WSAEFAULT);
    auto* tcp = AsTcp(o);
    // IrDA sockets keep no pending error and answer 0.
    const int error = tcp ? tcp->TakePendingError() : 0;
    std::memcpy(optval, &error, sizeof error);
    *optlen = sizeof error;
    return 0;
  }
  return Fail(WSAENOPROTOOPT);
}

int getsockname(SOCKET s, sockaddr* name, int* namelen) {
  auto o = Find(s);
  if (!o) return SOCKET_ERROR;
  auto* tcp = AsTcp(o);
  if (tcp == nullptr) return Fail(WSAEOPNOTSUPP);
  sockets::Ipv4Endpoint at;
  if (int error = tcp->LocalEndpoint(&at); error != 0) return Fail(error);
  return Done(WriteInet(at, name, namelen));
}

int getpeername(SOCKET s, sockaddr* name, int* namelen) {
  auto o = Find(s);
  if (!o) return SOCKET_ERROR;
  if (auto* irda = AsIrda(o)) {
    // A peer id of 0 means there is no connection.
    if (irda->PeerId() == 0) return Fail(WSAENOTCONN);
    return Done(WriteIrda(irda->PeerId(), name, namelen));
  }
  sockets::Ipv4Endpoint at;
  // AsTcp cannot give null here, since the IrDA case has already returned.
  if (int error = AsTcp(o)->PeerEndpoint(&at); error != 0) return Fail(error);
  return Done(WriteInet(at, name, namelen));
}

}  // namespace ce
