// The device host of a running terminal as programs reach it through the
// device client: both buffers of a control code come back whatever their
// size, a malformed request ends only its own connection, and the opens of a
// process that ends are closed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "ce/device_host.h"
#include "ce/file.h"
#include "ce/io_object.h"
#include "ce/last_error.h"
#include "ce/testing/temp_terminal.h"
#include "ce/testing/wait_until.h"
#include "device_wire.h"
#include "test_driver.h"

namespace {

namespace wire = ce::device_wire;

// Each test gets its own terminal root with one driver entry, TST1:, and a device host started on
// it. The entry is written before the host starts, so that the host finds it when it loads its
// drivers.
class DeviceHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ce::test::AddDriverEntry({.key = u"tst", .index = 1}));
    std::string message;
    ASSERT_TRUE(ce::StartDeviceHost(term_.Root(), &message)) << message;
  }
  void TearDown() override {
    std::string message;
    ce::StopDeviceHost(term_.Root(), &message);
  }

  static ce::DWORD Opens(ce::HANDLE h) {
    ce::DWORD n = 0, returned = 0;
    // A failed call gives a value that no expected count equals, so a dead host or a lost open
    // cannot pass for a real answer.
    if (!ce::DeviceIoControl(h, ce::test::TST_CODE_OPENS, nullptr, 0, &n, sizeof n, &returned)) return 0xFFFFFFFF;
    return n;
  }

  ce::test::TempTerminal term_;
};

TEST_F(DeviceHostTest, BothBuffersComeBackWhateverTheirSize) {
  ce::UniqueHandle h(ce::CreateFile(u"TST1:", 0, 0, ce::OPEN_EXISTING, 0));
  ASSERT_TRUE(h) << ce::GetLastError();
  // The sizes run from a single byte to well past the 4096 bytes that a Receiver reads ahead; 4090
  // fits that by itself but not with the header and the other fields of the message.
  for (std::size_t size : {std::size_t{1}, std::size_t{20}, std::size_t{4090}, std::size_t{300000}}) {
    // The output is three bytes longer than the input, so the driver's filling past the input's
    // end shows too.
    std::vector<ce::BYTE> in(size), out(size + 3, 0);
    for (std::size_t i = 0; i < size; ++i) in[i] = static_cast<ce::BYTE>(i * 7);
    ce::DWORD returned = 0;
    ASSERT_TRUE(ce::DeviceIoControl(h.get(), ce::test::TST_CODE_TRANSFORM, in.data(), static_cast<ce::DWORD>(size),
                                    out.data(), static_cast<ce::DWORD>(out.size()), &returned));
    EXPECT_EQ(returned, out.size());
    bool same = true;
    for (std::size_t i = 0; i < size; ++i) {
      // For i = 1 the input byte is 7: it must come back inverted as 0xF8, and the output byte
      // must be 8. The casts wrap both sides to one byte, as the driver does.
      same = same && in[i] == static_cast<ce::BYTE>(~(i * 7)) && out[i] == static_cast<ce::BYTE>(i * 7 + 1);
    }
    for (std::size_t i = size; i < out.size(); ++i) same = same && out[i] == 0x5A;
    EXPECT_TRUE(same) << "size " << size;
  }
  // No buffers at all.
  ce::DWORD returned = 7;
  EXPECT_TRUE(ce::DeviceIoControl(h.get(), ce::test::TST_CODE_TRANSFORM, nullptr, 0, nullptr, 0, &returned));
  EXPECT_EQ(returned, 0u);
  // The driver's failure and its error come back too.
  EXPECT_FALSE(ce::DeviceIoControl(h.get(), 0x7777, nullptr, 0, nullptr, 0, &returned));
  EXPECT_EQ(ce::GetLastError(), ce::ERROR_INVALID_FUNCTION);
}

// A connection of our own to the host's socket, speaking the wire by hand.
class RawConnection {
 public:
  // A failed connect leaves fd_ at -1, which Connected reports; the tests assert it before they
  // send.
  explicit RawConnection(const std::filesystem::path& root) : fd_(wire::ConnectToHost(root)) {}
  ~RawConnection() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Connected() const { return fd_ >= 0; }
  void SendRaw(const void* data, std::size_t size) { ASSERT_EQ(::send(fd_, data, size, MSG_NOSIGNAL), ssize_t(size)); }
  void Send(wire::Op op, const std::vector<std::uint8_t>& body) { ASSERT_TRUE(wire::SendMessage(fd_, op, body)); }
  // True when the host has closed the connection (after what it sent, if anything).
  bool ClosedByHost() {
    ::shutdown(fd_, SHUT_WR);
    // What the host still sends is read and thrown away; only the end of the stream matters here.
    char buf[256];
    for (;;) {
      ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n == 0) return true;
      // Closing a Unix socket that still holds unread bytes gives its peer a reset instead of an
      // end of stream, so both count as closed.
      if (n < 0) return errno == ECONNRESET;
    }
  }
  bool Receive(wire::Op* op, std::vector<std::uint8_t>* body) { return receiver_.Receive(fd_, op, body); }

 private:
  int fd_;
  wire::Receiver receiver_;
};

