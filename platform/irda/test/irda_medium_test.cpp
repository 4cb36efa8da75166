// The infrared medium: two (or three) terminals of one space find each
// other, publish and ask IAS entries, connect and carry bytes in pieces of
// the send PDU size, and lose their link when one of them leaves the range.
#include "ce/irda_medium.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "ce/socket_error.h"
#include "ce/terminal.h"
#include "ce/testing/irda_space.h"
#include "ce/testing/temp_terminal.h"

namespace ce::irda {
namespace {

class IrdaMediumTest : public ::testing::Test {
 protected:
  void SetUp() override {
    a_.SetConf("irda_id", "0x0A0A0A0A");
    a_.SetConf("irda_nickname", "TERM-A");
    b_.SetConf("irda_id", "0x0B0B0B0B");
    b_.SetConf("irda_nickname", "TERM-B");
  }

  std::shared_ptr<Station> Open(const test::TempTerminal& t) {
    int error = 0;
    auto station = Station::Open(t.Root(), &error);
    EXPECT_TRUE(station) << error;
    return station;
  }

  // B listens on the IrCOMM service, A connects to it; returns both ends.
  std::pair<std::unique_ptr<Connection>, std::unique_ptr<Connection>> Link(Station& a, Station& b,
                                                                         bool nine_wire = false) {
    int error = 0;
    listener_ = b.Bind("IrDA:IrCOMM", nine_wire, &error);
    EXPECT_TRUE(listener_) << error;
    EXPECT_EQ(listener_->Listen(5), 0);
    auto out = a.Connect(0x0B0B0B0B, "IrDA:IrCOMM", nine_wire, &error);
    EXPECT_TRUE(out) << error;
    auto in = listener_->Accept(true, &error);
    EXPECT_TRUE(in) << error;
    return {std::move(out), std::move(in)};
  }

  test::TempIrdaSpace space_;
  test::TempTerminal a_;
  test::TempTerminal b_;
  std::unique_ptr<Listener> listener_;
};

std::vector<std::uint32_t> Ids(const std::vector<DeviceInfo>& devices) {
  std::vector<std::uint32_t> ids;
  for (const auto& d : devices) ids.push_back(d.id);
  return ids;
}

TEST_F(IrdaMediumTest, DiscoveryShowsTheOtherPresentTerminalsInRange) {
  auto a = Open(a_);
  EXPECT_TRUE(a->Discover().empty());  // nobody else has the stack open
  {
    auto b = Open(b_);
    const auto found = a->Discover();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].id, 0x0B0B0B0Bu);
    EXPECT_EQ(found[0].nickname, "TERM-B");
    EXPECT_EQ(Ids(b->Discover()), std::vector<std::uint32_t>{0x0A0A0A0A});

    // B out of range: nobody sees it; A out of range: A sees nobody.
    ASSERT_TRUE(SetInRange(b_.Root(), false, nullptr));
    EXPECT_FALSE(InRange(b_.Root()));
    EXPECT_TRUE(a->Discover().empty());
    EXPECT_TRUE(b->Discover().empty());
    ASSERT_TRUE(SetInRange(b_.Root(), true, nullptr));
    ASSERT_TRUE(SetInRange(a_.Root(), false, nullptr));
    EXPECT_TRUE(a->Discover().empty());
    EXPECT_TRUE(b->Discover().empty());
    ASSERT_TRUE(SetInRange(a_.Root(), true, nullptr));
    EXPECT_EQ(Ids(a->Discover()), std::vector<std::uint32_t>{0x0B0B0B0B});
  }
  EXPECT_TRUE(a->Discover().empty());  // B's stack closed
}

TEST_F(IrdaMediumTest, RangeIsKeptForATerminalWithoutStation) {
  ASSERT_TRUE(SetInRange(b_.Root(), false, nullptr));
  auto a = Open(a_);
  auto b = Open(b_);  // comes up out of range
  EXPECT_TRUE(a->Discover().empty());
  ASSERT_TRUE(SetInRange(b_.Root(), true, nullptr));
  EXPECT_EQ(a->Discover().size(), 1u);
}

