// The serial ports over a null-modem link of two pseudo-terminals: COM1 and
// COM2 of one terminal, linked to each other.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ce/io_object.h"
#include "ce/last_error.h"
#include "ce/serial.h"
#include "ce/serial_link.h"
#include "ce/terminal.h"
#include "ce/testing/temp_terminal.h"
#include "ce/testing/wait_until.h"

namespace ce {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A refused open becomes the invalid handle, which the tests check with IsValidHandle.
HANDLE OpenPort(const char16_t* name) {
  auto port = OpenDevice(name, 0xC0000000, 0);
  return port ? InsertHandle(port) : InvalidHandle();
}

// Also zeroes both write time-outs, so later writes on this port wait without limit.
void SetTimeouts(HANDLE port, DWORD interval, DWORD multiplier, DWORD constant) {
  COMMTIMEOUTS t{interval, multiplier, constant, 0, 0};
  ASSERT_TRUE(SetCommTimeouts(port, &t));
}

// Reads `count` bytes, waiting up to a few seconds for them.
Bytes ReadAll(HANDLE port, std::size_t count) {
  // The 5000 ms cover the whole read. If it falls short, the result is cut to what came, and the
  // caller's comparison fails on the length.
  SetTimeouts(port, 0, 0, 5000);
  Bytes out(count);
  DWORD got = 0;
  EXPECT_TRUE(ReadFile(port, out.data(), static_cast<DWORD>(count), &got));
  out.resize(got);
  return out;
}

// The odd start value makes a call that reports success without storing a status show up in the
// comparison.
DWORD Modem(HANDLE port) {
  DWORD status = 0xDEAD;
  EXPECT_TRUE(GetCommModemStatus(port, &status));
  return status;
}

// The member order matters: root_ is initialised from terminal_, and the link must go before the
// temporary terminal it was started in.
class SerialPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    link_ = SerialLink::Start({root_, "com1"}, {root_, "com2"}, {.rate = 0, .paced = false}, &error);
    ASSERT_TRUE(link_) << error;
  }
  void TearDown() override { link_.reset(); }

  ce::test::TempTerminal terminal_;
  std::filesystem::path root_ = terminal_.Root();
  std::unique_ptr<SerialLink> link_;
};

// Each end's outputs are the other end's inputs: DTR of COM2 appears at COM1 as carrier and DSR,
// and RTS of COM2 as CTS. The expected values follow from which of the two COM2 has on.
TEST_F(SerialPortTest, NullModemLines) {
  HANDLE com1 = OpenPort(u"COM1:");
  ASSERT_TRUE(IsValidHandle(com1));
  EXPECT_EQ(Modem(com1), 0u) << "nobody at the other end";

  HANDLE com2 = OpenPort(u"\\COM2:");
  ASSERT_TRUE(IsValidHandle(com2));
  EXPECT_EQ(Modem(com1), MS_RLSD_ON | MS_DSR_ON | MS_CTS_ON);
  EXPECT_EQ(Modem(com2), MS_RLSD_ON | MS_DSR_ON | MS_CTS_ON);

  ASSERT_TRUE(EscapeCommFunction(com2, CLRRTS));
  EXPECT_EQ(Modem(com1), MS_RLSD_ON | MS_DSR_ON);
  ASSERT_TRUE(EscapeCommFunction(com2, CLRDTR));
  EXPECT_EQ(Modem(com1), 0u);
  ASSERT_TRUE(EscapeCommFunction(com2, SETDTR));
  ASSERT_TRUE(EscapeCommFunction(com2, SETRTS));
  EXPECT_EQ(Modem(com1), MS_RLSD_ON | MS_DSR_ON | MS_CTS_ON);

  // A state with DTR disabled drops the other end's carrier.
  DCB dcb{};
  ASSERT_TRUE(GetCommState(com2, &dcb));
  // Clearing the field selects the disabled mode. RTS stays enabled, so COM1 keeps CTS alone.
  dcb.fFlags &= ~DCB_DTR_CONTROL_MASK;
  ASSERT_TRUE(SetCommState(com2, &dcb));
  EXPECT_EQ(Modem(com1), MS_CTS_ON);

  ASSERT_TRUE(CloseHandle(com2));
  EXPECT_EQ(Modem(com1), 0u) << "closing a port drops its lines";
  // The handle lookup fails before any port is reached, hence the invalid-handle error.
  EXPECT_FALSE(EscapeCommFunction(com2, SETDTR));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  // Pulling the cable drops every line.
  com2 = OpenPort(u"COM2:");
  // Opening the port again raises DTR and RTS, so the link is known to work before it is stopped.
  EXPECT_NE(Modem(com1), 0u);
  link_->Stop();
  EXPECT_EQ(Modem(com1), 0u);
  CloseHandle(com1);
  CloseHandle(com2);
}

