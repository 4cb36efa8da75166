/*
 * Brings up an infrared link, either by offering a service and accepting a peer or by finding a
 * device and connecting to it. SetUpSocket runs on the receive thread that SocketLink::Connect
 * starts, while the transfer thread waits for the outcome. A failing step leaves its reason in the
 * shared link error; a stop or a time-out leaves only its flag, and Connect turns either into a
 * status.
 */
#include "kirp/irda_transport.h"

#include <cstring>
#include <string>
#include <vector>

#include "ce/socket_irda.h"

namespace kirp {

namespace {

constexpr int kDevicesAsked = 8;

}  // namespace

// The send piece is the socket's send PDU size, read once the link is up.
IrdaTransport::IrdaTransport(bool nine_wire_off) : SocketLink(1), nine_wire_off_(nine_wire_off) {}

// Teardown has to run here: it joins the receive thread, which may still be inside SetUpSocket,
// before this derived part is gone.
IrdaTransport::~IrdaTransport() { Teardown(); }

int IrdaTransport::SetUpSocket(int role) {
  const ce::SOCKET s = ce::socket(ce::AF_IRDA, ce::SOCK_STREAM, 0);
  if (s == ce::INVALID_SOCKET) {
    // The mark goes before the error, since SetError wakes Connect, which reads the mark to report
    // "cannot open" rather than a lost link.
    MarkSetUpFailed();
    TakeSocketError();
    return -1;
  }
  SetDataSocket(s);
  if (!nine_wire_off_) {
    const int on = 1;
    if (ce::setsockopt(s, ce::SOL_IRLMP, ce::IRLMP_9WIRE_MODE, reinterpret_cast<const char*>(&on), sizeof on) ==
        ce::SOCKET_ERROR)
      return FailSetUp();
  }
  if ((role == kRoleWait ? WaitForPeer(s) : FindAndConnect(s)) != 0) return -1;
  int pdu = 0, size = sizeof pdu;
  // Asked of DataSocket(), not of s: after a wait, s is the listening socket. A size of zero is
  // refused because Send would never advance with it; a size of 1000 splits 2500 bytes into 1000,
  // 1000 and 500.
  if (ce::getsockopt(DataSocket(), ce::SOL_IRLMP, ce::IRLMP_SEND_PDU_LEN, reinterpret_cast<char*>(&pdu), &size) ==
          ce::SOCKET_ERROR ||
      pdu <= 0)
    return FailSetUp();
  SetSendPiece(static_cast<std::size_t>(pdu));
  return 0;
}

int IrdaTransport::WaitForPeer(ce::SOCKET s) {
  std::uint32_t on = 1;
  if (ce::ioctlsocket(s, ce::FIONBIO, &on) == ce::SOCKET_ERROR) return FailSetUp();
  ce::SOCKADDR_IRDA at{};
  at.irdaAddressFamily = ce::AF_IRDA;
  std::strncpy(at.irdaServiceName, kIrcommService, sizeof at.irdaServiceName);
  if (ce::bind(s, reinterpret_cast<const ce::sockaddr*>(&at), sizeof at) == ce::SOCKET_ERROR) return FailSetUp();
  if (ce::listen(s, kListenBacklog) == ce::SOCKET_ERROR) return FailSetUp();
  // Until here s sat in the data slot so that FailSetUp would close it; now the data slot is freed
  // for the accepted socket.
  SetListenSocket(s);
  SetDataSocket(ce::INVALID_SOCKET);
  while (!SetUpEnds()) {
    const ce::SOCKET accepted = ce::accept(s, nullptr, nullptr);
    if (accepted != ce::INVALID_SOCKET) {
      SetDataSocket(accepted);
      return 0;
    }
    if (ce::WSAGetLastError() != ce::WSAEWOULDBLOCK) return FailSetUp();
    // Up to one pause for a peer to come: a connection ends it at once.
    ce::fd_set acceptable;
    ce::FdZero(&acceptable);
    ce::FdSet(s, &acceptable);
    const ce::timeval pause{0, static_cast<decltype(ce::timeval::tv_usec)>(kAcceptPauseMs * 1000)};
    if (ce::select(0, &acceptable, nullptr, nullptr, &pause) == ce::SOCKET_ERROR) return FailSetUp();
  }
  CloseSockets();  // stopped, timed out or asked to stop: the flags tell
  return -1;
}

int IrdaTransport::FindAndConnect(ce::SOCKET s) {
  std::vector<char> list(static_cast<std::size_t>(ce::DeviceListSize(kDevicesAsked)));
  std::uint32_t device = 0;
  bool found = false;
  // The pause comes first: a peer that started at the same moment has its
  // service bound by the time it is found (its stack shows it in range as
  // soon as it opens a socket).
  while (!found) {
    if (!PauseWatching(kDiscoveryPauseMs)) {
      CloseSockets();
      return -1;
    }
    int size = static_cast<int>(list.size());
    if (ce::getsockopt(s, ce::SOL_IRLMP, ce::IRLMP_ENUMDEVICES, list.data(), &size) == ce::SOCKET_ERROR)
      return FailSetUp();
    const auto* devices = reinterpret_cast<const ce::DEVICELIST*>(list.data());
    // An empty list is no error: the loop goes round again until a device shows, and the first one
    // listed is taken.
    if (devices->numDevice > 0) {
      device = ce::IrdaDeviceId(devices->Device[0].irdaDeviceID);
      found = true;
    }
  }
  ce::IAS_QUERY query{};
  ce::SetIrdaDeviceId(query.irdaDeviceID, device);
  std::strncpy(query.irdaClassName, kIrcommService, sizeof query.irdaClassName - 1);
  std::strncpy(query.irdaAttribName, kLsapSelAttribute, sizeof query.irdaAttribName - 1);
  int size = sizeof query;
  if (ce::getsockopt(s, ce::SOL_IRLMP, ce::IRLMP_IAS_QUERY, reinterpret_cast<char*>(&query), &size) ==
      ce::SOCKET_ERROR)
    return FailSetUp();
  if (query.irdaAttribType != ce::IAS_ATTRIB_INT) {
    SetError(kErrorNotInteger);
    CloseSockets();
    return -1;
  }
  ce::SOCKADDR_IRDA to{};
  to.irdaAddressFamily = ce::AF_IRDA;
  ce::SetIrdaDeviceId(to.irdaDeviceID, device);
  // A selector of 3 gives the service name LSAP-SEL3.
  const std::string service = "LSAP-SEL" + std::to_string(query.irdaAttribute.irdaAttribInt);
  std::strncpy(to.irdaServiceName, service.c_str(), sizeof to.irdaServiceName - 1);
  if (ce::connect(s, reinterpret_cast<const ce::sockaddr*>(&to), sizeof to) == ce::SOCKET_ERROR) return FailSetUp();
  // Non-blocking only from here: the connect above waits for its outcome, while Send and the
  // receive thread count on WSAEWOULDBLOCK.
  std::uint32_t on = 1;
  if (ce::ioctlsocket(s, ce::FIONBIO, &on) == ce::SOCKET_ERROR) return FailSetUp();
  return 0;
}

}  // namespace kirp
