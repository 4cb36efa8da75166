// Sockets: TCP/IPv4 stream sockets over the host's own network, and IrDA
// stream sockets over the simulated infrared medium (ce/irda.h,
// ce/irda_medium.h). The calls answer as the platform's socket calls do: a
// result of SOCKET_ERROR or INVALID_SOCKET with the reason in
// WSAGetLastError (ce/socket_error.h).
//
// Socket values are never reused within a process, so a value that another
// thread has closed fails with WSAENOTSOCK instead of reaching a new socket,
// and a call running on one thread keeps its socket alive until it returns
// even when another thread closes the socket (closesocket wakes it).
//
// This header names its constants as the platform does; the host's socket
// headers use some of the same names as macros, so a file includes one or
// the other, never both.
#pragma once
#if defined(AF_INET) || defined(SOL_SOCKET) || defined(FIONBIO) || defined(SO_SNDTIMEO)
#error "ce/socket.h and the host's socket headers do not mix in one file"
#endif

#include <cstddef>
#include <cstdint>
#include <functional>

#include "ce/socket_error.h"
#include "ce/types.h"

namespace ce {

using SOCKET = std::uintptr_t;
inline constexpr SOCKET INVALID_SOCKET = ~SOCKET{0};
inline constexpr int SOCKET_ERROR = -1;

inline constexpr int AF_UNSPEC = 0;
inline constexpr int AF_INET = 2;
inline constexpr int AF_IRDA = 22;
inline constexpr int SOCK_STREAM = 1;
inline constexpr int IPPROTO_TCP = 6;

inline constexpr int SOL_SOCKET = 0xFFFF;
inline constexpr int SO_ERROR = 0x1007;
inline constexpr int SO_SNDTIMEO = 0x1005;  // DWORD milliseconds, 0 without limit
inline constexpr int SO_RCVTIMEO = 0x1006;
inline constexpr int SO_REUSEADDR = 0x0004;
inline constexpr int TCP_NODELAY = 0x0001;  // level IPPROTO_TCP

inline constexpr long FIONBIO = 0x8004667E;   // argument not 0: non-blocking mode
inline constexpr long FIONREAD = 0x4004667F;  // bytes that a recv would take now

inline constexpr int SD_RECEIVE = 0;
inline constexpr int SD_SEND = 1;
inline constexpr int SD_BOTH = 2;

struct WSADATA {
  WORD wVersion;
  WORD wHighVersion;
  char szDescription[257];
  char szSystemStatus[129];
  std::uint16_t iMaxSockets;
  std::uint16_t iMaxUdpDg;
  char* lpVendorInfo;
};
inline constexpr WORD MAKEWORD(BYTE low, BYTE high) { return static_cast<WORD>(low | (high << 8)); }

struct sockaddr {
  std::uint16_t sa_family;
  char sa_data[14];
};
struct in_addr {
  std::uint32_t s_addr;  // network byte order
};
struct sockaddr_in {
  std::int16_t sin_family;
  std::uint16_t sin_port;  // network byte order
  in_addr sin_addr;
  char sin_zero[8];
};
inline constexpr std::uint32_t INADDR_ANY = 0;
inline constexpr std::uint32_t INADDR_NONE = 0xFFFFFFFF;
inline constexpr std::uint32_t INADDR_LOOPBACK = 0x7F000001;  // host byte order

inline constexpr std::size_t kSocketSetSize = 64;
struct fd_set {
  UINT fd_count;
  SOCKET fd_array[kSocketSetSize];
};
struct timeval {
  long tv_sec;
  long tv_usec;
};
// The set helpers (the host's FD_* names are macros).
inline void FdZero(fd_set* set) { set->fd_count = 0; }
void FdSet(SOCKET s, fd_set* set);
void FdClr(SOCKET s, fd_set* set);
bool FdIsSet(SOCKET s, const fd_set* set);

int WSAStartup(WORD version, WSADATA* data);  // 0, or WSAVERNOTSUPPORTED below 1.1
int WSACleanup();
int WSAGetLastError();
void WSASetLastError(int error);

// af AF_INET or AF_IRDA, type SOCK_STREAM, protocol 0 (or IPPROTO_TCP for AF_INET).
SOCKET socket(int af, int type, int protocol);
int closesocket(SOCKET s);
int shutdown(SOCKET s, int how);
int bind(SOCKET s, const sockaddr* name, int namelen);
int listen(SOCKET s, int backlog);
SOCKET accept(SOCKET s, sockaddr* addr, int* addrlen);
// On a non-blocking socket a TCP connect answers WSAEWOULDBLOCK and goes on;
// select then reports the socket writable when it connected, or in the
// exception set when it failed (SO_ERROR tells why).
int connect(SOCKET s, const sockaddr* name, int namelen);
int send(SOCKET s, const char* buf, int len, int flags);
int recv(SOCKET s, char* buf, int len, int flags);
// nfds is not used. A null timeout waits without limit; {0, 0} looks once.
// Returns the number of sockets left in the three sets.
int select(int nfds, fd_set* readfds, fd_set* writefds, fd_set* exceptfds, const timeval* timeout);
int ioctlsocket(SOCKET s, long cmd, std::uint32_t* argp);
int setsockopt(SOCKET s, int level, int optname, const char* optval, int optlen);
int getsockopt(SOCKET s, int level, int optname, char* optval, int* optlen);
int getsockname(SOCKET s, sockaddr* name, int* namelen);
int getpeername(SOCKET s, sockaddr* name, int* namelen);

std::uint16_t htons(std::uint16_t v);
std::uint16_t ntohs(std::uint16_t v);
std::uint32_t htonl(std::uint32_t v);
std::uint32_t ntohl(std::uint32_t v);
// Tests: `hook` sees the socket and the length of every send call before it
// goes out (null takes it away).
void SetSocketSendHookForTest(std::function<void(SOCKET, int)> hook);
// Tests: `hook` sees the socket of every receive call as it goes to wait for
// data (null takes it away).
void SetSocketReceiveHookForTest(std::function<void(SOCKET)> hook);

// Dotted decimal ("192.168.0.5") to an address in network byte order;
// INADDR_NONE when the text is not one.
std::uint32_t inet_addr(const char* text);

}  // namespace ce