TEST_F(IrdaMediumTest, TerminalsSeeOnlyTheTerminalsOfTheirRoom) {
  test::TempTerminal c_term, d_term;
  c_term.SetConf("irda_id", "0x0C0C0C0C");
  d_term.SetConf("irda_id", "0x0D0D0D0D");
  ASSERT_TRUE(PutInRoom(a_.Root(), "east", nullptr));
  ASSERT_TRUE(PutInRoom(b_.Root(), "east", nullptr));
  ASSERT_TRUE(PutInRoom(c_term.Root(), "west", nullptr));
  auto a = Open(a_);
  auto b = Open(b_);
  auto c = Open(c_term);
  auto d = Open(d_term);  // on the open floor
  EXPECT_EQ(RoomOf(a_.Root()), "east");
  EXPECT_EQ(RoomOf(d_term.Root()), "");

  const auto expect_sight = [](const char* when, std::vector<std::pair<Station*, std::vector<std::uint32_t>>> cases) {
    for (const auto& [station, sees] : cases)
      EXPECT_EQ(Ids(station->Discover()), sees) << when << ": " << std::hex << station->Self().id;
  };
  expect_sight("A and B in the east room, C in the west room, D on the floor",
               {{a.get(), {0x0B0B0B0B}}, {b.get(), {0x0A0A0A0A}}, {c.get(), {}}, {d.get(), {}}});

  // Across rooms, nothing answers: no IAS, no connection.
  int error = 0;
  auto listener = c->Bind("IrDA:IrCOMM", false, &error);
  ASSERT_TRUE(listener) << error;
  ASSERT_EQ(listener->Listen(5), 0);
  AttribValue value;
  EXPECT_EQ(a->QueryIas(0x0C0C0C0C, "IrDA:IrCOMM", kLsapSelAttribute, &value), WSAETIMEDOUT);
  EXPECT_FALSE(a->Connect(0x0C0C0C0C, "IrDA:IrCOMM", false, &error));
  EXPECT_EQ(error, WSAETIMEDOUT);
  EXPECT_FALSE(d->Connect(0x0C0C0C0C, "IrDA:IrCOMM", false, &error));

  // D walks into the west room and reaches C; then C back onto the floor.
  ASSERT_TRUE(PutInRoom(d_term.Root(), "west", nullptr));
  expect_sight("D joined C", {{c.get(), {0x0D0D0D0D}}, {d.get(), {0x0C0C0C0C}}, {a.get(), {0x0B0B0B0B}}});
  auto link = d->Connect(0x0C0C0C0C, "IrDA:IrCOMM", false, &error);
  ASSERT_TRUE(link) << error;
  EXPECT_FALSE(link->Broken());
  ASSERT_TRUE(PutInRoom(c_term.Root(), "", nullptr));
  EXPECT_TRUE(link->Broken());  // C left the room: the link is gone for good
  expect_sight("C on the floor", {{c.get(), {}}, {d.get(), {}}});

  // Out of range and back keeps the room.
  ASSERT_TRUE(SetInRange(a_.Root(), false, nullptr));
  expect_sight("A out", {{b.get(), {}}});
  ASSERT_TRUE(SetInRange(a_.Root(), true, nullptr));
  EXPECT_EQ(RoomOf(a_.Root()), "east");
  expect_sight("A back", {{b.get(), {0x0A0A0A0A}}});
}

TEST_F(IrdaMediumTest, TheRoomIsKeptForATerminalWithoutStation) {
  ASSERT_TRUE(PutInRoom(b_.Root(), "lab", nullptr));
  auto a = Open(a_);
  {
    auto b = Open(b_);
    EXPECT_TRUE(a->Discover().empty());
  }
  auto b = Open(b_);  // comes up in the lab again
  EXPECT_TRUE(a->Discover().empty());
  ASSERT_TRUE(PutInRoom(a_.Root(), "lab", nullptr));
  EXPECT_EQ(Ids(a->Discover()), std::vector<std::uint32_t>{0x0B0B0B0B});
}

