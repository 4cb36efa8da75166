// TCP sockets against a host listening on the machine's own loopback.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "ce/socket.h"
#include "ce/testing/host_tcp.h"
#include "ce/testing/wait_until.h"

namespace ce {
namespace {

sockaddr_in Loopback(std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  // The port comes in host byte order and is swapped here; inet_addr already returns network
  // order.
  a.sin_port = htons(port);
  a.sin_addr.s_addr = inet_addr("127.0.0.1");
  return a;
}

int Connect(SOCKET s, std::uint16_t port) {
  const sockaddr_in a = Loopback(port);
  return connect(s, reinterpret_cast<const sockaddr*>(&a), sizeof a);
}

TEST(SocketAddressTest, ByteOrderAndDottedText) {
  const std::uint16_t port = htons(0x1234);
  std::uint8_t bytes[2];
  // Copied out as bytes to test the order in memory: 0x1234 must lie there as 12 34, whatever the
  // host's own order.
  std::memcpy(bytes, &port, 2);
  EXPECT_EQ(bytes[0], 0x12);
  EXPECT_EQ(ntohs(port), 0x1234);
  EXPECT_EQ(ntohl(inet_addr("192.168.0.5")), 0xC0A80005u);
  EXPECT_EQ(ntohl(inet_addr("0.0.0.0")), 0u);
  // Wrong number of parts, a part above 255, a letter, an empty part, a space at either end and a
  // part of four digits are all refused.
  for (const char* bad : {"", "192.168.0", "192.168.0.5.1", "192.168.0.256", "1.2.3.x", "1..2.3", " 1.2.3.4",
                          "1.2.3.4 ", "0001.2.3.4"})
    EXPECT_EQ(inet_addr(bad), INADDR_NONE) << bad;
}

TEST(TcpSocketTest, RefusedConnectionWithoutBlocking) {
  test::HostTcpListener host(false);  // the port is taken but nothing listens
  const SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_NE(s, INVALID_SOCKET);
  std::uint32_t on = 1;
  ASSERT_EQ(ioctlsocket(s, FIONBIO, &on), 0);
  int error = 0;
  // The host may refuse at once or leave the attempt under way. Either path must end with
  // WSAECONNREFUSED in error.
  if (Connect(s, host.Port()) == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) {
    fd_set writes, errors;
    FdZero(&writes);
    FdZero(&errors);
    FdSet(s, &writes);
    FdSet(s, &errors);
    const timeval wait{5, 0};
    // select cuts the sets down to the sockets that are ready. The failed connect counts in errors
    // but not in writes, so the result is 1 although the socket was put into both.
    ASSERT_EQ(select(0, nullptr, &writes, &errors, &wait), 1);
    EXPECT_FALSE(FdIsSet(s, &writes));
    EXPECT_TRUE(FdIsSet(s, &errors));
    int len = sizeof error;
    ASSERT_EQ(getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &len), 0);
  } else {
    error = WSAGetLastError();
  }
  EXPECT_EQ(error, WSAECONNREFUSED);
  EXPECT_EQ(closesocket(s), 0);
}

TEST(TcpSocketTest, BytesBothWaysAndTheHostClosing) {
  test::HostTcpListener host;
  const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  ASSERT_EQ(Connect(s, host.Port()), 0);
  auto peer = host.Accept();
  ASSERT_TRUE(peer);
  // The timeout goes in as a DWORD of milliseconds, not as a timeval.
  const DWORD ms = 60000;
  EXPECT_EQ(setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&ms), sizeof ms), 0);

  EXPECT_EQ(send(s, "hello", 5, 0), 5);
  EXPECT_EQ(peer.Read(5), (std::vector<std::uint8_t>{'h', 'e', 'l', 'l', 'o'}));
  ASSERT_TRUE(peer.Write({1, 2, 3}));
  fd_set reads;
  FdZero(&reads);
  FdSet(s, &reads);
  const timeval wait{5, 0};
  // The peer's write can return before its bytes arrive here; without this wait FIONREAD might
  // still count 0.
  ASSERT_EQ(select(0, &reads, nullptr, nullptr, &wait), 1);
  std::uint32_t waiting = 0;
  ASSERT_EQ(ioctlsocket(s, FIONREAD, &waiting), 0);
  EXPECT_EQ(waiting, 3u);
  char buf[16];
  EXPECT_EQ(recv(s, buf, sizeof buf, 0), 3);

  // Nothing to read: select says so at once.
  FdZero(&reads);
  FdSet(s, &reads);
  // A zero timeout makes select look once and return, where a null pointer would make it wait
  // without limit.
  const timeval now{0, 0};
  EXPECT_EQ(select(0, &reads, nullptr, nullptr, &now), 0);
  EXPECT_EQ(reads.fd_count, 0u);

  sockaddr_in peer_addr{};
  int len = sizeof peer_addr;
  ASSERT_EQ(getpeername(s, reinterpret_cast<sockaddr*>(&peer_addr), &len), 0);
  EXPECT_EQ(ntohs(peer_addr.sin_port), host.Port());

  peer.Close();
  EXPECT_EQ(recv(s, buf, sizeof buf, 0), 0);  // the end of the stream
  closesocket(s);
}

