// SocketLink: what the IrDA and TCP links share. Connect starts a receive
// thread (priority 3) that sets the socket up (the link's own SetUpSocket),
// then fills a ReceiveRing from it; Receive takes exactly the bytes the
// engine asks for out of the ring; Send writes in pieces on the transfer
// thread. The transfer thread watches timer 1 and the stop flag throughout.
//
// Threads: Connect, Send, Receive, ArmTimeout, InputPending, WaitDisconnect
// and Close run on the transfer thread (the one that called Connect). Close
// from any other thread (the main window on resume) only shuts the link
// down: the receive thread stops, the link's next operation on the transfer
// thread fails with the link lost and finishes it there; sockets are never
// closed under a thread that uses them, and every thread is joined.
//
// Nothing polls: each thread sleeps until what it waits for has changed.
// The receive thread sleeps on the socket (a stop shuts the socket's
// receiving side, which wakes it), or, while a Send runs or the ring has no
// room, until the send ends or the room is there. A Receive that finds too
// few bytes in the ring takes them off the socket itself while the receive
// thread holds none back (so a frame that answers a frame wakes one thread,
// not two), else it sleeps until the receive thread has placed all it asks
// for (woken once, however many pieces the frame came in), the link fails,
// or a flag is set (the flags tell the link, FlagWatcher). Bytes go into the
// ring in the order they came whoever takes them: the incoming side is held
// from a recv until its bytes are placed.
#pragma once
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "ce/handle.h"
#include "ce/socket.h"
#include "kirp/link_transport.h"
#include "kirp/receive_ring.h"

namespace kirp {

inline constexpr std::size_t kReceiveAreaSize = 9000;
inline constexpr int kReceiveThreadPriority = 3;
inline constexpr int kSendTimeoutSeconds = 30;
// Errors of the link itself, stored where a socket error would be.
inline constexpr int kErrorPeerClosed = ce::WSAEDISCON;     // recv gave 0: the peer ended the link
inline constexpr int kErrorShutDown = ce::WSAECONNABORTED;  // Close from another thread
inline constexpr int kErrorNotInteger = -1;                 // the IAS answered something other than an integer

class SocketLink : public LinkTransport, private FlagWatcher {
 public:
  ~SocketLink() override;

  int Open() override { return 0; }
  int Connect(int role) override;
  void Close() override;
  int Send(std::size_t length, const std::uint8_t* buffer) override;
  int Receive(std::uint8_t* buffer, std::size_t length) override;
  int ArmTimeout(int kind) override;
  int InputPending() override;
  void WaitDisconnect() override;

  // The socket error that ended the link (0 while none); for the status log and tests.
  int LinkError() const { return error_.load(std::memory_order_acquire); }

 protected:
  explicit SocketLink(std::size_t send_piece) : send_piece_(send_piece) {}

  // On the receive thread: makes the data socket (and a listening socket)
  // for the role, 0 when the link is up; else -1 with the error stored (or
  // a flag set) and the sockets closed.
  virtual int SetUpSocket(int role) = 0;
  // After the receive thread has ended: what the set-up left to release.
  virtual void ReleaseSetUp() {}

  // For the set-up.
  bool StopFlag() { return Flags().StopFlag(); }
  bool TimeoutFlag() { return Flags().TimeoutFlag(); }
  // The set-up should give up: stop flag, time-out flag, asked to stop, or an error.
  bool SetUpEnds();
  // Pauses `ms` in short steps; false when SetUpEnds() came true meanwhile.
  bool PauseWatching(std::uint32_t ms);
  // Waits up to `ms` milliseconds until `done` holds, the link is asked to
  // stop or has failed, or the stop or time-out flag is set. Every change
  // that can make `done` hold (bytes put in or taken out of the ring, a send
  // ending, a stop, an error, a flag) wakes the wait at once through Wake();
  // a timer that fires only when looked at shortens the wait to its time.
  template <class Done>
  void WaitFor(std::uint32_t ms, Done done) {
    Wait(true, ms, done);
  }
  // Wakes every WaitFor after the state it looks at has changed.
  void Wake();
  void TakeSocketError();
  void SetError(int error);
  int Error() const { return error_.load(std::memory_order_acquire); }
  void MarkSetUpFailed() { setup_failed_.store(true, std::memory_order_release); }
  void SetDataSocket(ce::SOCKET s) { data_socket_.store(s, std::memory_order_release); }
  void SetListenSocket(ce::SOCKET s) { listen_socket_.store(s, std::memory_order_release); }
  ce::SOCKET DataSocket() const { return data_socket_.load(std::memory_order_acquire); }
  void SetSendPiece(std::size_t piece) { send_piece_.store(piece, std::memory_order_release); }
  // Stops and joins the receive thread and closes the sockets; on the
  // transfer thread, and in the destructor of every link class (before its
  // own part goes, as the receive thread runs its SetUpSocket).
  void Teardown();
  // Closes both sockets (each once, whoever comes first).
  void CloseSockets();
  // A failed set-up step: takes the socket error, closes the sockets, -1.
  int FailSetUp();

