// IrdaTransport: the link over an infrared IrCOMM connection. The waiting
// side offers the service "IrDA:IrCOMM" and accepts; the initiating side
// looks for a device in range once a second, asks its IAS for the IrCOMM
// LSAP selector and connects to it. Sends go in pieces of the socket's send
// PDU size.
#pragma once
#include "kirp/socket_link.h"

namespace kirp {

inline constexpr const char* kIrcommService = "IrDA:IrCOMM";
inline constexpr const char* kLsapSelAttribute = "IrDA:TinyTP:LsapSel";
inline constexpr std::uint32_t kDiscoveryPauseMs = 1000;
inline constexpr std::uint32_t kAcceptPauseMs = 100;
inline constexpr int kListenBacklog = 5;

class IrdaTransport : public SocketLink {
 public:
  // `nine_wire_off`: the command line's "/8"; the nine-wire mode is not asked for.
  explicit IrdaTransport(bool nine_wire_off = false);
  ~IrdaTransport() override;

 protected:
  int SetUpSocket(int role) override;

 private:
  // Each ends with the data socket connected, or -1 with the sockets closed.
  int WaitForPeer(ce::SOCKET s);
  int FindAndConnect(ce::SOCKET s);

  const bool nine_wire_off_;
};

}  // namespace kirp