TEST_F(SerialPortTest, BytesBothWaysAndLostTowardsAClosedPort) {
  HANDLE com1 = OpenPort(u"COM1:");
  ASSERT_TRUE(IsValidHandle(com1));
  DWORD written = 0;
  const Bytes lost(100, 0xAA);
  ASSERT_TRUE(WriteFile(com1, lost.data(), 100, &written));
  EXPECT_EQ(written, 100u);
  // The write returns once the tty has the bytes, while the link drops them later, so the count is
  // awaited first and then compared exactly.
  EXPECT_TRUE(test::WaitUntil([&] { return link_->BytesDropped() >= 100; }, "the link drops the bytes"));
  EXPECT_EQ(link_->BytesDropped(), 100u);

  HANDLE com2 = OpenPort(u"COM2:");
  ASSERT_TRUE(IsValidHandle(com2));
  Bytes data(20000);
  // As 31 is odd, the pattern runs through all 256 byte values before it repeats, so a lost,
  // doubled or swapped byte shows.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 31 + 7);
  // The write has no time limit and may need COM2 to be drained before it can finish, so it runs
  // beside the read.
  std::thread writer([&] {
    DWORD n = 0;
    EXPECT_TRUE(WriteFile(com1, data.data(), static_cast<DWORD>(data.size()), &n));
    EXPECT_EQ(n, data.size());
  });
  EXPECT_EQ(ReadAll(com2, data.size()), data) << "every byte in order, none of the lost ones";
  writer.join();

  // 0x11 and 0x13 are the record's default XON and XOFF characters; they arrive as data because
  // the default state leaves software flow control off.
  const Bytes back{0x00, 0x01, 0x0D, 0x0A, 0x11, 0x13, 0x1A, 0x7F, 0xFF};  // raw: nothing is translated
  ASSERT_TRUE(WriteFile(com2, back.data(), static_cast<DWORD>(back.size()), &written));
  EXPECT_EQ(ReadAll(com1, back.size()), back);
  CloseHandle(com1);
  CloseHandle(com2);
}

TEST_F(SerialPortTest, ReadTimeoutsAndQueueCounts) {
  HANDLE com1 = OpenPort(u"COM1:");
  HANDLE com2 = OpenPort(u"COM2:");
  ASSERT_TRUE(IsValidHandle(com1) && IsValidHandle(com2));
  Bytes buffer(64);
  // A start value other than 0 proves that the call itself stores the zero count.
  DWORD got = 99;
  // Interval MAXDWORD with no totals: at once, with nothing.
  SetTimeouts(com1, MAXDWORD, 0, 0);
  EXPECT_TRUE(ReadFile(com1, buffer.data(), 64, &got));
  EXPECT_EQ(got, 0u);
  // A total time-out ends a read short.
  SetTimeouts(com1, 0, 0, 20);
  EXPECT_TRUE(ReadFile(com1, buffer.data(), 64, &got));
  EXPECT_EQ(got, 0u);

  const Bytes five{1, 2, 3, 4, 5};
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(com2, five.data(), 5, &written));
  COMSTAT stat{};
  DWORD errors = 7;
  // Refreshes `stat` at each call, so the checks after the wait see the latest counts.
  auto waiting = [&] {
    EXPECT_TRUE(ClearCommError(com1, &errors, &stat));
    return stat.cbInQue;
  };
  // The read below does not wait, so the bytes must be in COM1's queue before it starts.
  EXPECT_TRUE(test::WaitUntil([&] { return waiting() >= 5; }, "the five bytes reach COM1"));
  EXPECT_EQ(stat.cbInQue, 5u);
  EXPECT_EQ(errors, 0u);
  SetTimeouts(com1, MAXDWORD, 0, 0);
  EXPECT_TRUE(ReadFile(com1, buffer.data(), 64, &got));
  EXPECT_EQ(got, 5u);

  // Purging drops what has come.
  ASSERT_TRUE(WriteFile(com2, five.data(), 5, &written));
  ASSERT_TRUE(test::WaitUntil([&] { return waiting() >= 5; }, "the five bytes reach COM1 again"));
  ASSERT_TRUE(PurgeComm(com1, PURGE_RXCLEAR | PURGE_TXCLEAR));
  // The port still reads without waiting, so a count of 0 shows that the purge emptied the queue.
  EXPECT_TRUE(ReadFile(com1, buffer.data(), 64, &got));
  EXPECT_EQ(got, 0u);
  // A bit outside the four purge flags is refused.
  EXPECT_FALSE(PurgeComm(com1, 0x100));
  CloseHandle(com1);
  CloseHandle(com2);
}

