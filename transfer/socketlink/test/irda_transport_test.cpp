// IrdaTransport on terminal A against a peer terminal B in the same infrared
// space (B is played through the medium directly): waiting and initiating,
// discovery retried until B comes, an IAS answer that is no integer, sends
// split by the PDU size, the nine-wire option, and B leaving the range in
// the middle of a transfer.
#include "kirp/irda_transport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "ce/irda_medium.h"
#include "ce/terminal.h"
#include "ce/testing/irda_space.h"
#include "ce/testing/temp_terminal.h"
#include "ce/testing/wait_until.h"
#include "kirp/test_timer_flags.h"
#include "test_bytes.h"

namespace kirp {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kIdA = 0xA1A1A1A1, kIdB = 0xB2B2B2B2;

class IrdaTransportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    b_.SetConf("irda_id", std::to_string(kIdB));
    a_.SetConf("irda_id", std::to_string(kIdA));
    ce::Terminal::SetCurrent(a_.Root());  // the transport's terminal
    settings_.kind = kLinkIrda;
    settings_.link.connect_wait = 60;
    settings_.link.receive_wait = 30;
    settings_.link.disconnect_wait = 0;
  }

  void Make(bool nine_wire_off = false) {
    link_ = std::make_unique<IrdaTransport>(nine_wire_off);
    link_->Bind(&flags_, &status_, &settings_);
    ASSERT_EQ(link_->Open(), 0);
  }
  // Connect on a thread of its own (the transfer thread); a test that fails
  // half-way gets it back through the stop flag in TearDown.
  std::future<int>& ConnectAsync(int role) {
    connecting_ = std::async(std::launch::async, [this, role] { return link_->Connect(role); });
    return connecting_;
  }
  void TearDown() override {
    if (connecting_.valid()) {
      flags_.SetStopFlag();
      connecting_.wait();
    }
  }
  std::shared_ptr<ce::irda::Station> OpenB() {
    int error = 0;
    auto station = ce::irda::Station::Open(b_.Root(), &error);
    EXPECT_TRUE(station) << error;
    return station;
  }
  // B finds A (listening), asks its IAS and connects.
  std::unique_ptr<ce::irda::Connection> BConnectsToA(ce::irda::Station& b) {
    EXPECT_TRUE(ce::test::WaitUntil([&] { return !b.Discover().empty(); }, "B finds A"));
    ce::irda::AttribValue lsap;
    EXPECT_TRUE(ce::test::WaitUntil(
        [&] {
          return b.QueryIas(kIdA, kIrcommService, kLsapSelAttribute, &lsap) == 0 &&
                 lsap.type == ce::irda::AttribType::kInteger;
        },
        "A publishes its service"));
    // The service is published when A binds it and taken once A listens.
    int error = 0;
    std::unique_ptr<ce::irda::Connection> link;
    EXPECT_TRUE(ce::test::WaitUntil(
        [&] {
          link = b.Connect(kIdA, "LSAP-SEL" + std::to_string(lsap.integer), true, &error);
          return link != nullptr;
        },
        "A takes the connection"))
        << error;
    return link;
  }
  // A waits and B connects to it: B's end of the link, null (with the
  // failure told) when the link did not come up.
  std::unique_ptr<ce::irda::Connection> BConnectedToWaitingA() {
    Make();
    auto& connected = ConnectAsync(kRoleWait);
    b_station_ = OpenB();
    auto in = BConnectsToA(*b_station_);
    const int result = connected.get();
    EXPECT_EQ(result, 0) << std::hex << status_.Value();
    return result == 0 ? std::move(in) : nullptr;
  }
  // Bytes that B receives, piece by piece, until `total` have come.
  std::vector<long> PiecesAtB(ce::irda::Connection& in, std::size_t total, Bytes* all) {
    std::vector<long> pieces;
    std::vector<std::uint8_t> buffer(65536);
    int error = 0;
    while (all->size() < total) {
      const long n = in.Receive(buffer.data(), buffer.size(), true, &error);
      if (n <= 0) break;
      pieces.push_back(n);
      all->insert(all->end(), buffer.begin(), buffer.begin() + n);
    }
    return pieces;
  }

  ce::test::TempIrdaSpace space_;
  ce::test::TempTerminal b_;
  ce::test::TempTerminal a_;
  TestTimerFlags flags_;
  EndStatus status_;
  LinkSettings settings_;
  std::unique_ptr<IrdaTransport> link_;
  std::future<int> connecting_;
  std::shared_ptr<ce::irda::Station> b_station_;
};

TEST_F(IrdaTransportTest, WaitingSideAcceptsTheIrcommPeerAndSplitsSendsByThePduSize) {
  a_.SetConf("irda_pdu_size", "1000");
  auto in = BConnectedToWaitingA();
  ASSERT_TRUE(in);

  const Bytes data = Pattern(2500);
  ASSERT_EQ(link_->Send(data.size(), data.data()), 0);
  Bytes got;
  EXPECT_EQ(PiecesAtB(*in, data.size(), &got), (std::vector<long>{1000, 1000, 500}));
  EXPECT_EQ(got, data);

  const Bytes answer = Pattern(3000);
  int error = 0;
  ASSERT_EQ(in->Send(answer.data(), 1000, true, &error), 1000);
  ASSERT_EQ(in->Send(answer.data() + 1000, 1000, true, &error), 1000);
  ASSERT_EQ(in->Send(answer.data() + 2000, 1000, true, &error), 1000);
  Bytes back(3000);
  link_->ArmTimeout(kTimeoutReceive);
  ASSERT_EQ(link_->Receive(back.data(), back.size()), 0);
  EXPECT_EQ(back, answer);
  link_->Close();
}

