// IrDA sockets of two terminals in one infrared space: discovery, the IAS,
// binding the IrCOMM service, connecting, the nine-wire mode and the PDU
// size, and a link that goes out of range.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ce/socket_irda.h"
#include "ce/irda_medium.h"
#include "ce/terminal.h"
#include "ce/testing/irda_space.h"
#include "ce/testing/temp_terminal.h"

namespace ce {
namespace {

constexpr std::uint32_t kIdA = 0x11223344, kIdB = 0x55667788;

// Terminal a_ plays the device that connects, and b_ the one that is found as "Receiver". One
// thread acts for both by switching the current terminal before it makes a socket. The helpers
// check with EXPECT, so a failed step in them does not stop the test by itself.
class IrdaSocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    a_.SetConf("irda_id", std::to_string(kIdA));
    b_.SetConf("irda_id", std::to_string(kIdB));
    b_.SetConf("irda_nickname", "Receiver");
  }
  void TearDown() override {
    // A test that closes one of these sockets itself has to take it out of open_, or it would be
    // closed twice.
    for (SOCKET s : open_) closesocket(s);
  }

  // A socket of terminal `t`.
  SOCKET Socket(const test::TempTerminal& t) {
    // The new socket belongs to the terminal that is current, so this comes first. That terminal
    // stays current after the return.
    Terminal::SetCurrent(t.Root());
    const SOCKET s = socket(AF_IRDA, SOCK_STREAM, 0);
    EXPECT_NE(s, INVALID_SOCKET) << WSAGetLastError();
    open_.push_back(s);
    return s;
  }
  SOCKET ListenOnB(const char* service = "IrDA:IrCOMM") {
    const SOCKET s = Socket(b_);
    SOCKADDR_IRDA at{};
    at.irdaAddressFamily = AF_IRDA;
    std::strcpy(at.irdaServiceName, service);
    EXPECT_EQ(bind(s, reinterpret_cast<const sockaddr*>(&at), sizeof at), 0) << WSAGetLastError();
    EXPECT_EQ(listen(s, 5), 0);
    return s;
  }
  int ConnectTo(SOCKET s, std::uint32_t device, const std::string& service) {
    SOCKADDR_IRDA to{};
    to.irdaAddressFamily = AF_IRDA;
    SetIrdaDeviceId(to.irdaDeviceID, device);
    // At most size - 1 bytes are copied into a zeroed struct, so the name stays terminated even
    // when it is cut.
    std::strncpy(to.irdaServiceName, service.c_str(), sizeof to.irdaServiceName - 1);
    return connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  }
  // Asks the device for the LsapSel attribute of one class. A class that the device lacks is no
  // failed call: getsockopt still returns 0, and irdaAttribType carries the answer.
  IAS_QUERY Query(SOCKET s, std::uint32_t device, const char* class_name) {
    IAS_QUERY q{};
    SetIrdaDeviceId(q.irdaDeviceID, device);
    std::strcpy(q.irdaClassName, class_name);
    std::strcpy(q.irdaAttribName, "IrDA:TinyTP:LsapSel");
    int len = sizeof q;
    EXPECT_EQ(getsockopt(s, SOL_IRLMP, IRLMP_IAS_QUERY, reinterpret_cast<char*>(&q), &len), 0);
    return q;
  }
  // Waits for a connection unless the listener is non-blocking, in which case one must already be
  // pending. It also checks that the caller is a_, so it suits connections from that terminal
  // only.
  SOCKET AcceptOnB(SOCKET listener) {
    SOCKADDR_IRDA from{};
    int len = sizeof from;
    const SOCKET s = accept(listener, reinterpret_cast<sockaddr*>(&from), &len);
    EXPECT_NE(s, INVALID_SOCKET) << WSAGetLastError();
    EXPECT_EQ(IrdaDeviceId(from.irdaDeviceID), kIdA);
    open_.push_back(s);
    return s;
  }

  // Declared before the terminals, so it is built first and destroyed after them.
  test::TempIrdaSpace space_;
  test::TempTerminal b_;
  test::TempTerminal a_;
  std::vector<SOCKET> open_;
};