TEST_F(SerialPortTest, StateRecord) {
  HANDLE com1 = OpenPort(u"COM1:");
  ASSERT_TRUE(IsValidHandle(com1));
  DCB dcb{};
  ASSERT_TRUE(GetCommState(com1, &dcb));
  EXPECT_EQ(dcb.BaudRate, 9600u);
  EXPECT_EQ(dcb.ByteSize, 8);
  dcb.DCBlength = 28;
  dcb.BaudRate = 115200;
  dcb.ByteSize = 7;
  dcb.Parity = EVENPARITY;
  // Replaces the low 15 flag bits and keeps the rest; the check after the round trip compares the
  // same 15 bits.
  dcb.fFlags = (dcb.fFlags & 0xFFFF8000u) | 0x6017u;
  ASSERT_TRUE(SetCommState(com1, &dcb));
  DCB back{};
  ASSERT_TRUE(GetCommState(com1, &back));
  EXPECT_EQ(back.BaudRate, 115200u);
  EXPECT_EQ(back.ByteSize, 7);
  EXPECT_EQ(back.fFlags & 0x7FFF, 0x6017u);

  // The unary plus turns each lambda into a plain function pointer, giving the list a single
  // element type.
  for (auto change : {+[](DCB& d) { d.BaudRate = 12345; }, +[](DCB& d) { d.ByteSize = 9; },
                      +[](DCB& d) { d.Parity = 5; }, +[](DCB& d) { d.StopBits = 3; }}) {
    // Each case starts from the accepted record, so exactly one field is wrong when it is refused.
    DCB bad = back;
    change(bad);
    EXPECT_FALSE(SetCommState(com1, &bad));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  ASSERT_TRUE(GetCommState(com1, &back));
  EXPECT_EQ(back.BaudRate, 115200u) << "a refused state changes nothing";
  EXPECT_TRUE(SetupComm(com1, 131072, 5120));
  EXPECT_FALSE(SetupComm(InvalidHandle(), 1, 1));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  CloseHandle(com1);
}

TEST_F(SerialPortTest, OpenRefusals) {
  HANDLE com1 = OpenPort(u"COM1:");
  ASSERT_TRUE(IsValidHandle(com1));
  // The lock belongs to the open file, not to the process, so a second open in the same process is
  // refused as well.
  EXPECT_FALSE(OpenDevice(u"COM1:", 0xC0000000, 0));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << "one opener at a time";
  EXPECT_FALSE(OpenDevice(u"COM3:", 0xC0000000, 0));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND) << "no tty named for the port";
  CloseHandle(com1);
  // Opens only if closing the first handle really let go of the tty and its lock.
  HANDLE again = OpenPort(u"COM1:");
  EXPECT_TRUE(IsValidHandle(again));
  CloseHandle(again);

  // After the link is gone its ports are gone from terminal.conf.
  link_->Stop();
  EXPECT_FALSE(Terminal(root_).Conf().Get("com1"));
  EXPECT_FALSE(OpenDevice(u"COM1:", 0xC0000000, 0));
}

TEST_F(SerialPortTest, WritesHeldByCtsAndShortenedByTheHook) {
  HANDLE com1 = OpenPort(u"COM1:");
  HANDLE com2 = OpenPort(u"COM2:");
  ASSERT_TRUE(IsValidHandle(com1) && IsValidHandle(com2));
  DCB dcb{};
  GetCommState(com1, &dcb);
  dcb.fFlags |= DCB_OUTX_CTS_FLOW;
  ASSERT_TRUE(SetCommState(com1, &dcb));
  // The last value is the write constant: 30 ms for a write of any size, which bounds the held
  // write below.
  COMMTIMEOUTS t{MAXDWORD, 0, 0, 0, 30};
  ASSERT_TRUE(SetCommTimeouts(com1, &t));
  // RTS of COM2 is CTS of COM1, so this stops COM1's output.
  ASSERT_TRUE(EscapeCommFunction(com2, CLRRTS));
  const Bytes data(10, 0x55);
  DWORD written = 99;
  EXPECT_TRUE(WriteFile(com1, data.data(), 10, &written));
  EXPECT_EQ(written, 0u) << "CTS off holds the output until the write time-out";
  COMSTAT stat{};
  // The error record may be null; only the status record is wanted here.
  ClearCommError(com1, nullptr, &stat);
  EXPECT_EQ(stat.fFlags & 1u, 1u);

  ASSERT_TRUE(EscapeCommFunction(com2, SETRTS));
  std::vector<DWORD> asked;
  // The hook turns the 10 requested bytes into 5, and the write succeeds with that short count.
  SetSerialWriteHookForTest([&](DWORD n) {
    asked.push_back(n);
    return n / 2;
  });
  EXPECT_TRUE(WriteFile(com1, data.data(), 10, &written));
  // The hook holds a reference to `asked`, so it is removed before that vector goes out of scope.
  SetSerialWriteHookForTest(nullptr);
  EXPECT_EQ(written, 5u);
  // A single entry shows that the hook is consulted once per write, with the full size.
  EXPECT_EQ(asked, std::vector<DWORD>{10});
  EXPECT_EQ(ReadAll(com2, 5), Bytes(5, 0x55));
  CloseHandle(com1);
  CloseHandle(com2);
}

}  // namespace
}  // namespace ce
