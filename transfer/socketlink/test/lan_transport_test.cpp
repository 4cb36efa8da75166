// LanTransport against a host on the machine's loopback: connecting (a host
// not listening yet, not listening at all, Cancel), sends in pieces, a host
// that dribbles bytes, a host that closes mid-frame, time-outs and a Close
// from another thread.
#include "kirp/lan_transport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "ce/socket.h"
#include "ce/testing/host_tcp.h"
#include "ce/testing/wait_until.h"
#include "kirp/test_timer_flags.h"
#include "test_bytes.h"

namespace kirp {
namespace {

using namespace std::chrono_literals;

class LanTransportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_.kind = kLinkLan;
    settings_.link.role = kRoleInitiate;
    settings_.link.connect_wait = 20;
    settings_.link.receive_wait = 7;
    settings_.link.disconnect_wait = 3;
  }
  void TearDown() override {
    ce::SetSocketSendHookForTest(nullptr);
    if (pending_.valid()) {  // a test that failed half-way: the stop flag brings its thread back
      flags_.SetStopFlag();
      pending_.wait();
    }
  }
  // Runs `step` on a thread of its own (the transfer thread).
  std::future<int>& Async(std::function<int()> step) {
    pending_ = std::async(std::launch::async, std::move(step));
    return pending_;
  }

  void Make(std::uint16_t port) {
    link_ = std::make_unique<LanTransport>(LanHost{"127.0.0.1", port});
    link_->Bind(&flags_, &status_, &settings_);
  }
  // Connects to the host and takes the connection on the host's side.
  void ConnectToHost() {
    Make(host_.Port());
    ASSERT_EQ(link_->Open(), 0);
    ASSERT_EQ(link_->Connect(kRoleInitiate), 0) << std::hex << status_.Value();
    peer_ = host_.Accept();
    ASSERT_TRUE(peer_);
  }
  // Waits (a while at most) until the receive thread has taken `n` bytes in.
  ::testing::AssertionResult WaitPending() {
    return ce::test::WaitUntil([&] { return link_->InputPending() != 0; }, "the receive thread takes bytes in");
  }
  ::testing::AssertionResult WaitLinkError() {
    return ce::test::WaitUntil([&] { return link_->LinkError() != 0; }, "the link records an error");
  }

  TestTimerFlags flags_;
  EndStatus status_;
  LinkSettings settings_;
  ce::test::HostTcpListener host_;
  ce::test::HostTcpConnection peer_;
  std::unique_ptr<LanTransport> link_;
  std::future<int> pending_;
};

TEST_F(LanTransportTest, AHostNotListeningYetIsTriedAgain) {
  ce::test::HostTcpListener late(false);  // the port is held, nobody listens on it yet
  Make(late.Port());
  auto& connected = Async([&] { return link_->Connect(kRoleInitiate); });
  ASSERT_EQ(connected.wait_for(1500ms), std::future_status::timeout);
  late.Listen();
  ASSERT_EQ(connected.get(), 0) << std::hex << status_.Value();
  EXPECT_TRUE(late.Accept());
  EXPECT_EQ(flags_.Started().front(), 20000u);  // timer 1 ran with the connect wait
  EXPECT_FALSE(flags_.Running());
}

TEST_F(LanTransportTest, AHostThatNeverListensTimesOut) {
  ce::test::HostTcpListener silent(false);
  Make(silent.Port());
  auto& connected = Async([&] { return link_->Connect(kRoleInitiate); });
  ASSERT_TRUE(flags_.FireWhenArmed(20000));
  EXPECT_EQ(connected.get(), -1);
  EXPECT_EQ(status_.Value(), kStatusConnectTimeOut);
}

TEST_F(LanTransportTest, CancelDuringTheConnectionAttempts) {
  ce::test::HostTcpListener silent(false);
  Make(silent.Port());
  auto& connected = Async([&] { return link_->Connect(kRoleInitiate); });
  ASSERT_EQ(connected.wait_for(300ms), std::future_status::timeout);
  flags_.SetStopFlag();
  EXPECT_EQ(connected.get(), -1);
  EXPECT_EQ(status_.Value(), kStatusKeyStop);
  EXPECT_FALSE(flags_.StopFlag());  // taken by the report
  // Nothing keeps trying behind the scenes: the host sees no connection.
  silent.Listen();
  EXPECT_FALSE(silent.Accept(1500));
}

TEST_F(LanTransportTest, SendsGoInPiecesOf4096) {
  ConnectToHost();
  std::mutex lock;
  std::vector<int> sizes;
  ce::SetSocketSendHookForTest([&](ce::SOCKET, int len) {
    std::lock_guard<std::mutex> guard(lock);
    if (len > 0) sizes.push_back(len);  // not the receive thread's zero-byte probes
  });
  const Bytes data = Pattern(9000);
  ASSERT_EQ(link_->Send(data.size(), data.data()), 0);
  ce::SetSocketSendHookForTest(nullptr);
  EXPECT_EQ(sizes, (std::vector<int>{4096, 4096, 808}));
  EXPECT_EQ(peer_.Read(9000), data);
  EXPECT_EQ(flags_.Started().back(), 30000u);  // the send time-out
}

