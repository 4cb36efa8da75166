#include "kirp/socket_link.h"

#include <algorithm>

#include "ce/clock.h"
#include "ce/sync.h"
#include "ce/thread.h"

namespace kirp {

namespace {

// One pass of the receive thread on an idle link: it sleeps on the socket
// this long at most (bytes, a lost link and a stop wake it at once), then
// tests the link with a send of no bytes.
constexpr std::uint32_t kProbePassMs = 50;
// The transfer thread's waits for the ring and the connection: bytes, errors,
// a stop and the flags wake them at once; each goes on after this long.
constexpr std::uint32_t kPassPauseMs = 50;
// While Send runs, or while the ring has no room: at most this long, ending as
// soon as the send is done or the room is there.
constexpr std::uint32_t kBusyPauseMs = 500;
constexpr std::uint32_t kWatchStepMs = 100;
constexpr std::uint32_t kDisconnectStepMs = 100;

}  // namespace

SocketLink::~SocketLink() { Teardown(); }

bool SocketLink::OnTransferThread() const {
  const ce::DWORD owner = transfer_thread_.load(std::memory_order_acquire);
  return owner == 0 || owner == ce::GetCurrentThreadId();
}

void SocketLink::StartTimerSeconds(int seconds) {
  Flags().ClearTimeoutFlag();  // a time-out left from an earlier wait is void
  if (seconds > 0) {
    Flags().StartTimer(static_cast<std::uint32_t>(seconds) * 1000u);
  } else {
    Flags().StopTimer();
  }
}

void SocketLink::TakeSocketError() {
  const int error = ce::WSAGetLastError();
  SetError(error != 0 ? error : ce::WSAENETDOWN);
}

void SocketLink::SetError(int error) {
  int none = 0;
  error_.compare_exchange_strong(none, error, std::memory_order_acq_rel);
  Wake();
}

void SocketLink::Wake() {
  { std::lock_guard<std::mutex> hold(wake_lock_); }
  wake_.notify_all();
}

bool SocketLink::SetUpEnds() {
  return StopFlag() || TimeoutFlag() || control_.load(std::memory_order_acquire) != 0 || Error() != 0;
}

bool SocketLink::PauseWatching(std::uint32_t ms) {
  while (ms > 0) {
    if (SetUpEnds()) return false;
    const std::uint32_t step = std::min(ms, kWatchStepMs);
    ce::Sleep(step);
    ms -= step;
  }
  return !SetUpEnds();
}

void SocketLink::CloseSockets() {
  for (auto* slot : {&data_socket_, &listen_socket_}) {
    const ce::SOCKET s = slot->exchange(ce::INVALID_SOCKET, std::memory_order_acq_rel);
    if (s != ce::INVALID_SOCKET) ce::closesocket(s);
  }
}

int SocketLink::FailSetUp() {
  TakeSocketError();
  CloseSockets();
  return -1;
}

void SocketLink::Teardown() {
  const ce::HANDLE thread = receive_thread_.exchange(nullptr, std::memory_order_acq_rel);
  if (thread != nullptr) {
    SetError(kErrorShutDown);  // whatever still uses the link learns that it is gone
    std::int16_t running = 0;
    control_.compare_exchange_strong(running, 1, std::memory_order_acq_rel);
    Wake();
    ShutReceiving();
    ce::WaitForSingleObject(thread, ce::INFINITE);
    ce::CloseHandle(thread);
  }
  if (watched_ != nullptr) {
    watched_->SetWatcher(nullptr);
    watched_ = nullptr;
  }
  ReleaseSetUp();
  CloseSockets();
}

void SocketLink::ShutReceiving() {
  for (const ce::SOCKET s : {data_socket_.load(), listen_socket_.load()})
    if (s != ce::INVALID_SOCKET) ce::shutdown(s, ce::SD_RECEIVE);
}

int SocketLink::Connect(int role) {
  Teardown();  // what an earlier link left
  transfer_thread_.store(ce::GetCurrentThreadId(), std::memory_order_release);
  watched_ = &Flags();
  watched_->SetWatcher(this);
  StartTimerSeconds(ArmTimeout(kTimeoutConnect));
  connected_.store(-1, std::memory_order_release);
  error_.store(0, std::memory_order_release);
  setup_failed_.store(false, std::memory_order_release);
  control_.store(0, std::memory_order_release);
  const ce::HANDLE thread = ce::CreateThread([this, role] { return ReceiveThread(role); }, 0, nullptr);
  if (!ce::IsValidHandle(thread)) {
    control_.store(-1, std::memory_order_release);
    MarkSetUpFailed();
    SetError(ce::WSAENOBUFS);
  } else {
    ce::SetThreadPriority(thread, kReceiveThreadPriority);
    receive_thread_.store(thread, std::memory_order_release);
  }
  while (Error() == 0 && connected_.load(std::memory_order_acquire) == -1 &&
         control_.load(std::memory_order_acquire) != -1)
    WaitFor(kPassPauseMs, [this] { return connected_.load(std::memory_order_acquire) != -1; });
  StopTimer();
  int result = LinkResult(Step::kConnect);
  if (result == 0 && connected_.load(std::memory_order_acquire) != 1) result = Fail(kStatusLinkLost);
  if (result != 0) Close();
  return result;
}

void SocketLink::Close() {
  if (!OnTransferThread() && receive_thread_.load(std::memory_order_acquire) != nullptr) {
    // Another thread: drop the link; the transfer thread's next step ends it.
    SetError(kErrorShutDown);
    std::int16_t running = 0;
    control_.compare_exchange_strong(running, 1, std::memory_order_acq_rel);
    Wake();
    for (const ce::SOCKET s : {data_socket_.load(), listen_socket_.load()})
      if (s != ce::INVALID_SOCKET) ce::shutdown(s, ce::SD_BOTH);
    return;
  }
  Teardown();
}

int SocketLink::LinkResult(Step step) {
  if (StopFlag()) {
    Flags().ClearStopFlag();
    return Fail(kStatusKeyStop);
  }
  if (TimeoutFlag()) return Fail(step == Step::kConnect ? kStatusConnectTimeOut : kStatusTimeOut);
  if (Error() != 0) {
    const bool cannot_open = step == Step::kConnect && setup_failed_.load(std::memory_order_acquire);
    Teardown();
    return Fail(cannot_open ? kStatusLinkCannotOpen : kStatusLinkLost);
  }
  return 0;
}

int SocketLink::Send(std::size_t length, const std::uint8_t* buffer) {
  sending_.store(true, std::memory_order_release);
  StartTimerSeconds(ArmTimeout(kTimeoutSend));
  const ce::SOCKET s = DataSocket();
  std::size_t sent = 0;
  while (!TimeoutFlag() && !StopFlag() && sent < length && Error() == 0) {
    const std::size_t piece = std::min(length - sent, send_piece_.load(std::memory_order_acquire));
    const int n = ce::send(s, reinterpret_cast<const char*>(buffer + sent), static_cast<int>(piece), 0);
    if (n != ce::SOCKET_ERROR) {
      sent += static_cast<std::size_t>(n);
    } else if (ce::WSAGetLastError() == ce::WSAEWOULDBLOCK) {
      WaitWritable(s);  // the link has no room yet: the same piece again
    } else {
      TakeSocketError();
    }
  }
  // The result is taken while the mark still keeps the receive thread off
  // the socket: a peer that reads these bytes and hangs up at once must not
  // turn a send that went out whole into a lost link.
  StopTimer();
  const int result = LinkResult(Step::kSend);
  sending_.store(false, std::memory_order_release);
  Wake();
  return result;
}

int SocketLink::Receive(std::uint8_t* buffer, std::size_t length) {
  bool delivered = false;
  while (!StopFlag() && !TimeoutFlag()) {
    if (ring_.Take(buffer, length)) {
      delivered = true;
      Wake();  // the receive thread may wait for this room
      break;
    }
    if (Error() != 0) {
      // What came before the link ended is served first; the thread may have
      // placed its last bytes just before it stored the error.
      delivered = ring_.Take(buffer, length);
      break;
    }
    // While the receive thread has no bytes in hand, this thread takes the
    // bytes off the socket itself as they come (one thread woken per frame,
    // not two); else the receive thread wakes it once they are in the ring.
    std::unique_lock<std::mutex> taking(incoming_, std::try_to_lock);
    if (taking.owns_lock()) {
      TakeIn(length);
      continue;
    }
    // Said before the look at the ring, with an exchange that the receive
    // thread's look at what is wanted after its placing is ordered against.
    wanted_.exchange(length);
    WaitFor(kPassPauseMs, [this, length] { return ring_.Held() >= length; });
    wanted_.store(0);
  }
  StopTimer();
  return delivered ? 0 : LinkResult(Step::kReceive);
}

void SocketLink::TakeIn(std::size_t length) {
  if (ring_.Held() >= length) return;  // placed by the receive thread meanwhile
  const ce::SOCKET s = DataSocket();
  Flags().Waiting();
  ce::fd_set readable;
  ce::FdZero(&readable);
  ce::FdSet(s, &readable);
  // Bytes, a lost link and Close wake it at once; the flags are looked at
  // again after the pass.
  const ce::timeval pass{0, static_cast<decltype(ce::timeval::tv_usec)>(Flags().NextLookMs(kLookAgainMs) * 1000)};
  const int ready = ce::select(0, &readable, nullptr, nullptr, &pass);
  if (ready == ce::SOCKET_ERROR) {
    TakeSocketError();
    return;
  }
  if (ready == 0) return;
  // Never more than the ring has room for: the bytes go in behind what the
  // receive thread placed, in the order they came.
  const std::size_t room = std::min(own_area_.size(), ring_.Free() - 1);
  if (room == 0) return;
  const int n = ce::recv(s, reinterpret_cast<char*>(own_area_.data()), static_cast<int>(room), 0);
  if (n > 0) {
    ring_.Put(own_area_.data(), static_cast<std::size_t>(n));
  } else if (n == 0) {
    SetError(kErrorPeerClosed);
  } else if (ce::WSAGetLastError() != ce::WSAEWOULDBLOCK) {
    TakeSocketError();
  }
}

int SocketLink::ArmTimeout(int kind) {
  switch (kind) {
    case kTimeoutConnect:
      return Settings().link.connect_wait;
    case kTimeoutReceive:
      StartTimerOfKind(kind);
      return Settings().link.receive_wait;
    case kTimeoutFrameBody:
      StartTimerOfKind(kind);
      return static_cast<int>(kFrameBodyTimeoutMs / 1000);
    case kTimeoutDisconnect:
      return Settings().link.disconnect_wait;
    case kTimeoutSend:
      return kSendTimeoutSeconds;
    default:
      return 0;
  }
}

int SocketLink::InputPending() { return ring_.Pending() ? 1 : 0; }

void SocketLink::WaitDisconnect() {
  Flags().ClearStopFlag();
  const int wait = Settings().link.disconnect_wait;
  StartTimerSeconds(wait);
  if (wait > 0) {
    while (!TimeoutFlag() && !StopFlag() && Error() == 0) WaitFor(kDisconnectStepMs, [] { return false; });
  }
  Teardown();
  StopTimer();
}

ce::DWORD SocketLink::ReceiveThread(int role) {
  if (SetUpSocket(role) != 0) {
    control_.store(-1, std::memory_order_release);
    Wake();
    return 0;
  }
  ring_.Reset();
  sending_.store(false, std::memory_order_release);
  connected_.store(1, std::memory_order_release);
  Wake();
  const ce::SOCKET s = DataSocket();
  std::size_t waiting = 0;  // received bytes not yet placed in the ring
  // Held from a recv until its bytes are in the ring (the transfer thread
  // takes bytes off the socket itself only while this thread holds none).
  std::unique_lock<std::mutex> taking(incoming_, std::defer_lock);
  while (control_.load(std::memory_order_acquire) == 0 && Error() == 0) {
    if (sending_.load(std::memory_order_acquire)) {
      WaitOnLink(kBusyPauseMs, [this] { return !sending_.load(std::memory_order_acquire); });
      continue;
    }
    if (waiting == 0) {
      if (taking.owns_lock()) taking.unlock();
      // recv only while no Send runs: the probe may have waited into one.
      if (LinkProbe(s) && !sending_.load(std::memory_order_acquire)) {
        taking.lock();  // the bytes may be the transfer thread's already: then there is nothing
        // The transfer thread may have taken the bytes while this thread
        // waited for them and gone on into a Send: keep off the socket then,
        // as above (a peer that hangs up once it has read what is sent must
        // not make that send a lost link).
        if (sending_.load(std::memory_order_acquire)) {
          taking.unlock();
          continue;
        }
        const int n = ce::recv(s, reinterpret_cast<char*>(area_.data()), static_cast<int>(area_.size()), 0);
        if (n > 0) {
          waiting = static_cast<std::size_t>(n);
        } else if (n == 0) {
          SetError(kErrorPeerClosed);
        } else if (ce::WSAGetLastError() != ce::WSAEWOULDBLOCK) {
          TakeSocketError();
        }
      }
    } else {
      WaitOnLink(kBusyPauseMs, [this, waiting] { return ring_.Free() > waiting; });
    }
    if (waiting > 0 && ring_.Put(area_.data(), waiting)) {
      waiting = 0;
      // The transfer thread is woken when what it waits for is all there (or
      // when it may not have said yet what it waits for: it looks at the
      // ring after it has said). The look at what is wanted is a
      // read-modify-write, ordered against the transfer thread's exchange:
      // either it sees what is wanted, or the transfer thread sees the bytes.
      const std::size_t wanted = wanted_.fetch_add(0);
      if (wanted == 0 || ring_.Held() >= wanted) Wake();
    }
  }
  if (taking.owns_lock()) taking.unlock();
  control_.store(-1, std::memory_order_release);
  Wake();
  return 0;
}

void SocketLink::WaitWritable(ce::SOCKET s) {
  ce::fd_set writable;
  ce::FdZero(&writable);
  ce::FdSet(s, &writable);
  // Room wakes it at once; the flags are looked at again after the pass.
  const ce::timeval pass{0, static_cast<decltype(ce::timeval::tv_usec)>(kLookAgainMs * 1000)};
  ce::select(0, nullptr, &writable, nullptr, &pass);
}

bool SocketLink::LinkProbe(ce::SOCKET s) {
  // One pass of the receive thread: up to kProbePassMs for bytes to come.
  ce::fd_set readable;
  ce::FdZero(&readable);
  ce::FdSet(s, &readable);
  const ce::timeval pass{0, static_cast<decltype(ce::timeval::tv_usec)>(kProbePassMs * 1000)};
  const int ready = ce::select(0, &readable, nullptr, nullptr, &pass);
  if (ready == ce::SOCKET_ERROR) {
    TakeSocketError();
    control_.store(1, std::memory_order_release);
    return false;
  }
  if (ready > 0) return true;
  // Nothing came: a send of no bytes tells whether the link still stands.
  if (ce::send(s, nullptr, 0, 0) == ce::SOCKET_ERROR && ce::WSAGetLastError() != ce::WSAEWOULDBLOCK) {
    TakeSocketError();
    control_.store(1, std::memory_order_release);
  }
  return false;
}

}  // namespace kirp