TEST(TcpSocketTest, ClosingFromAnotherThreadWakesABlockedReceive) {
  test::HostTcpListener host;
  const SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_EQ(Connect(s, host.Port()), 0);
  auto peer = host.Accept();
  // Starts at 1, which the check for 0 or less turns down, so a result that was never stored fails
  // the test.
  std::atomic<int> result{1};
  std::atomic<bool> receiving{false};
  // Shows that the reader has got as far as the receive. Without it closesocket could run first,
  // and there would be no waiting call to wake.
  SetSocketReceiveHookForTest([&](SOCKET) { receiving = true; });
  std::thread reader([&] {
    char byte;
    result = recv(s, &byte, 1, 0);
  });
  EXPECT_TRUE(test::WaitUntil([&] { return receiving.load(); }, "the receive waits"));
  SetSocketReceiveHookForTest(nullptr);
  EXPECT_EQ(closesocket(s), 0);
  reader.join();
  // Both 0 and -1 will do, since the shutdown can end the receive as the end of the stream or as
  // an error.
  EXPECT_LE(result.load(), 0);
  // The value is dead for good; new sockets get new values.
  char byte = 0;
  EXPECT_EQ(send(s, &byte, 1, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
  EXPECT_EQ(closesocket(s), SOCKET_ERROR);
  const SOCKET next = socket(AF_INET, SOCK_STREAM, 0);
  EXPECT_NE(next, s);
  closesocket(next);
}

TEST(TcpSocketTest, CallsThatTheSocketRefuses) {
  // An unknown type and an unknown family are told apart by their error numbers.
  EXPECT_EQ(socket(AF_INET, 2, 0), INVALID_SOCKET);
  EXPECT_EQ(WSAGetLastError(), WSAESOCKTNOSUPPORT);
  EXPECT_EQ(socket(99, SOCK_STREAM, 0), INVALID_SOCKET);
  EXPECT_EQ(WSAGetLastError(), WSAEAFNOSUPPORT);
  fd_set reads;
  FdZero(&reads);
  // The table hands out multiples of 4 and 12345 is odd, so no socket can have this value.
  FdSet(12345, &reads);
  const timeval now{0, 0};
  EXPECT_EQ(select(0, &reads, nullptr, nullptr, &now), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
  WSADATA data;
  EXPECT_EQ(WSAStartup(MAKEWORD(1, 0), &data), WSAVERNOTSUPPORTED);
  ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
  EXPECT_EQ(data.wVersion, MAKEWORD(1, 1));
  // Pairs with the one WSAStartup that succeeded; the refused version 1.0 needs no cleanup.
  EXPECT_EQ(WSACleanup(), 0);
}

}  // namespace
}  // namespace ce