TEST_F(DeviceHostTest, AMalformedRequestEndsOnlyItsOwnConnection) {
  ce::UniqueHandle h(ce::CreateFile(u"TST1:", 0, 0, ce::OPEN_EXISTING, 0));
  ASSERT_TRUE(h);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  // Builds the header by hand instead of through SendMessage, so the stated size need not match
  // the body that follows and the operation may be one that Op lacks.
  auto message = [](std::uint32_t body_size, std::uint32_t op, std::vector<std::uint8_t> body) {
    std::vector<std::uint8_t> m(8);
    std::memcpy(m.data(), &body_size, 4);
    std::memcpy(m.data() + 4, &op, 4);
    m.insert(m.end(), body.begin(), body.end());
    return m;
  };
  // Each case breaks a different rule. The fourth has a full 20-byte body: id 1, code 5, flags 0
  // and then a run length of 0xFFFF with no bytes behind it. The fifth gives access 0, share 0 and
  // a name of one byte, which cannot be UTF-16 text.
  const Case cases[] = {
      {"a body above the limit", message(wire::kMaxBody + 1, 3, {})},
      {"an unknown operation", message(0, 99, {})},
      {"a control request cut short", message(6, 3, {1, 2, 3, 4, 5, 6})},
      {"a byte run longer than its message", message(20, 3, {1, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0xFF,
                                                              0xFF, 0, 0})},
      {"an open with an odd-sized name", message(13, 1, {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 'A'})},
  };
  for (const Case& c : cases) {
    RawConnection raw(term_.Root());
    ASSERT_TRUE(raw.Connected());
    raw.SendRaw(c.bytes.data(), c.bytes.size());
    EXPECT_TRUE(raw.ClosedByHost()) << c.what;
    // The count is asked through the older handle: an answer shows that the host still serves
    // other connections, and 1 shows that the bad request left no open behind.
    EXPECT_EQ(Opens(h.get()), 1u) << "after " << c.what;
  }
}

TEST_F(DeviceHostTest, AnOpenServesOnlyTheProcessThatMadeIt) {
  ce::UniqueHandle h(ce::CreateFile(u"TST1:", 0, 0, ce::OPEN_EXISTING, 0));
  ASSERT_TRUE(h);
  // Guessing ids gets another connection nowhere unless it is this process's.
  RawConnection raw(term_.Root());
  ASSERT_TRUE(raw.Connected());
  std::vector<std::uint8_t> body;
  wire::Writer w(body);
  // The fields follow the layout of kIoControl: id, code, flags, the input run and the output run.
  // The id is one that this connection was never given.
  w.Put<std::uint64_t>(12345);
  w.Put<std::uint32_t>(ce::test::TST_CODE_OPENS);
  w.Put<std::uint32_t>(wire::kHasOut);
  w.Bytes(nullptr, 0);
  w.Bytes("\0\0\0\0", 4);
  raw.Send(wire::Op::kIoControl, body);
  wire::Op op{};
  std::vector<std::uint8_t> reply;
  ASSERT_TRUE(raw.Receive(&op, &reply));
  wire::Reader r(reply.data(), reply.size());
  // Starts at 1, so the 0 expected below has to come from the reply.
  std::int32_t result = 1;
  std::uint32_t error = 0;
  // The reply itself must arrive: a well-formed request with a foreign id is answered with an
  // error, and the connection is not dropped for it.
  ASSERT_TRUE(r.Get(&result) && r.Get(&error));
  EXPECT_EQ(result, 0);
  EXPECT_EQ(error, ce::ERROR_INVALID_HANDLE);
}

TEST_F(DeviceHostTest, TheOpensOfAProcessThatEndsAreClosed) {
  ce::UniqueHandle h(ce::CreateFile(u"TST1:", 0, 0, ce::OPEN_EXISTING, 0));
  ASSERT_TRUE(h);
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t child = ::fork();
  if (child == 0) {
    // The child never closes these two handles, and SIGKILL lets no cleanup of its own run, so
    // only the host can close them.
    ce::HANDLE a = ce::CreateFile(u"TST1:", 0, 0, ce::OPEN_EXISTING, 0);
    ce::HANDLE b = ce::CreateFile(u"TST1:", 0, 0, ce::OPEN_EXISTING, 0);
    // The child reports through the pipe instead of asserting, since a failed assertion there
    // would not reach the parent's test result.
    char c = (ce::IsValidHandle(a) && ce::IsValidHandle(b)) ? 1 : 0;
    (void)!::write(ready[1], &c, 1);
    ::pause();
    ::_exit(0);
  }
  char c = 0;
  // Blocks until the child has tried both opens, so the count below does not race with them.
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 1);
  // One open of the parent and two of the child.
  EXPECT_EQ(Opens(h.get()), 3u);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  // The host closes them once it has seen the process end.
  EXPECT_TRUE(ce::test::WaitUntil([&] { return Opens(h.get()) == 1; }, "the host closes the dead process's opens",
                                  std::chrono::seconds(60)));
}

}  // namespace