// B's pieces of every size up to the PDU size, while A reads frames of every
// size: whoever takes them off the link, they come out whole and in order.
TEST_F(IrdaTransportTest, PiecesComeOutInOrderWhoeverTakesThemIn) {
  auto in = BConnectedToWaitingA();
  ASSERT_TRUE(in);
  const Bytes stream = Scrambled(200000);
  std::thread writer([&] {
    static const std::vector<std::size_t> kPieces = {1, 700, 2045, 13, 1999, 2};
    int error = 0;
    for (std::size_t at = 0, turn = 0; at < stream.size(); ++turn) {
      const std::size_t n = SizeInTurn(kPieces, turn, stream.size() - at);
      if (in->Send(stream.data() + at, n, true, &error) != static_cast<long>(n)) return;
      at += n;
    }
  });
  const Bytes got = ReceiveInFrames(*link_, stream.size());
  writer.join();
  EXPECT_EQ(got.size(), stream.size()) << std::hex << status_.Value();
  EXPECT_TRUE(got == stream);
  link_->Close();
}

TEST_F(IrdaTransportTest, InitiatingSideRetriesDiscoveryUntilAPeerComes) {
  Make();
  auto& connected = ConnectAsync(kRoleInitiate);
  ASSERT_EQ(connected.wait_for(1500ms), std::future_status::timeout);  // nobody there yet
  auto b = OpenB();
  int error = 0;
  auto listener = b->Bind(kIrcommService, true, &error);
  ASSERT_TRUE(listener);
  ASSERT_EQ(listener->Listen(5), 0);
  ASSERT_EQ(connected.get(), 0) << std::hex << status_.Value();
  auto in = listener->Accept(true, &error);
  ASSERT_TRUE(in);
  EXPECT_EQ(in->PeerId(), kIdA);
  EXPECT_EQ(flags_.Started().front(), 60000u);
}

TEST_F(IrdaTransportTest, NobodyInRangeTimesOut) {
  Make();
  auto& connected = ConnectAsync(kRoleInitiate);
  ASSERT_TRUE(flags_.FireWhenArmed(60000));
  EXPECT_EQ(connected.get(), -1);
  EXPECT_EQ(status_.Value(), kStatusConnectTimeOut);
}

TEST_F(IrdaTransportTest, CancelWhileWaitingForThePeer) {
  Make();
  auto& connected = ConnectAsync(kRoleWait);
  ASSERT_EQ(connected.wait_for(300ms), std::future_status::timeout);
  flags_.SetStopFlag();
  EXPECT_EQ(connected.get(), -1);
  EXPECT_EQ(status_.Value(), kStatusKeyStop);
  // The service is no longer offered.
  auto b = OpenB();
  ce::irda::AttribValue lsap;
  EXPECT_EQ(b->QueryIas(kIdA, kIrcommService, kLsapSelAttribute, &lsap), ce::WSAETIMEDOUT);
}

TEST_F(IrdaTransportTest, AnIasAnswerThatIsNoIntegerLosesTheLink) {
  auto b = OpenB();
  ASSERT_EQ(b->SetIas(b->NewToken(), kIrcommService, kLsapSelAttribute,
                      ce::irda::AttribValue{ce::irda::AttribType::kString, 0, "3", 0}),
            0);
  Make();
  EXPECT_EQ(link_->Connect(kRoleInitiate), -1);
  EXPECT_EQ(status_.Value(), kStatusLinkLost);
  EXPECT_EQ(link_->LinkError(), kErrorNotInteger);
}

TEST_F(IrdaTransportTest, NineWireOptionRefusedUnlessSlashEight) {
  a_.SetConf("irda_9wire", "0");  // this stack lacks the nine-wire mode
  Make();
  EXPECT_EQ(link_->Connect(kRoleWait), -1);
  EXPECT_EQ(status_.Value(), kStatusLinkLost);
  EXPECT_EQ(link_->LinkError(), ce::WSAENOPROTOOPT);

  Make(true);  // "/8"
  auto& connected = ConnectAsync(kRoleWait);
  auto b = OpenB();
  auto in = BConnectsToA(*b);
  EXPECT_EQ(connected.get(), 0);
}

TEST_F(IrdaTransportTest, NoSocketNoLink) {
  ::setenv("ORVIK_IRDA_SPACE", (a_.Root() / "terminal.conf").c_str(), 1);  // not a folder: no IrDA stack
  Make();
  EXPECT_EQ(link_->Connect(kRoleWait), -1);
  EXPECT_EQ(status_.Value(), kStatusLinkCannotOpen);
}

TEST_F(IrdaTransportTest, OutOfRangeMidTransfer) {
  Make();
  auto& connected = ConnectAsync(kRoleWait);
  auto b = OpenB();
  auto in = BConnectsToA(*b);
  ASSERT_EQ(connected.get(), 0);
  const Bytes first = Pattern(200);
  int error = 0;
  ASSERT_EQ(in->Send(first.data(), first.size(), true, &error), 200);
  ASSERT_TRUE(ce::test::WaitUntil([&] { return link_->InputPending() != 0; }, "the bytes reach A's link"));

  ASSERT_TRUE(ce::irda::SetInRange(b_.Root(), false, nullptr));
  Bytes got(200);
  link_->ArmTimeout(kTimeoutReceive);
  ASSERT_EQ(link_->Receive(got.data(), 100), 0);  // what had come is still there
  EXPECT_EQ(link_->Receive(got.data() + 100, 150), -1);
  EXPECT_EQ(status_.Value(), kStatusLinkLost);
  const Bytes more = Pattern(10);
  EXPECT_EQ(link_->Send(more.size(), more.data()), -1);
  EXPECT_EQ(status_.Value(), kStatusLinkLost);
}

}  // namespace
}  // namespace kirp
