// SerialTransport on COM1 of a terminal whose COM2 is the other end of a
// null-modem link; the test plays the peer on COM2.
#include "kirp/serial_transport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <thread>
#include <vector>

#include "ce/file.h"
#include "ce/serial_link.h"
#include "ce/terminal.h"
#include "ce/testing/wait_until.h"
#include "kirp/scratch_terminal.h"
#include "kirp/engine.h"
#include "kirp/stand_in_handlers.h"
#include "kirp/test_timer_flags.h"

namespace kirp {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The fixture opens neither end. Each test opens the transport and the peer in the order it needs,
// since an open COM2 is what gives the transport its carrier. The flags, status and settings are
// handed over by address in SetUp, so a test can change a rate or a wait between two calls and the
// next Open or Connect works with the new value.
class SerialTransportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    terminal_ = std::make_unique<ScratchTerminal>();
    root_ = terminal_->Root();
    std::string error;
    link_ = ce::SerialLink::Start({root_, "com1"}, {root_, "com2"}, {.rate = 0, .paced = false}, &error);
    ASSERT_TRUE(link_) << error;
    settings_.kind = kLinkSerial;
    // The rate counts in units of 100 bit/s: 1152 is the 115200 that OpenSetsThePortUp reads back
    // from the port.
    settings_.serial.rate = 1152;
    settings_.link.connect_wait = 1;
    // Seconds: the timer the transport arms from this 7 is the one of 7000 that ReceiveAndItsEnds
    // fires.
    settings_.link.receive_wait = 7;
    settings_.link.disconnect_wait = 0;
    transport_.Bind(&flags_, &status_, &settings_);
  }
  void TearDown() override {
    transport_.Close();
    // A test that closes the peer itself sets peer_ to nullptr, so the handle is not closed twice.
    if (ce::IsValidHandle(peer_)) ce::CloseHandle(peer_);
    // The hook holds references to locals of the test that set it, so it must not stay in place
    // for the next test.
    ce::SetSerialWriteHookForTest(nullptr);
    link_.reset();
    terminal_.reset();
  }

  // Opening COM2 raises the peer's DTR and RTS, which reach the transport as carrier and CTS.
  void OpenPeer() {
    peer_ = ce::CreateFile(u"COM2:", ce::GENERIC_READ | ce::GENERIC_WRITE, 0, ce::OPEN_EXISTING, 0);
    ASSERT_TRUE(ce::IsValidHandle(peer_));
  }
  void PeerWrite(const Bytes& bytes) {
    ce::DWORD written = 0;
    ASSERT_TRUE(ce::WriteFile(peer_, bytes.data(), static_cast<ce::DWORD>(bytes.size()), &written));
    ASSERT_EQ(written, bytes.size());
  }
  // The read waits at most 5000 ms in total, whatever the count, and returns only what came.
  // Missing bytes therefore show as a shorter vector in the comparison, not as a hang.
  Bytes PeerRead(std::size_t count) {
    ce::COMMTIMEOUTS t{0, 0, 5000, 0, 0};
    ce::SetCommTimeouts(peer_, &t);
    Bytes out(count);
    ce::DWORD got = 0;
    ce::ReadFile(peer_, out.data(), static_cast<ce::DWORD>(count), &got);
    out.resize(got);
    return out;
  }
  // The cable is crossed, so these are the lines the transport drives: its DTR shows as MS_RLSD_ON
  // and MS_DSR_ON, its RTS as MS_CTS_ON.
  ce::DWORD PeerModem() {
    ce::DWORD status = 0;
    ce::GetCommModemStatus(peer_, &status);
    return status;
  }
  // Waits until the relay has carried `count` bytes from the peer to COM1.
  // The relay has carried `count` bytes to the transport's end and the
  // pseudo-terminal has them ready to read.
  void WaitCarriedToTransport(std::uint64_t count) {
    // `count` is the total since the relay started, not the size of the last write. The check for
    // equality after the wait catches surplus bytes, and the second wait is needed because the
    // relay may have counted bytes that the port does not yet show as input.
    ASSERT_TRUE(ce::test::WaitUntil([&] { return link_->BytesBtoA() >= count; }, "the relay carries the bytes"));
    ASSERT_EQ(link_->BytesBtoA(), count);
    ASSERT_TRUE(ce::test::WaitUntil([&] { return transport_.InputPending() != 0; }, "the bytes are ready to read"));
  }
  // The transport has gone to wait since the flags counted `waits` waits.
  ::testing::AssertionResult WaitingSince(std::uint64_t waits, const char* what) {
    // Read flags_.Waits() before the call under test starts on its thread; a count taken later may
    // already include the wait looked for, and this would then run out.
    return ce::test::WaitUntil([&] { return flags_.Waits() > waits; }, what);
  }

  std::unique_ptr<ScratchTerminal> terminal_;
  std::filesystem::path root_;
  std::unique_ptr<ce::SerialLink> link_;
  TestTimerFlags flags_;
  EndStatus status_;
  LinkSettings settings_;
  // Declared after the flags, status and settings it is bound to, so it is destroyed before them.
  SerialTransport transport_;
  ce::HANDLE peer_ = nullptr;
};