 private:
  enum class Step { kConnect, kSend, kReceive };
  void FlagSet() override { Wake(); }
  // The receive thread's own waits: as WaitFor, without the flags (they are
  // the transfer thread's to take: a flag left set must not keep this thread
  // busy).
  template <class Done>
  void WaitOnLink(std::uint32_t ms, Done done) {
    Wait(false, ms, done);
  }
  template <class Done>
  void Wait(bool watch_flags, std::uint32_t ms, Done done);
  // Wakes a receive thread that sleeps on the socket: its receiving side shut.
  void ShutReceiving();
  // In Receive, with the incoming side held: up to one pass for bytes on the
  // socket, put into the ring.
  void TakeIn(std::size_t length);
  ce::DWORD ReceiveThread(int role);
  bool LinkProbe(ce::SOCKET s);
  // On the transfer thread: up to one pass for room to send on `s`.
  void WaitWritable(ce::SOCKET s);
  int LinkResult(Step step);
  bool OnTransferThread() const;
  void StartTimerSeconds(int seconds);

  std::atomic<ce::SOCKET> data_socket_{ce::INVALID_SOCKET};
  std::atomic<ce::SOCKET> listen_socket_{ce::INVALID_SOCKET};
  std::atomic<ce::HANDLE> receive_thread_{nullptr};
  std::atomic<ce::DWORD> transfer_thread_{0};
  std::atomic<int> connected_{-1};           // -1 until the receive thread has the link up, then 1
  std::atomic<std::int16_t> control_{-1};    // 0 running, 1 asked to stop, -1 ended
  std::atomic<int> error_{0};
  std::atomic<bool> setup_failed_{false};    // the socket could not be made
  std::atomic<bool> sending_{false};
  std::atomic<std::size_t> send_piece_;
  // Bytes the transfer thread's Receive waits for (0: it does not wait); the
  // receive thread wakes it when the ring holds that many.
  std::atomic<std::size_t> wanted_{0};
  TransferFlags* watched_ = nullptr;  // the flags this link watches while connected
  std::mutex wake_lock_;
  std::condition_variable wake_;
  ReceiveRing ring_;
  std::array<std::uint8_t, kReceiveAreaSize> area_{};  // the receive thread's
  // Whoever takes bytes off the socket holds it until they are in the ring.
  std::mutex incoming_;
  std::array<std::uint8_t, kReceiveAreaSize> own_area_{};  // the transfer thread's, for TakeIn
};

// The longest a wait sleeps without a look at the flags: only a flag set
// without telling (none of the set's timers) is seen this late.
inline constexpr std::uint32_t kLookAgainMs = 20;

template <class Done>
void SocketLink::Wait(bool watch_flags, std::uint32_t ms, Done done) {
  Flags().Waiting();
  const std::uint32_t most = std::min(ms, kLookAgainMs);
  const std::uint32_t sleep = watch_flags ? Flags().NextLookMs(most) : most;
  std::unique_lock<std::mutex> hold(wake_lock_);
  wake_.wait_for(hold, std::chrono::milliseconds(sleep), [&] {
    return done() || control_.load(std::memory_order_acquire) != 0 || Error() != 0 ||
           (watch_flags && (Flags().StopFlag() || Flags().TimeoutFlagRaised()));
  });
}

}  // namespace kirp