TEST_F(IrdaSocketTest, DiscoverAskAndConnect) {
  const SOCKET a = Socket(a_);
  std::vector<char> buffer(DeviceListSize(4));
  int len = static_cast<int>(buffer.size());
  ASSERT_EQ(getsockopt(a, SOL_IRLMP, IRLMP_ENUMDEVICES, buffer.data(), &len), 0);
  // b_ has no socket open yet, so nothing is found; the one that ListenOnB makes puts b_ into the
  // space.
  EXPECT_EQ(reinterpret_cast<DEVICELIST*>(buffer.data())->numDevice, 0u);

  const SOCKET listener = ListenOnB();
  // The call writes the used size back into len, so the full size has to go in again.
  len = static_cast<int>(buffer.size());
  // ListenOnB left b_ as the current terminal, yet the answer is the one for a_: the socket keeps
  // the terminal it was made under.
  ASSERT_EQ(getsockopt(a, SOL_IRLMP, IRLMP_ENUMDEVICES, buffer.data(), &len), 0);
  const auto* list = reinterpret_cast<const DEVICELIST*>(buffer.data());
  ASSERT_EQ(list->numDevice, 1u);
  // One device gives the header up to Device plus a single entry, not the room for four that was
  // offered.
  EXPECT_EQ(len, static_cast<int>(offsetof(DEVICELIST, Device) + sizeof(IRDA_DEVICE_INFO)));
  EXPECT_EQ(IrdaDeviceId(list->Device[0].irdaDeviceID), kIdB);
  EXPECT_STREQ(list->Device[0].irdaDeviceName, "Receiver");

  // The integer in the answer is the selector that the connect below puts after "LSAP-SEL",
  // reaching the service by number instead of by name.
  const IAS_QUERY q = Query(a, kIdB, "IrDA:IrCOMM");
  ASSERT_EQ(q.irdaAttribType, IAS_ATTRIB_INT);
  EXPECT_EQ(Query(a, kIdB, "IrDA:Other").irdaAttribType, IAS_ATTRIB_NO_CLASS);

  std::uint32_t on = 1;
  // Set while nobody is connecting, so that the accept below returns at once instead of waiting
  // for good.
  ASSERT_EQ(ioctlsocket(listener, FIONBIO, &on), 0);
  EXPECT_EQ(accept(listener, nullptr, nullptr), INVALID_SOCKET);
  EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);

  ASSERT_EQ(ConnectTo(a, kIdB, "LSAP-SEL" + std::to_string(q.irdaAttribute.irdaAttribInt)), 0);
  fd_set reads;
  FdZero(&reads);
  FdSet(listener, &reads);
  const timeval wait{5, 0};
  // The finished connect waits in the listener and makes it readable, so the non-blocking accept
  // that follows finds it.
  ASSERT_EQ(select(0, &reads, nullptr, nullptr, &wait), 1);
  const SOCKET b = AcceptOnB(listener);
  EXPECT_EQ(send(a, "ping", 4, 0), 4);
  // Zeroed, and only 4 of its 8 bytes are received, so it can be compared as a terminated string.
  char got[8] = {};
  EXPECT_EQ(recv(b, got, sizeof got, 0), 4);
  EXPECT_STREQ(got, "ping");

  // A second connect on the same socket, a bind of a taken service.
  EXPECT_EQ(ConnectTo(a, kIdB, "IrDA:IrCOMM"), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEISCONN);
  const SOCKET again = Socket(b_);
  SOCKADDR_IRDA at{};
  at.irdaAddressFamily = AF_IRDA;
  std::strcpy(at.irdaServiceName, "IrDA:IrCOMM");
  EXPECT_EQ(bind(again, reinterpret_cast<const sockaddr*>(&at), sizeof at), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEADDRINUSE);
}