TEST(IrdaRoomNameTest, NamesAreShortPrintableWords) {
  const struct {
    std::string name;
    bool valid;
  } cases[] = {
      {"", true},  // the open floor
      {"east", true},
      {"pair-07", true},
      {"部屋", true},
      {std::string(kRoomMax, 'r'), true},
      {std::string(kRoomMax + 1, 'r'), false},
      {"two words", false},
      {"tab\there", false},
      {"line\n", false},
  };
  for (const auto& c : cases) EXPECT_EQ(ValidRoomName(c.name), c.valid) << c.name;
  std::string why;
  EXPECT_FALSE(PutInRoom("/nonexistent-terminal", "two words", &why));
  EXPECT_NE(why.find("room"), std::string::npos);
}

TEST_F(IrdaMediumTest, IdentityFromTerminalConf) {
  test::TempTerminal bare;  // no IrDA keys: an id from the folder
  const Identity first = IdentityOf(bare.Root());
  EXPECT_NE(first.id, 0u);
  EXPECT_EQ(first.id, IdentityOf(bare.Root()).id);
  EXPECT_EQ(first.nickname.substr(0, 6), "ORVIK-");
  EXPECT_EQ(first.pdu_size, kDefaultPduSize);
  EXPECT_TRUE(first.nine_wire);
  bare.SetConf("irda_nickname", "A-NAME-FAR-TOO-LONG-FOR-IRDA");
  bare.SetConf("irda_pdu_size", "12");  // below the least: the default stays
  bare.SetConf("irda_9wire", "0");
  const Identity second = IdentityOf(bare.Root());
  EXPECT_EQ(second.nickname.size(), kNicknameMax);
  EXPECT_EQ(second.pdu_size, kDefaultPduSize);
  EXPECT_FALSE(second.nine_wire);
}

TEST_F(IrdaMediumTest, TwoTerminalsWithOneIdCannotBothBePresent) {
  b_.SetConf("irda_id", "0x0A0A0A0A");
  auto a = Open(a_);
  int error = 0;
  EXPECT_FALSE(Station::Open(b_.Root(), &error));
  EXPECT_EQ(error, WSAEADDRINUSE);
}

TEST_F(IrdaMediumTest, IasAnswers) {
  auto a = Open(a_);
  auto b = Open(b_);
  AttribValue v;
  ASSERT_EQ(a->QueryIas(0x0B0B0B0B, "IrDA:IrCOMM", kLsapSelAttribute, &v), 0);
  EXPECT_EQ(v.type, AttribType::kNoClass);

  int error = 0;
  auto listener = b->Bind("IrDA:IrCOMM", false, &error);
  ASSERT_TRUE(listener) << error;
  ASSERT_EQ(a->QueryIas(0x0B0B0B0B, "IrDA:IrCOMM", kLsapSelAttribute, &v), 0);
  EXPECT_EQ(v.type, AttribType::kInteger);
  EXPECT_EQ(v.integer, listener->Lsap());
  ASSERT_EQ(a->QueryIas(0x0B0B0B0B, "IrDA:IrCOMM", "Parameters", &v), 0);
  EXPECT_EQ(v.type, AttribType::kMissing);
  EXPECT_FALSE(b->Bind("IrDA:IrCOMM", false, &error));
  EXPECT_EQ(error, WSAEADDRINUSE);

  // A device that is not there does not answer.
  EXPECT_EQ(a->QueryIas(0x0C0C0C0C, "IrDA:IrCOMM", kLsapSelAttribute, &v), WSAETIMEDOUT);
  ASSERT_TRUE(SetInRange(b_.Root(), false, nullptr));
  EXPECT_EQ(a->QueryIas(0x0B0B0B0B, "IrDA:IrCOMM", kLsapSelAttribute, &v), WSAETIMEDOUT);
  ASSERT_TRUE(SetInRange(b_.Root(), true, nullptr));

  // An entry set by hand lives as long as its owner.
  listener.reset();
  const std::uint32_t owner = b->NewToken();
  ASSERT_EQ(b->SetIas(owner, "IrDA:IrCOMM", kLsapSelAttribute, AttribValue{AttribType::kString, 0, "7", 0}), 0);
  ASSERT_EQ(a->QueryIas(0x0B0B0B0B, "IrDA:IrCOMM", kLsapSelAttribute, &v), 0);
  EXPECT_EQ(v.type, AttribType::kString);
  EXPECT_EQ(v.bytes, "7");
  b->RemoveIas(owner);
  ASSERT_EQ(a->QueryIas(0x0B0B0B0B, "IrDA:IrCOMM", kLsapSelAttribute, &v), 0);
  EXPECT_EQ(v.type, AttribType::kNoClass);
}

