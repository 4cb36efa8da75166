// QmsDrv's identity, display rotation and backup-life codes.
#include <gtest/gtest.h>

#include <fstream>
#include <future>

#include "ce/battery.h"
#include "ce/file.h"
#include "platform_shared_area.h"
#include "power_terminal.h"
#include "qms_client.h"
#include "qms_records.h"

namespace {

using namespace ce::board;
using qms_test::PowerTerminal;
using qms_test::WhileClockRuns;

// A flash information block: the device identity (words 22..29, two bytes a
// word, the first in the high byte) and the user identity (word 8).
void WriteFlashInfo(Board& board, const std::string& identity, ce::WORD user) {
  std::string block(1024, '\xFF');
  // An identity shorter than 16 characters is filled up with zero bytes, which end the text early.
  for (std::size_t i = 0; i < 16; ++i) block[2 * (22 + i / 2) + (i % 2 == 0 ? 1 : 0)] = i < identity.size() ? identity[i] : '\0';
  // Word 8 is bytes 16 and 17, low byte first: 0x1234 is stored as 0x34, 0x12.
  block[16] = static_cast<char>(user & 0xFF);
  block[17] = static_cast<char>(user >> 8);
  std::ofstream(board.FlashInfoFile(), std::ios::binary) << block;
}

std::u16string DeviceId() {
  // Room for the 16 characters and the terminator. The '#' filling would show in the result if the
  // call skipped a character.
  char16_t text[17];
  std::fill(std::begin(text), std::end(text), u'#');
  EXPECT_EQ(QMSGetDeviceIDCode(text), 1);
  return text;
}

class QmsIdentityCodes : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(t.Started()); }
  PowerTerminal t;
};

TEST_F(QmsIdentityCodes, DeviceAndUserIdentityComeFromTheFlashBlock) {
  WriteFlashInfo(t.Board(), "ABCDEFGHIJKLMNOP", 0x1234);
  EXPECT_EQ(DeviceId(), u"ABCDEFGHIJKLMNOP");
  std::uint16_t user = 0;
  EXPECT_EQ(QMSGetUserIDCode(&user), 1);
  EXPECT_EQ(user, 0x1234);

  // Shift-JIS text: a kanji pair and half-width katakana.
  WriteFlashInfo(t.Board(), "\x92\x5B\x96\x96\xB5\xD9\xB3\xDE\xA8\xB8-01", 0);
  // The 13 bytes become 11 characters: the kanji take two bytes apiece, the katakana and its
  // voicing mark one. The odd length also leaves the last '1' in a high byte with 0 below it.
  EXPECT_EQ(DeviceId(), u"端末ｵﾙｳﾞｨｸ-01");
  // The record keeps both texts.
  ce::UniqueHandle qms(ce::CreateFile(u"QMS1:", 0, 0, ce::OPEN_EXISTING, 0));
  QmsDeviceIdRecord rec{};
  ce::DWORD returned = 0;
  ASSERT_TRUE(ce::DeviceIoControl(qms.get(), QMS_CODE_GET_DEVICE_ID_CODE, nullptr, 0, &rec, sizeof rec, &returned));
  // The client function returns the wide text alone, so the Shift-JIS one is checked by asking the
  // driver directly.
  EXPECT_EQ(std::string(rec.text), "\x92\x5B\x96\x96\xB5\xD9\xB3\xDE\xA8\xB8-01");
  EXPECT_EQ(std::u16string(rec.wide_text), u"端末ｵﾙｳﾞｨｸ-01");

  // A word whose low byte is 0 ends the text after its high byte.
  WriteFlashInfo(t.Board(), std::string("ABC\0EFGH", 8), 0);
  // 'C' is the high byte of word 23 and its low byte is 0, so the text stops there although EFGH
  // follows. The length 8 in the call above keeps the zero inside the string.
  EXPECT_EQ(DeviceId(), u"ABC");
}

TEST_F(QmsIdentityCodes, AMemoryFaultOnTheFlashGivesAnEmptyIdentity) {
  WriteFlashInfo(t.Board(), "ABCDEFGHIJKLMNOP", 0x1234);
  // Two faults are injected: the first identity read uses one, the user identity the other, and
  // the last read succeeds.
  InjectAccessFault(AddressSpace::kKernel, kFlashInfoKernel, kFlashInfoSize, 2);
  EXPECT_EQ(DeviceId(), u"");
  std::uint16_t user = 7;
  EXPECT_EQ(QMSGetUserIDCode(&user), 1);
  // The call still answers 1 and replaces the 7 with 0, so a caller cannot see the fault from the
  // return value.
  EXPECT_EQ(user, 0);
  EXPECT_EQ(DeviceId(), u"ABCDEFGHIJKLMNOP") << "the faults are spent";
}

TEST_F(QmsIdentityCodes, TheDisplayTurnsThroughTheDisplayDriver) {
  EXPECT_EQ(QMSGet180Rotate(), 0u);
  // 5 reads back as 1: a value other than 0 counts as turned.
  EXPECT_EQ(QMSSet180Rotate(5), 1);
  EXPECT_EQ(QMSGet180Rotate(), 1u);
  EXPECT_EQ(t.Board().Read([](BoardState& s) { return s.display_turned; }), 1u);
  EXPECT_EQ(QMSSet180Rotate(0), 1);
  EXPECT_EQ(QMSGet180Rotate(), 0u);
}

