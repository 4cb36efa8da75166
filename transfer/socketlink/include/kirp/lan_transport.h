// LanTransport: the link over TCP. The terminal always connects to its
// host's IPv4 address and port (the connect role is not used); a connect
// thread makes the attempts, once a second with a fresh socket each, so that
// the set-up can watch timer 1 and the stop flag while an attempt is under
// way. Sends go in pieces of at most 4096 bytes.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "kirp/socket_link.h"

namespace kirp {

inline constexpr std::size_t kLanSendPiece = 4096;
inline constexpr std::uint32_t kLanSendTimeoutMs = 60000;
inline constexpr std::uint32_t kConnectPauseMs = 1000;
inline constexpr std::uint32_t kConnectWatchMs = 100;

// The host: its IPv4 address as dotted text and its TCP port.
struct LanHost {
  std::string address;
  std::uint16_t port = 0;
};

class LanTransport : public SocketLink {
 public:
  explicit LanTransport(LanHost host);
  ~LanTransport() override;

 protected:
  int SetUpSocket(int role) override;
  void ReleaseSetUp() override;

 private:
  ce::DWORD ConnectThread(ce::SOCKET first);
  // One attempt on `s`: true when connected; false when it failed or the
  // attempts are to end (then *end is set).
  bool Attempt(ce::SOCKET s, bool* end);
  bool AttemptsEnd();
  ce::SOCKET NewSocket();

  const LanHost host_;
  bool started_ = false;  // the socket service was started for this link
  std::atomic<int> connect_result_{0};  // 1 connected
  std::atomic<bool> connect_done_{false};
  std::atomic<bool> give_up_{false};
  std::atomic<ce::SOCKET> connected_socket_{ce::INVALID_SOCKET};
};

}  // namespace kirp