TEST_F(IrdaMediumTest, ConnectByServiceOrSelectorAndRefusals) {
  auto a = Open(a_);
  auto b = Open(b_);
  int error = 0;
  EXPECT_FALSE(a->Connect(0x0B0B0B0B, "IrDA:IrCOMM", false, &error));
  EXPECT_EQ(error, WSAECONNREFUSED);
  EXPECT_FALSE(a->Connect(0x0C0C0C0C, "IrDA:IrCOMM", false, &error));
  EXPECT_EQ(error, WSAETIMEDOUT);

  auto listener = b->Bind("IrDA:IrCOMM", false, &error);
  ASSERT_TRUE(listener);
  // Bound but not listening yet: nothing takes the connection.
  EXPECT_FALSE(a->Connect(0x0B0B0B0B, "IrDA:IrCOMM", false, &error));
  EXPECT_EQ(error, WSAECONNREFUSED);
  ASSERT_EQ(listener->Listen(5), 0);
  EXPECT_FALSE(listener->Accept(false, &error));
  EXPECT_EQ(error, WSAEWOULDBLOCK);

  auto by_lsap = a->Connect(0x0B0B0B0B, "LSAP-SEL" + std::to_string(listener->Lsap()), false, &error);
  ASSERT_TRUE(by_lsap) << error;
  auto in = listener->Accept(true, &error);
  ASSERT_TRUE(in) << error;
  EXPECT_EQ(in->PeerId(), 0x0A0A0A0Au);
  EXPECT_EQ(by_lsap->PeerId(), 0x0B0B0B0Bu);
  EXPECT_FALSE(a->Connect(0x0B0B0B0B, "LSAP-SEL" + std::to_string(listener->Lsap() + 1), false, &error));
  EXPECT_EQ(error, WSAECONNREFUSED);
}

TEST_F(IrdaMediumTest, BytesGoInPiecesOfTheSmallerPduSize) {
  a_.SetConf("irda_pdu_size", "500");
  b_.SetConf("irda_pdu_size", "700");
  auto a = Open(a_);
  auto b = Open(b_);
  auto [out, in] = Link(*a, *b);
  EXPECT_EQ(out->SendPduSize(), 500u);
  EXPECT_EQ(in->SendPduSize(), 500u);

  std::vector<std::uint8_t> data(1234);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
  int error = 0;
  ASSERT_EQ(out->Send(data.data(), data.size(), true, &error), 1234);
  // The receiver sees the pieces; a small buffer takes a piece in parts.
  std::vector<std::uint8_t> got(2000);
  EXPECT_EQ(in->Receive(got.data(), got.size(), true, &error), 500);
  EXPECT_EQ(in->Receive(got.data() + 500, 100, true, &error), 100);
  EXPECT_EQ(in->Receive(got.data() + 600, got.size(), true, &error), 400);
  EXPECT_EQ(in->Receive(got.data() + 1000, got.size(), true, &error), 234);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), got.begin()));
  EXPECT_EQ(in->Receive(got.data(), got.size(), false, &error), -1);
  EXPECT_EQ(error, WSAEWOULDBLOCK);
  EXPECT_FALSE(in->Readable());

  // Closing one end is an end of stream for the other.
  out.reset();
  EXPECT_TRUE(in->WaitReadable(2000));
  EXPECT_EQ(in->Receive(got.data(), got.size(), true, &error), 0);
}