class QmsBackupLife : public QmsIdentityCodes {
 protected:
  void SetUp() override {
    QmsIdentityCodes::SetUp();
    // Points into the terminal's shared RAM, so the tests can set and read the platform's bytes
    // behind the driver's back.
    ram = static_cast<ce::BYTE*>(ce::StaticKernelAddress(kSharedRamBase));
  }
  ce::DWORD Word(ce::DWORD offset) {
    // Built from single bytes because offsets such as 0x646 are not multiples of 4. The top byte
    // is widened to an unsigned type before its shift, so a value from 0x80 up does not reach the
    // sign bit of an int.
    return ram[offset] | (ram[offset + 1] << 8) | (ram[offset + 2] << 16) | (static_cast<ce::DWORD>(ram[offset + 3]) << 24);
  }
  ce::BYTE* ram = nullptr;
};

void Install(bool file, ce::DWORD build) {
  ce::CreateDirectory(u"\\Windows");
  if (file) {
    // Creates an empty file and closes it at once; its presence is all these tests need.
    ce::UniqueHandle h(ce::CreateFile(u"\\Windows\\cellgard.dll", ce::GENERIC_WRITE, 0, ce::CREATE_ALWAYS, 0));
  }
  PowerTerminal::SetDword(u"Platform", u"Build", build);
}

TEST_F(QmsBackupLife, AbsentWithoutTheLibraryOrBeforeBuild4139) {
  // Each pair fails one of the two conditions. The pair without the file has to come first, since
  // Install does not remove a file made earlier.
  for (auto [file, build] : {std::pair{false, 4139u}, std::pair{true, 4138u}}) {
    Install(file, build);
    EXPECT_EQ(QMSGetBackupLife(), 0u);
    EXPECT_EQ(QMSSetBackupLife(1), 0u);
  }
  // The driver's end waits for its keep-alive thread's pause on the clock.
  ASSERT_TRUE(WhileClockRuns(t.Clock(), [&] { return t.Term().Manager().DeactivateDevice(u"QMS1:"); }, 1000));
  EXPECT_EQ(QMSSetBackupLife(1), 0u) << "without the driver: not available";
}

TEST_F(QmsBackupLife, TheLongLifeSetNeedsAVoltageAboveItsThreshold) {
  Install(true, 4139);
  EXPECT_EQ(QMSGetBackupLife(), 2u) << "the platform starts with the standard set";
  SetBattery(t.Board(), 3730, 25);
  // Cleared here so that the 1 found after the refused call must come from that call.
  ram[0x641] = 0;
  // The answer is an outcome, not a set: 0 is not available, 1 is done, 2 is a voltage too low.
  // 3730 equals the threshold and is refused; 3731 below is accepted.
  EXPECT_EQ(QMSSetBackupLife(1), 2u) << "not above 3730";
  EXPECT_EQ(Word(0x646), 3700u);
  EXPECT_EQ(ram[0x641], 1) << "changed is set also when nothing was written";
  EXPECT_EQ(ram[0x63A], 0) << "the lock is given back";
  SetBattery(t.Board(), 3731, -3);
  EXPECT_EQ(QMSSetBackupLife(1), 1u);
  // Two rows of six double words lie back to back: 0x646 to 0x65A, then 0x65E to 0x672.
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(Word(0x646 + 4 * i), 3730u);
    EXPECT_EQ(Word(0x65E + 4 * i), 3680u);
  }
  EXPECT_EQ(QMSGetBackupLife(), 1u);
  // With the selector on, set B's threshold counts.
  ram[0x640] = 1;
  SetBattery(t.Board(), 3671, 45);
  // 3671 is below the long-life threshold of 3680, yet these calls succeed. 0 and 7 choose the
  // standard set just as 2 does.
  for (std::uint32_t mode : {2u, 0u, 7u}) EXPECT_EQ(QMSSetBackupLife(mode), 1u) << mode;
  EXPECT_EQ(QMSGetBackupLife(), 2u);
  SetBattery(t.Board(), 3680, 45);
  // 3680 only equals the threshold now in force, so the long-life set is refused again.
  EXPECT_EQ(QMSSetBackupLife(1), 2u);
}

TEST_F(QmsBackupLife, AChangeWaitsForThePlatformsLockByte) {
  Install(true, 4139);
  SetBattery(t.Board(), 4000, 25);
  // The platform's own code is changing the thresholds (it holds the lock
  // byte, which it takes and gives back from its own thread).
  shared_area::WriteLockByte(ram, shared_area::kBackupLock, 5);
  // Runs on its own thread because the call does not return while the lock byte is held.
  auto change = std::async(std::launch::async, [] { return QMSSetBackupLife(1); });
  // Five rounds of 200 ms move the clock by a whole second, and the change must still be waiting
  // afterwards.
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(ce::test::WaitUntil([&] { return t.Clock().Sleepers() > 0; }, "the change waits for the lock byte"));
    t.Clock().Advance(200);
  }
  EXPECT_EQ(change.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
  shared_area::WriteLockByte(ram, shared_area::kBackupLock, 0);
  while (change.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) t.Clock().Advance(200);
  EXPECT_EQ(change.get(), 1u);
  // The change took the lock byte for itself after the platform's release and has to leave it at
  // 0.
  EXPECT_EQ(ram[0x63A], 0);
}

}  // namespace