TEST_F(IrdaSocketTest, NineWireModeAndThePduSize) {
  a_.SetConf("irda_pdu_size", "300");
  const SOCKET listener = ListenOnB();
  const SOCKET a = Socket(a_);
  const int on = 1;
  ASSERT_EQ(setsockopt(a, SOL_IRLMP, IRLMP_9WIRE_MODE, reinterpret_cast<const char*>(&on), sizeof on), 0);
  int pdu = 0, len = sizeof pdu;
  // The size belongs to a link, so asking before the connect fails, and the same query is repeated
  // after it.
  EXPECT_EQ(getsockopt(a, SOL_IRLMP, IRLMP_SEND_PDU_LEN, reinterpret_cast<char*>(&pdu), &len), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTCONN);
  ASSERT_EQ(ConnectTo(a, kIdB, "IrDA:IrCOMM"), 0);
  const SOCKET b = AcceptOnB(listener);
  ASSERT_EQ(getsockopt(a, SOL_IRLMP, IRLMP_SEND_PDU_LEN, reinterpret_cast<char*>(&pdu), &len), 0);
  // The size comes from irda_pdu_size, which was set on a_ above.
  EXPECT_EQ(pdu, 300);
  EXPECT_EQ(setsockopt(a, SOL_IRLMP, IRLMP_9WIRE_MODE, reinterpret_cast<const char*>(&on), sizeof on),
            SOCKET_ERROR);  // too late once connected
  // One byte over the PDU size: 301 bytes are refused whole and 300 go through. The receive has
  // room for 301 and gets exactly 300, so nothing of the refused send arrived.
  std::vector<char> data(301, 'x');
  EXPECT_EQ(send(a, data.data(), 301, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEMSGSIZE);
  EXPECT_EQ(send(a, data.data(), 300, 0), 300);
  EXPECT_EQ(recv(b, data.data(), 301, 0), 300);

  // A stack without the nine-wire mode refuses the option.
  test::TempTerminal plain;
  plain.SetConf("irda_9wire", "0");
  const SOCKET c = Socket(plain);
  EXPECT_EQ(setsockopt(c, SOL_IRLMP, IRLMP_9WIRE_MODE, reinterpret_cast<const char*>(&on), sizeof on),
            SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOPROTOOPT);
}

TEST_F(IrdaSocketTest, AnAttributeSetByHandIsAnswered) {
  const SOCKET b = Socket(b_);
  IAS_SET set{};
  std::strcpy(set.irdaClassName, "IrDA:IrCOMM");
  std::strcpy(set.irdaAttribName, "IrDA:TinyTP:LsapSel");
  set.irdaAttribType = IAS_ATTRIB_STR;
  // Len counts the characters without a terminator, so "12" goes in as 2 bytes.
  set.irdaAttribute.irdaAttribUsrStr.Len = 2;
  std::memcpy(set.irdaAttribute.irdaAttribUsrStr.UsrStr, "12", 2);
  ASSERT_EQ(setsockopt(b, SOL_IRLMP, IRLMP_IAS_SET, reinterpret_cast<const char*>(&set), sizeof set), 0);
  const SOCKET a = Socket(a_);
  const IAS_QUERY q = Query(a, kIdB, "IrDA:IrCOMM");
  EXPECT_EQ(q.irdaAttribType, IAS_ATTRIB_STR);
  EXPECT_EQ(q.irdaAttribute.irdaAttribUsrStr.Len, 2u);
  closesocket(b);  // the entry goes with its socket
  open_.erase(std::find(open_.begin(), open_.end(), b));
  Terminal::SetCurrent(b_.Root());
  // Keeps b_ in the space. With no socket there the device itself would be missing, and the query
  // could not show that just the class is gone.
  const SOCKET keep_b_present = Socket(b_);
  (void)keep_b_present;
  EXPECT_EQ(Query(a, kIdB, "IrDA:IrCOMM").irdaAttribType, IAS_ATTRIB_NO_CLASS);
}

TEST_F(IrdaSocketTest, OutOfRangeEndsTheLinkWhileWaiting) {
  const SOCKET listener = ListenOnB();
  const SOCKET a = Socket(a_);
  ASSERT_EQ(ConnectTo(a, kIdB, "IrDA:IrCOMM"), 0);
  const SOCKET b = AcceptOnB(listener);
  // Both ends are connected by now, so this breaks a live link rather than hindering a new one.
  ASSERT_TRUE(irda::SetInRange(b_.Root(), false, nullptr));
  fd_set reads;
  FdZero(&reads);
  FdSet(a, &reads);
  const timeval wait{5, 0};
  ASSERT_EQ(select(0, &reads, nullptr, nullptr, &wait), 1);  // readable: the receive tells
  char byte;
  // A link that breaks gives an error, not the 0 that stands for a peer's orderly close.
  EXPECT_EQ(recv(a, &byte, 1, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAECONNRESET);
  // The end on the terminal that was moved away finds the link gone as well.
  EXPECT_EQ(send(b, "x", 1, 0), SOCKET_ERROR);
  EXPECT_EQ(send(b, "", 0, 0), SOCKET_ERROR);  // even the zero-byte test of the link
}

}  // namespace
}  // namespace ce