TEST_F(IrdaMediumTest, NineWireSendMustFitOnePiece) {
  a_.SetConf("irda_pdu_size", "256");
  auto a = Open(a_);
  auto b = Open(b_);
  auto [out, in] = Link(*a, *b, true);
  std::vector<std::uint8_t> data(257, 0x55);
  int error = 0;
  EXPECT_EQ(out->Send(data.data(), data.size(), true, &error), -1);
  EXPECT_EQ(error, WSAEMSGSIZE);
  EXPECT_EQ(out->Send(data.data(), 256, true, &error), 256);
  EXPECT_EQ(out->Send(data.data(), 0, true, &error), 0);  // only a test of the link
  EXPECT_EQ(in->Receive(data.data(), data.size(), true, &error), 256);
  EXPECT_FALSE(in->Readable());
}

TEST_F(IrdaMediumTest, OutOfRangeBreaksTheLinkForBothEnds) {
  auto a = Open(a_);
  auto b = Open(b_);
  auto [out, in] = Link(*a, *b);
  int error = 0;
  std::uint8_t byte = 1;
  ASSERT_EQ(out->Send(&byte, 1, true, &error), 1);
  ASSERT_TRUE(SetInRange(a_.Root(), false, nullptr));
  // The receiver learns it while it waits, before anything else comes.
  EXPECT_TRUE(in->WaitReadable(2000));
  EXPECT_EQ(in->Receive(&byte, 1, true, &error), -1);
  EXPECT_EQ(error, WSAECONNRESET);
  EXPECT_EQ(out->Send(&byte, 1, true, &error), -1);
  EXPECT_EQ(error, WSAECONNRESET);
  // Back in range, the broken link stays broken; a new one works.
  ASSERT_TRUE(SetInRange(a_.Root(), true, nullptr));
  EXPECT_TRUE(out->Broken());
  EXPECT_EQ(out->Send(&byte, 1, true, &error), -1);
  auto again = a->Connect(0x0B0B0B0B, "IrDA:IrCOMM", false, &error);
  EXPECT_TRUE(again) << error;
}

TEST_F(IrdaMediumTest, AnEndedProcessLeavesNothingBehind) {
  auto a = Open(a_);
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    int error = 0;
    auto b = Station::Open(b_.Root(), &error);
    auto listener = b ? b->Bind("IrDA:IrCOMM", false, &error) : nullptr;
    if (listener) listener->Listen(5);
    const char done = listener ? 'y' : 'n';
    (void)!::write(ready[1], &done, 1);
    ::pause();
    ::_exit(0);
  }
  char done = 0;
  ASSERT_EQ(::read(ready[0], &done, 1), 1);
  ASSERT_EQ(done, 'y');
  EXPECT_EQ(a->Discover().size(), 1u);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  EXPECT_TRUE(a->Discover().empty());
  int error = 0;
  EXPECT_FALSE(a->Connect(0x0B0B0B0B, "IrDA:IrCOMM", false, &error));
  // B's device can come back (in another process or this one).
  auto b = Open(b_);
  auto listener = b->Bind("IrDA:IrCOMM", false, &error);
  EXPECT_TRUE(listener) << error;
}

TEST_F(IrdaMediumTest, AServiceListensFromItsListenUntilItsListenerGoes) {
  auto a = Open(a_);
  auto b = Open(b_);
  EXPECT_FALSE(ServiceListening(b_.Root()));  // the stack open, nothing bound
  int error = 0;
  auto bound = b->Bind("IrDA:IrCOMM", false, &error);
  ASSERT_TRUE(bound) << error;
  EXPECT_FALSE(ServiceListening(b_.Root()));  // bound: a connection is still refused
  ASSERT_EQ(bound->Listen(5), 0);
  EXPECT_TRUE(ServiceListening(b_.Root()));
  EXPECT_FALSE(ServiceListening(a_.Root()));  // only the terminal whose service it is
  EXPECT_TRUE(a->Connect(0x0B0B0B0B, "IrDA:IrCOMM", false, &error)) << error;
  bound.reset();
  EXPECT_FALSE(ServiceListening(b_.Root()));
}

}  // namespace
}  // namespace ce::irda
