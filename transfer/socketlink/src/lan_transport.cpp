/*
 * Opens a TCP link to the configured host, trying again until it answers or the set-up is ended.
 * The attempts run on a thread of their own, while SetUpSocket watches the flags on the receive
 * thread and joins that thread before it uses the result. The two share only atomics: give_up_
 * goes one way, and the socket, the result and the done mark come back.
 */
#include "kirp/lan_transport.h"

#include "ce/clock.h"
#include "ce/sync.h"
#include "ce/thread.h"

namespace kirp {

LanTransport::LanTransport(LanHost host) : SocketLink(kLanSendPiece), host_(std::move(host)) {}

LanTransport::~LanTransport() { Teardown(); }

ce::SOCKET LanTransport::NewSocket() {
  const ce::SOCKET s = ce::socket(ce::AF_INET, ce::SOCK_STREAM, 0);
  if (s == ce::INVALID_SOCKET) return s;
  const ce::DWORD ms = kLanSendTimeoutMs;
  ce::setsockopt(s, ce::SOL_SOCKET, ce::SO_SNDTIMEO, reinterpret_cast<const char*>(&ms), sizeof ms);
  return s;
}

int LanTransport::SetUpSocket(int) {
  ce::WSADATA data;
  if (ce::WSAStartup(ce::MAKEWORD(1, 1), &data) != 0) {
    MarkSetUpFailed();
    SetError(ce::WSAVERNOTSUPPORTED);
    return -1;
  }
  // Set as soon as WSAStartup succeeds, so that ReleaseSetUp balances it whichever later step
  // fails.
  started_ = true;
  const ce::SOCKET first = NewSocket();
  if (first == ce::INVALID_SOCKET) {
    MarkSetUpFailed();
    TakeSocketError();
    return -1;
  }
  connect_result_ = 0;
  connect_done_ = false;
  give_up_ = false;
  connected_socket_ = ce::INVALID_SOCKET;
  // From here the connect thread owns the first socket; only if it never started is the socket
  // closed below.
  const ce::HANDLE thread = ce::CreateThread([this, first] { return ConnectThread(first); }, 0, nullptr);
  if (!ce::IsValidHandle(thread)) {
    ce::closesocket(first);
    SetError(ce::WSAENOBUFS);
    return -1;
  }
  while (!connect_done_.load(std::memory_order_acquire)) {
    if (SetUpEnds()) {
      give_up_ = true;  // the connect thread stops at its next look
      break;
    }
    WaitFor(kConnectWatchMs, [this] { return connect_done_.load(std::memory_order_acquire); });
  }
  // The thread uses this object, so it is joined even after giving up. A connection made at that
  // very moment still counts here; Connect then looks at the stop and time-out flags itself.
  ce::WaitForSingleObject(thread, ce::INFINITE);
  ce::CloseHandle(thread);
  const ce::SOCKET s = connected_socket_.exchange(ce::INVALID_SOCKET);
  if (connect_result_ != 1 || s == ce::INVALID_SOCKET) {
    if (s != ce::INVALID_SOCKET) ce::closesocket(s);
    // Covers a thread that ended by itself, as when no fresh socket could be had: without an
    // error, Connect could not name a cause.
    if (!StopFlag() && !TimeoutFlag() && Error() == 0) SetError(ce::WSAETIMEDOUT);
    return -1;
  }
  SetDataSocket(s);
  // Frames go out as soon as they are sent: a frame sent in two pieces, or
  // two frames in a row, must not wait for the host's delayed acknowledgement.
  const int no_delay = 1;
  ce::setsockopt(s, ce::IPPROTO_TCP, ce::TCP_NODELAY, reinterpret_cast<const char*>(&no_delay), sizeof no_delay);
  std::uint32_t on = 1;
  if (ce::ioctlsocket(s, ce::FIONBIO, &on) == ce::SOCKET_ERROR) return FailSetUp();
  return 0;
}

void LanTransport::ReleaseSetUp() {
  if (started_) ce::WSACleanup();
  started_ = false;
}

// SetUpEnds also looks at the control value and the link error; those reach the connect thread
// only through give_up_.
bool LanTransport::AttemptsEnd() {
  return give_up_.load(std::memory_order_acquire) || StopFlag() || TimeoutFlag();
}

// Returns true once connected. False with *end untouched means this attempt failed and another may
// follow; false with *end set means no more attempts. select reports a refused connect in the
// failed set and a completed one as writable; neither means the step ran out.
bool LanTransport::Attempt(ce::SOCKET s, bool* end) {
  ce::sockaddr_in to{};
  to.sin_family = ce::AF_INET;
  to.sin_port = ce::htons(host_.port);
  to.sin_addr.s_addr = ce::inet_addr(host_.address.c_str());
  std::uint32_t on = 1;
  ce::ioctlsocket(s, ce::FIONBIO, &on);  // so that the attempt can be watched
  if (ce::connect(s, reinterpret_cast<const ce::sockaddr*>(&to), sizeof to) == 0) return true;
  if (ce::WSAGetLastError() != ce::WSAEWOULDBLOCK) return false;
  for (;;) {
    if (AttemptsEnd()) {
      *end = true;
      return false;
    }
    ce::fd_set writable, failed;
    ce::FdZero(&writable);
    ce::FdZero(&failed);
    ce::FdSet(s, &writable);
    ce::FdSet(s, &failed);
    const ce::timeval step{0, static_cast<long>(kConnectWatchMs * 1000)};
    const int ready = ce::select(0, nullptr, &writable, &failed, &step);
    if (ready == ce::SOCKET_ERROR || ce::FdIsSet(s, &failed)) return false;
    if (ce::FdIsSet(s, &writable)) return true;
  }
}

ce::DWORD LanTransport::ConnectThread(ce::SOCKET first) {
  ce::SOCKET s = first;
  bool end = false;
  while (!end && !AttemptsEnd()) {
    if (Attempt(s, &end)) {
      std::uint32_t off = 0;
      ce::ioctlsocket(s, ce::FIONBIO, &off);
      // The done mark is stored last, because the waiting thread acts on it. The socket now
      // belongs to SetUpSocket.
      connected_socket_ = s;
      connect_result_ = 1;
      connect_done_ = true;
      Wake();
      return 0;
    }
    ce::closesocket(s);  // a failed attempt leaves its socket unusable: the next one gets a fresh one
    // Cleared so that leaving the loop during the pause does not close the same socket twice.
    s = ce::INVALID_SOCKET;
    for (std::uint32_t waited = 0; waited < kConnectPauseMs && !AttemptsEnd(); waited += kConnectWatchMs)
      ce::Sleep(kConnectWatchMs);
    if (AttemptsEnd()) break;
    s = NewSocket();
    if (s == ce::INVALID_SOCKET) break;
  }
  if (s != ce::INVALID_SOCKET) ce::closesocket(s);
  connect_result_ = 0;
  connect_done_ = true;
  Wake();
  return 0;
}

}  // namespace kirp