TEST_F(LanTransportTest, AHostWritingOneByteAtATime) {
  ConnectToHost();
  const Bytes frame = Pattern(600);
  std::thread writer([&] {
    for (std::uint8_t b : frame) {
      peer_.Write({b});
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  Bytes lead(1), head(4), body(595);
  link_->ArmTimeout(kTimeoutReceive);
  ASSERT_EQ(link_->Receive(lead.data(), 1), 0);
  ASSERT_EQ(link_->Receive(head.data(), 4), 0);
  link_->ArmTimeout(kTimeoutFrameBody);
  ASSERT_EQ(link_->Receive(body.data(), body.size()), 0);
  writer.join();
  Bytes all = lead;
  all.insert(all.end(), head.begin(), head.end());
  all.insert(all.end(), body.begin(), body.end());
  EXPECT_EQ(all, frame);
  EXPECT_FALSE(link_->InputPending());
}

// The host's bytes come in pieces of every size while the terminal reads
// frames of every size: whether the receive thread or the waiting Receive
// takes them off the socket, they come out whole and in the order they came.
TEST_F(LanTransportTest, BytesComeOutInOrderWhoeverTakesThemIn) {
  ConnectToHost();
  const Bytes stream = Scrambled(240000);
  std::thread writer([&] {
    static const std::vector<std::size_t> kPieces = {1, 700, 5000, 9000, 13, 4096, 2};
    for (std::size_t at = 0, turn = 0; at < stream.size(); ++turn) {
      const std::size_t n = SizeInTurn(kPieces, turn, stream.size() - at);
      if (!peer_.Write(Bytes(stream.begin() + static_cast<std::ptrdiff_t>(at),
                             stream.begin() + static_cast<std::ptrdiff_t>(at + n)))) {
        return;
      }
      at += n;
    }
  });
  const Bytes got = ReceiveInFrames(*link_, stream.size());
  writer.join();
  EXPECT_EQ(got.size(), stream.size()) << std::hex << status_.Value();
  EXPECT_TRUE(got == stream);
  EXPECT_FALSE(link_->InputPending());
}

TEST_F(LanTransportTest, AHostClosingMidFrame) {
  ConnectToHost();
  const Bytes part = Pattern(10);
  ASSERT_TRUE(peer_.Write(part));
  peer_.Close();
  ASSERT_TRUE(WaitLinkError());  // the receive thread has seen the end
  EXPECT_EQ(link_->LinkError(), kErrorPeerClosed);
  // What came before the end is still served; then the link is lost.
  Bytes got(10);
  ASSERT_EQ(link_->Receive(got.data(), got.size()), 0);
  EXPECT_EQ(got, part);
  EXPECT_EQ(link_->Receive(got.data(), 5), -1);
  EXPECT_EQ(status_.Value(), kStatusLinkLost);
}

TEST_F(LanTransportTest, TimeOutsAndAFreshTimeOutAfterwards) {
  ConnectToHost();
  Bytes got(3);
  auto& received = Async([&] {
    link_->ArmTimeout(kTimeoutReceive);
    return link_->Receive(got.data(), 3);
  });
  ASSERT_TRUE(flags_.FireWhenArmed(7000));
  EXPECT_EQ(received.get(), -1);
  EXPECT_EQ(status_.Value(), kStatusTimeOut);
  EXPECT_TRUE(flags_.TimeoutFlag());  // stays set until a time-out is armed again

  // The next send arms its own time-out and goes out.
  const Bytes reply = Pattern(5);
  EXPECT_EQ(link_->Send(reply.size(), reply.data()), 0);
  EXPECT_EQ(peer_.Read(5), reply);
  // So does the next receive.
  ASSERT_TRUE(peer_.Write({7, 8, 9}));
  EXPECT_EQ(link_->ArmTimeout(kTimeoutReceive), 7);
  EXPECT_EQ(link_->Receive(got.data(), 3), 0);
  EXPECT_EQ(got, (Bytes{7, 8, 9}));
}

TEST_F(LanTransportTest, CloseFromAnotherThreadEndsTheLink) {
  Make(host_.Port());
  Bytes got(4);
  std::promise<void> connected;
  // This thread is the transfer thread: it connects, then waits for a frame.
  auto& transfer = Async([&] {
    const int connect = link_->Connect(kRoleInitiate);
    connected.set_value();
    if (connect != 0) return 1;
    const int received = link_->Receive(got.data(), got.size());
    link_->Close();  // the engine's own close at the end of the run
    return received;
  });
  connected.get_future().wait();
  peer_ = host_.Accept();
  ASSERT_EQ(transfer.wait_for(100ms), std::future_status::timeout);
  link_->Close();  // the main window, on resume
  EXPECT_EQ(transfer.get(), -1);
  EXPECT_EQ(status_.Value(), kStatusLinkLost);
  EXPECT_TRUE(peer_.PeerClosed());
  // Closed by its own thread, the link fails at once rather than waiting.
  EXPECT_EQ(link_->Receive(got.data(), 1), -1);
}

TEST_F(LanTransportTest, WaitDisconnectEndsWhenTheHostHangsUp) {
  ConnectToHost();
  flags_.SetStopFlag();  // cleared by WaitDisconnect
  const auto waits = flags_.Waits();
  std::thread hang_up([&] {
    EXPECT_TRUE(ce::test::WaitUntil([&] { return flags_.Waits() > waits; }, "the link waits for the host"));
    peer_.Close();
  });
  link_->WaitDisconnect();
  hang_up.join();
  EXPECT_FALSE(flags_.StopFlag());
  EXPECT_EQ(link_->LinkError(), kErrorPeerClosed);
  EXPECT_FALSE(flags_.Running());
}

}  // namespace
}  // namespace kirp