TEST_F(SerialTransportTest, OpenSetsThePortUp) {
  ASSERT_EQ(transport_.Open(), 0);
  // The pseudo-terminal shows the state the transport set: 115200 bit/s, 8 data bits.
  const auto tty = ce::Terminal(root_).Conf().Get("com1");
  ASSERT_TRUE(tty);
  // A second descriptor on the same device, just to read its state. O_NOCTTY keeps it from
  // becoming the controlling terminal of the test process, and O_NONBLOCK keeps the open from
  // waiting for a carrier.
  const int fd = ::open(tty->c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  termios tio{};
  ASSERT_EQ(::tcgetattr(fd, &tio), 0);
  ::close(fd);
  EXPECT_EQ(::cfgetospeed(&tio), B115200);
  EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(tio.c_cflag & PARENB, 0u);

  // The record's data bits 7 still give 8 data bits; a rate the port refuses cannot open the link.
  transport_.Close();
  settings_.serial.data_bits = 7;
  settings_.serial.rate = 192;
  ASSERT_EQ(transport_.Open(), 0);
  transport_.Close();
  // This would be 20000 bit/s, which is not one of the standard termios speeds, while 192 above
  // gives the standard 19200.
  settings_.serial.rate = 200;
  EXPECT_EQ(transport_.Open(), -1);
  EXPECT_EQ(status_.Value(), kStatusLinkCannotOpen);
}

TEST_F(SerialTransportTest, OpenWithoutAPort) {
  link_.reset();  // takes COM1 out of terminal.conf
  EXPECT_EQ(transport_.Open(), -1);
  EXPECT_EQ(status_.Value(), kStatusLinkCannotOpen);
}

TEST_F(SerialTransportTest, ConnectWaitsForTheCarrier) {
  ASSERT_EQ(transport_.Open(), 0);
  // Nobody has opened COM2 yet, so there is no carrier and the connect wait of 1 from SetUp runs
  // out.
  EXPECT_EQ(transport_.Connect(kRoleWait), -1);
  EXPECT_EQ(status_.Value(), kStatusConnectTimeOut);

  OpenPeer();
  status_.Clear();
  EXPECT_EQ(transport_.Connect(kRoleInitiate), 0) << "a carrier already on connects at once";
  EXPECT_EQ(PeerModem() & ce::MS_RLSD_ON, ce::MS_RLSD_ON) << "the transport's DTR is on";

  // The peer drops DTR; with no limit the transport waits until Cancel.
  ce::EscapeCommFunction(peer_, ce::CLRDTR);
  // For the connect wait 0 means no limit; for the disconnect wait it means no waiting at all.
  settings_.link.connect_wait = 0;
  auto waits = flags_.Waits();
  auto connect = std::async(std::launch::async, [&] { return transport_.Connect(kRoleWait); });
  EXPECT_TRUE(WaitingSince(waits, "the connect waits for the carrier"));
  flags_.SetStopFlag();
  EXPECT_EQ(connect.get(), -1);
  EXPECT_EQ(status_.Value(), kStatusKeyStop);
  // The cancelled call has used up the stop flag, so it cannot cancel the next call as well.
  EXPECT_FALSE(flags_.StopFlag());
}

TEST_F(SerialTransportTest, SendsInPiecesOf4000) {
  OpenPeer();
  ASSERT_EQ(transport_.Open(), 0);
  std::vector<ce::DWORD> writes;
  std::mutex lock;
  ce::SetSerialWriteHookForTest([&](ce::DWORD n) {
    std::lock_guard g(lock);
    writes.push_back(n);
    // The hook's result is the number of bytes the write may take, so returning n lets each piece
    // through whole.
    return n;
  });
  Bytes data(9000);
  // 4000 is not a multiple of 251: the second piece starts with 4000 % 251 = 235, not with 0. A
  // piece lost, repeated or out of place therefore changes the data the peer compares.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i % 251);
  // The reader starts first, so the bytes are drained while Send is still writing.
  auto reader = std::async(std::launch::async, [&] { return PeerRead(9000); });
  EXPECT_EQ(transport_.Send(data.size(), data.data()), 0);
  EXPECT_EQ(reader.get(), data);
  std::lock_guard g(lock);
  EXPECT_EQ(writes, (std::vector<ce::DWORD>{4000, 4000, 1000}));
}

TEST_F(SerialTransportTest, SixShortWritesTimeOut) {
  OpenPeer();
  ASSERT_EQ(transport_.Open(), 0);
  int calls = 0;
  ce::SetSerialWriteHookForTest([&](ce::DWORD) {
    ++calls;
    // No write takes a byte, so Send gets no further; it tries six times in all and then reports a
    // time-out.
    return ce::DWORD{0};
  });
  const Bytes data(10, 1);
  EXPECT_EQ(transport_.Send(data.size(), data.data()), -1);
  EXPECT_EQ(status_.Value(), kStatusTimeOut);
  EXPECT_EQ(calls, 6);
}

TEST_F(SerialTransportTest, SendHeldByCtsUntilTheCarrierGoes) {
  OpenPeer();
  ASSERT_EQ(transport_.Open(), 0);
  // The peer's RTS is the transport's CTS, so this blocks sending while the carrier stays on.
  ce::EscapeCommFunction(peer_, ce::CLRRTS);
  const Bytes data(10, 2);
  auto send = std::async(std::launch::async, [&] { return transport_.Send(data.size(), data.data()); });
  EXPECT_EQ(send.wait_for(std::chrono::milliseconds(150)), std::future_status::timeout) << "CTS off holds the send";
  // The loss of the carrier must end a send that is held by CTS, and it gives link lost, not a
  // time-out.
  ce::EscapeCommFunction(peer_, ce::CLRDTR);
  EXPECT_EQ(send.get(), -1);
  EXPECT_EQ(status_.Value(), kStatusLinkLost);

  // With CTS back the bytes go out; Cancel before a send stops it.
  ce::EscapeCommFunction(peer_, ce::SETDTR);
  ce::EscapeCommFunction(peer_, ce::SETRTS);
  EXPECT_EQ(transport_.Send(data.size(), data.data()), 0);
  EXPECT_EQ(PeerRead(10), data);
  flags_.SetStopFlag();
  EXPECT_EQ(transport_.Send(data.size(), data.data()), -1);
  EXPECT_EQ(status_.Value(), kStatusKeyStop);
}

TEST_F(SerialTransportTest, ReceiveAndItsEnds) {
  OpenPeer();
  ASSERT_EQ(transport_.Open(), 0);
  const Bytes hello{1, 'G', 0, 0, 0, 0xB8, 0xFF};
  PeerWrite(hello);
  Bytes got(7);
  EXPECT_EQ(transport_.Receive(got.data(), got.size()), 0);
  EXPECT_EQ(got, hello);

  // The receive wait runs out.
  transport_.ArmTimeout(kTimeoutReceive);
  auto receive = std::async(std::launch::async, [&] { return transport_.Receive(got.data(), 1); });
  // The test fires the armed timer itself, so the 7 seconds do not really pass.
  ASSERT_TRUE(flags_.FireWhenArmed(7000));
  EXPECT_EQ(receive.get(), -1);
  EXPECT_EQ(status_.Value(), kStatusTimeOut);
  EXPECT_FALSE(flags_.TimeoutFlag());
  EXPECT_FALSE(flags_.Running()) << "a receive stops timer 1 when it returns";

  // Cancel.
  auto waits = flags_.Waits();
  // No ArmTimeout comes before this receive, so the stop flag is what has to end it.
  receive = std::async(std::launch::async, [&] { return transport_.Receive(got.data(), 1); });
  EXPECT_TRUE(WaitingSince(waits, "the receive waits"));
  flags_.SetStopFlag();
  EXPECT_EQ(receive.get(), -1);
  EXPECT_EQ(status_.Value(), kStatusKeyStop);

  // The carrier goes in the middle of a frame: link lost.
  PeerWrite(Bytes{1, 'P'});
  // The 7 bytes of `hello` and these 2 make 9 on the relay's running count.
  WaitCarriedToTransport(9);
  // Counted only once both bytes are ready to read. The next wait is then the one for the 5 bytes
  // still missing from the 7, not a wait for the first byte.
  waits = flags_.Waits();
  receive = std::async(std::launch::async, [&] { return transport_.Receive(got.data(), 7); });
  EXPECT_TRUE(WaitingSince(waits, "the receive waits for the rest of the frame"));
  ce::EscapeCommFunction(peer_, ce::CLRDTR);
  EXPECT_EQ(receive.get(), -1);
  EXPECT_EQ(status_.Value(), kStatusLinkLost);
}

TEST_F(SerialTransportTest, LastFrameBeforeTheHangUpIsRead) {
  OpenPeer();
  ASSERT_EQ(transport_.Open(), 0);
  const Bytes end{1, 'E', 0, 2, 0, 0, 0, 0xB5, 0xFF};
  PeerWrite(end);
  // The bytes must be at the transport's end before the peer closes, or the hang-up could overtake
  // them and the test would depend on timing.
  WaitCarriedToTransport(end.size());
  EXPECT_EQ(transport_.InputPending(), 1);
  ce::CloseHandle(peer_);
  peer_ = nullptr;
  Bytes got(end.size());
  // The carrier is already gone here, yet input that arrived before the hang-up is still
  // delivered. Link lost is reported only by the next receive, when nothing is left to read.
  EXPECT_EQ(transport_.Receive(got.data(), got.size()), 0);
  EXPECT_EQ(got, end);
  EXPECT_EQ(transport_.InputPending(), 0);
  EXPECT_EQ(transport_.Receive(got.data(), 1), -1);
  EXPECT_EQ(status_.Value(), kStatusLinkLost);
}

TEST_F(SerialTransportTest, CloseFromAnotherThreadEndsAReceive) {
  OpenPeer();
  ASSERT_EQ(transport_.Open(), 0);
  std::uint8_t byte = 0;
  const auto waits = flags_.Waits();
  auto receive = std::async(std::launch::async, [&] { return transport_.Receive(&byte, 1); });
  EXPECT_TRUE(WaitingSince(waits, "the receive waits"));
  transport_.Close();  // as the main window does when the terminal resumes
  EXPECT_EQ(receive.get(), -1);
  EXPECT_EQ(status_.Value(), kStatusLinkLost);
  EXPECT_EQ(PeerModem(), 0u);
  // The link can be opened again.
  EXPECT_EQ(transport_.Open(), 0);
  // The peer has kept COM2 open all along, so its carrier is still on and the reopened transport
  // connects without a new handshake by the test.
  EXPECT_EQ(transport_.Connect(kRoleWait), 0);
}

TEST_F(SerialTransportTest, CloseAndWaitDisconnect) {
  OpenPeer();
  ASSERT_EQ(transport_.Open(), 0);
  EXPECT_EQ(PeerModem(), ce::MS_RLSD_ON | ce::MS_DSR_ON | ce::MS_CTS_ON);
  // The peer's carrier is on at this point, so a call that did wait would hold up the test here.
  transport_.WaitDisconnect();  // a disconnect wait of 0 returns at once

  settings_.link.disconnect_wait = 30;
  const auto waits = flags_.Waits();
  // Runs on its own thread because it blocks until the peer's handle is closed below.
  auto wait = std::async(std::launch::async, [&] { transport_.WaitDisconnect(); });
  EXPECT_TRUE(WaitingSince(waits, "the transport waits for the peer to hang up"));
  ce::CloseHandle(peer_);  // the peer drops the link
  peer_ = nullptr;
  wait.get();

  OpenPeer();
  transport_.Close();
  EXPECT_EQ(PeerModem(), 0u) << "closing drops DTR and RTS";
  // A closed transport fails before it touches the buffer, so a null one does here.
  EXPECT_EQ(transport_.Receive(nullptr, 1), -1);
  EXPECT_EQ(status_.Value(), kStatusLinkLost);
}

TEST(SerialLinkEngine, RequestAndAnswerOverAPacedCable) {
  // Two terminals, COM1 of each joined by a cable paced at the ports' rate.
  ScratchTerminal peer_terminal;
  ScratchTerminal terminal;
  std::string error;
  auto cable = ce::SerialLink::Start({terminal.Root(), "com1"}, {peer_terminal.Root(), "com1"}, {}, &error);
  ASSERT_TRUE(cable) << error;

  const PhaseEventMatrix matrix(StandInHandlers());
  StatusLog log;
  TestTimerFlags flags;
  Engine engine(matrix, log, flags);
  SerialTransport transport;
  engine.link_settings.kind = kLinkSerial;
  engine.link_settings.serial.rate = 1152;
  // The engine's transport is joined to the engine here, before it is opened; the peer's
  // transport, which has no engine, is bound by hand below.
  engine.SetLink(&transport);
  ASSERT_EQ(transport.Open(), 0);

  // The peer is a second serial transport on the other terminal's COM1 (this
  // process's terminal is switched to it for the open).
  ce::Terminal::SetCurrent(peer_terminal.Root());
  TestTimerFlags peer_flags;
  EndStatus peer_status;
  LinkSettings peer_settings = engine.link_settings;
  SerialTransport peer;
  peer.Bind(&peer_flags, &peer_status, &peer_settings);
  ASSERT_EQ(peer.Open(), 0);
  // Both ports are open by now, so each side already sees the other's carrier and the two connects
  // can run one after the other on one thread.
  ASSERT_EQ(transport.Connect(kRoleWait), 0);
  ASSERT_EQ(peer.Connect(kRoleInitiate), 0);

  // The peer's side of the exchange. Its results differ, -1 for a failed receive and -2 for a
  // wrong kind, so a failing check on the future tells which step went wrong.
  auto answer = std::async(std::launch::async, [&] {
    std::uint8_t request[7] = {};
    if (peer.Receive(request, sizeof request) != 0) return -1;
    if (request[1] != kKindBuzzer) return -2;
    std::uint8_t reply[9] = {};
    const std::uint8_t zeros[2] = {0, 0};
    BuildFrame(reply, kLeadAnswer, kKindBuzzer, kSubNone, zeros);
    return peer.Send(sizeof reply, reply);
  });
  // Phase and event are set by hand, and RunMatrix goes on until the answer has brought the phase
  // back to WaitEventPhase.
  engine.phase = WaitEventPhase;
  engine.event = ApBuzzerRequestSend;
  EXPECT_EQ(engine.RunMatrix(), 0);
  EXPECT_EQ(answer.get(), 0);
  EXPECT_EQ(engine.phase, WaitEventPhase);
  EXPECT_EQ(log.Line(kLogMatrixEvent), "Matrix Event : PC Execute Buzzer Answer Frame Receive");
  peer.Close();
  transport.Close();
  // Side A is the engine's terminal: its request is a frame of 7 bytes without data, and the
  // answer is the same 7 plus the two zeros, 9 in all.
  EXPECT_EQ(cable->BytesAtoB(), 7u);
  EXPECT_EQ(cable->BytesBtoA(), 9u);
}

}  // namespace
}  // namespace kirp
