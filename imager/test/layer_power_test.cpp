// Sensor access over I2C and the power sequences, by what goes over the bus
// and what the board's registers hold afterwards.
#include <gtest/gtest.h>

#include <cstring>

#include "ce/io_object.h"
#include "ce/last_error.h"
#include "ce/sync.h"
#include "intensity_share.h"
#include "layer_fixture.h"
#include "qms_codes.h"
#include "qms_records.h"

namespace {

using imager::testing::LayerFixture;
using ce::BOOL;
using ce::BYTE;
using ce::DWORD;
using Transcript = std::vector<std::string>;

constexpr DWORD kBoard = 0xBA500000, kClocks = 0xA7500004;

// QMS1: answering the processor's speed, as the system library driver does.
class CpuModeDevice : public ce::IoObject {
 public:
  explicit CpuModeDevice(DWORD mode) : mode_(mode) {}
  const char* Kind() const override { return "device"; }
  BOOL IoControl(DWORD code, void*, DWORD, void* out, DWORD out_size, DWORD* returned) override {
    // Other codes and buffers too short for the record are refused before the count, so `asked`
    // holds answered speed queries only.
    if (code != QMS_CODE_GET_CPU_MODE || out_size < sizeof(QmsCpuModeRecord)) return 0;
    QmsCpuModeRecord r{mode_, {0, 0}};
    std::memcpy(out, &r, sizeof r);
    if (returned) *returned = sizeof r;
    ++asked;
    return 1;
  }
  int asked = 0;

 private:
  DWORD mode_;
};

// Keeps the QMS device registered for its own lifetime. The provider holds its own reference to
// the device, and the test keeps `device` to read the count. Declared ahead of the fixture, it is
// destroyed after it, so the device is still there for the fixture's closing power-off.
struct CpuMode {
  explicit CpuMode(DWORD mode) : device(std::make_shared<CpuModeDevice>(mode)) {
    auto d = device;
    ce::RegisterDeviceProvider(u"QMS", [d](std::u16string_view, DWORD, DWORD) { return d; });
  }
  ~CpuMode() { ce::RegisterDeviceProvider(u"QMS", nullptr); }
  std::shared_ptr<CpuModeDevice> device;
};

// Each string is one bus transaction from start (S) to stop (P), and the order counts in the
// comparison. Two PSoC writes at 0x80 come first, then six sensor writes at 0x90 of a register
// number and a 16-bit value, high byte first: "03 01 E0" puts 0x01E0 = 480 in register 3, "04 02
// 80" puts 0x0280 = 640 in register 4.
const Transcript kMt9v022PowerOn = {
    "S 80 37 P",       "S 80 00 P",       "S 90 01 00 38 P", "S 90 02 00 04 P",
    "S 90 03 01 E0 P", "S 90 04 02 80 P", "S 90 21 00 18 P", "S 90 48 00 14 P",
};

TEST(LayerPower, BusTranscriptsOfPowerOnAndOffForEveryImagerAndSpeed) {
  const struct {
    const char* library;
    const char* sensor;
    DWORD cpu_mode;
    Transcript on;
  } cases[] = {
      {"snsmt9v022hw", "mt9v022", QMS_CPU_NORMAL, kMt9v022PowerOn},
      {"snsmt9v022hw", "mt9v022", QMS_CPU_HIGH, kMt9v022PowerOn},
      {"SNSICMediaHW", "icmedia", QMS_CPU_NORMAL, {}},  // the IC Media engine is set up by its driver
      {"SNSICMediaHW", "icmedia", QMS_CPU_HIGH, {}},
  };
  for (const auto& c : cases) {
    CpuMode cpu(c.cpu_mode);
    LayerFixture f(c.library, c.sensor);
    ASSERT_EQ(f.Revision(), 2);
    // Cleared after start-up, so the comparison covers only what PowerOn sends.
    ce::board::ClearI2cTranscript(*f.board);
    EXPECT_TRUE(f.PowerOn(0)) << c.library;
    EXPECT_EQ(ce::board::I2cTranscript(*f.board), c.on) << c.library << " mode " << c.cpu_mode;
    EXPECT_EQ(cpu.device->asked, 1) << "the speed is asked once per cold power-on";
    auto s = f.Board();
    EXPECT_EQ(s.powered, 1u);
    EXPECT_EQ(s.sensor_up, 0u);
    EXPECT_EQ(s.vsync_enabled, 1u);
    EXPECT_EQ(s.pwm_period, 99u);
    EXPECT_EQ(s.pwm_duty, f.Mt9v022() ? 0u : 100u);
    // 0x4002 is the I2C unit's clock (0x4000) together with PWM 1's (0x0002). The mask leaves
    // other clock bits out of the check, both here and after the power-off.
    EXPECT_EQ(s.clocks & 0x4002u, 0x4002u);
    EXPECT_EQ(f.Register(kBoard + 0xB1C), f.Mt9v022() ? 512u : 0u);
    ce::board::ClearI2cTranscript(*f.board);
    EXPECT_TRUE(f.PowerOff());
    EXPECT_TRUE(ce::board::I2cTranscript(*f.board).empty());
    s = f.Board();
    EXPECT_EQ(s.powered, 0u);
    EXPECT_EQ(s.clocks & 0x4002u, 0u);
    // A resume does not ask for the speed.
    EXPECT_TRUE(f.PowerOn(1));
    EXPECT_EQ(cpu.device->asked, 1);
  }
}

TEST(LayerPower, APowerOnWhoseEngineDoesNotAnswerFails) {
  // A PSoC that takes no byte ends the PSoC's writes, not the sensor's; a
  // sensor that takes no register ends the sensor's. The MT9V022 power-on
  // still runs to its end (0xB4C <- 1 its last write) and answers FALSE.
  const Transcript sensor_start(kMt9v022PowerOn.begin() + 2, kMt9v022PowerOn.end());
  // The first PSoC address is refused, so the second PSoC write is not tried, yet all six sensor
  // writes still follow.
  Transcript deaf_psoc{"S 80 NAK"};
  deaf_psoc.insert(deaf_psoc.end(), sensor_start.begin(), sensor_start.end());
  const struct {
    const char* library;
    const char* sensor;
    BYTE deaf;  // write address of a device that acknowledges nothing, or 0
    Transcript on;
  } cases[] = {
      {"snsmt9v022hw", "mt9v022", 0x80, deaf_psoc},
      {"snsmt9v022hw", "mt9v022", 0x90, {"S 80 37 P", "S 80 00 P", "S 90 NAK"}},
      {"snsmt9v022hw", "none", 0, {"S 80 NAK", "S 90 NAK"}},
      {"snsmt9v022hw", "icmedia", 0, {"S 80 NAK", "S 90 NAK"}},  // another engine on the bus
      {"SNSICMediaHW", "none", 0, {}},                           // the board does not answer at 0xB48
  };
  for (const auto& c : cases) {
    LayerFixture f(c.library, c.sensor);
    ASSERT_EQ(f.Revision(), 2);
    // Start-up has to come first and the silence before PowerOn, so that only the power sequence
    // meets the deaf device. The transcript is not cleared here, so anything start-up sent would
    // show up in the comparison as well.
    if (c.deaf) ce::board::SilenceI2cDevice(*f.board, c.deaf, true);
    EXPECT_FALSE(f.PowerOn(0)) << c.library << " on " << c.sensor;
    EXPECT_EQ(ce::board::I2cTranscript(*f.board), c.on) << c.library << " on " << c.sensor;
    if (f.Mt9v022()) {
      EXPECT_EQ(f.Register(kBoard + 0xB4C), 1u) << "the sequence went on to its end on " << c.sensor;
    }
  }
}

TEST(LayerPower, SensorRegistersGoOverTheBusInTheSensorsByteOrder) {
  {
    LayerFixture f("snsmt9v022hw", "mt9v022");
    ASSERT_EQ(f.Revision(), 2);
    ASSERT_TRUE(f.PowerOn(0));
    auto write = f.Export<BOOL (*)(DWORD, const BYTE*)>("WriteIIC_MT9V022");
    auto read = f.Export<BOOL (*)(DWORD, BYTE*)>("ReadIIC_MT9V022");
    ce::board::ClearI2cTranscript(*f.board);
    // The caller's buffer is low byte first, the bus high byte first: {0xE0, 0x01} is 0x01E0 = 480
    // and travels as "01 E0". The read swaps it back, so the same two bytes return in the same
    // order.
    const BYTE height[2] = {0xE0, 0x01};
    EXPECT_TRUE(write(0x103, height));  // only the low 8 bits of the register count
    BYTE back[2] = {};
    EXPECT_TRUE(read(0x03, back));
    EXPECT_EQ(back[0], 0xE0);
    EXPECT_EQ(back[1], 0x01);
    // Both bytes of register 0 are 0x13, so this read shows nothing about byte order; it is
    // checked through the transcript alone.
    BYTE version[2] = {};
    EXPECT_TRUE(read(0x00, version));
    EXPECT_EQ(ce::board::I2cTranscript(*f.board),
              (Transcript{"S 90 03 01 E0 P", "S 90 03 Sr 91 <01 <E0 P", "S 90 00 Sr 91 <13 <13 P"}));

    // PSoC runs: a count of 3 fills exactly three bytes; a count whose low
    // byte is 0 moves nothing.
    auto write_psoc = f.Export<BOOL (*)(const BYTE*, DWORD)>("WriteIIC_PSOC_MT9V022");
    auto read_psoc = f.Export<BOOL (*)(BYTE*, DWORD)>("ReadIIC_PSOC_MT9V022");
    const BYTE run[3] = {1, 2, 3};
    EXPECT_TRUE(write_psoc(run, 3));
    // One byte longer than the run: the last 9 must survive, or the read wrote past its count.
    BYTE got[4] = {9, 9, 9, 9};
    EXPECT_TRUE(read_psoc(got, 3));
    EXPECT_EQ(std::vector<BYTE>(got, got + 4), (std::vector<BYTE>{1, 2, 3, 9}));
    ce::board::ClearI2cTranscript(*f.board);
    EXPECT_FALSE(read_psoc(got, 0x100));
    EXPECT_FALSE(write_psoc(run, 0));
    EXPECT_TRUE(ce::board::I2cTranscript(*f.board).empty());

    // A status bit that never shows fails the transfer; the next one starts
    // with a unit reset and goes through.
    ce::board::StickI2cStatusBit(*f.board, 6, true);
    EXPECT_FALSE(write(0x03, height));
    ce::board::StickI2cStatusBit(*f.board, 6, false);
    EXPECT_TRUE(write(0x03, height));
    // Only the last entry is compared, since what the failed transfer left in the transcript is
    // not laid down here.
    EXPECT_EQ(ce::board::I2cTranscript(*f.board).back(), "S 90 03 01 E0 P");
  }
  {
    LayerFixture f("SNSICMediaHW", "icmedia");
    ASSERT_EQ(f.Revision(), 2);
    ASSERT_TRUE(f.PowerOn(0));
    auto write = f.Export<BOOL (*)(DWORD, const BYTE*)>("WriteIIC_ICMedia");
    auto read = f.Export<BOOL (*)(DWORD, BYTE*)>("ReadIIC_ICMedia");
    ce::board::ClearI2cTranscript(*f.board);
    // IC Media registers hold a single byte, so there is no order to swap. The read also looks
    // different on the bus: the register number goes out in a transaction of its own, ended by a
    // stop, and a second one at 0x41 fetches the value, where the MT9V022 uses a repeated start
    // (Sr).
    const BYTE v = 0x5A;
    EXPECT_TRUE(write(0x0C, &v));
    BYTE back = 0;
    EXPECT_TRUE(read(0x0C, &back));
    EXPECT_EQ(back, 0x5A);
    EXPECT_EQ(ce::board::I2cTranscript(*f.board), (Transcript{"S 40 0C 5A P", "S 40 0C P", "S 41 <5A P"}));
  }
}

TEST(LayerPower, IcMediaLightsComeBackAfterAPowerCycleAndIntensitiesAreClamped) {
  LayerFixture f("SNSICMediaHW", "icmedia");
  ASSERT_EQ(f.Revision(), 2);
  ASSERT_TRUE(f.PowerOn(0));
  // Opened under the name the layer uses, so values stored through `block` are the intensities
  // that IllumOn and AimOn work from.
  auto mapping = ce::CreateFileMapping(INTENSITY_SHARE_BYTES, INTENSITY_SHARE_NAME);
  auto* block = static_cast<IntensityShare*>(ce::MapViewOfFile(mapping));
  // Both lights share one PWM duty, so every row checks the duty set for the light it switches on.
  // The rows depend on their order: the final row's duty 0 is what the row before it left, because
  // an aimer intensity of 0 changes no duty.
  const struct {
    DWORD illumination, aimer;
    bool aim;
    DWORD duty;
    bool lit;
  } cases[] = {
      {50, 100, false, 35, true}, {50, 100, true, 25, true}, {1, 25, false, 69, true},
      {1, 25, true, 58, true},    {250, 0, false, 0, true},  {250, 0, true, 0, false},  // 0: dark, duty kept
  };
  for (const auto& c : cases) {
    block->Illumination = c.illumination;
    block->Aimer = c.aimer;
    // Switched off first, so that the On call starts from a dark light with the intensities just
    // stored. Its answer is not checked.
    f.Call(c.aim ? "AimOff" : "IllumOff");
    EXPECT_TRUE(f.Call(c.aim ? "AimOn" : "IllumOn"));
    const auto s = f.Board();
    EXPECT_EQ(s.pwm_duty, c.duty) << c.illumination << "/" << c.aimer << (c.aim ? " aimer" : " illumination");
    EXPECT_EQ(c.aim ? s.aimer : s.illumination, c.lit ? 1u : 0u);
  }
  // The last rows left 250 here; the power cycle needs an ordinary intensity again.
  block->Illumination = 50;
  f.Call("IllumOff");
  ASSERT_TRUE(f.Call("IllumOn"));
  EXPECT_TRUE(f.PowerOff());
  EXPECT_TRUE(f.PowerOn(0));
  // A cold power-on (kind 0) leaves the light dark until it is asked for, unlike a resume. The
  // next IllumOn must reach the board, which it would not if the layer still took the light for
  // lit from before the power-off.
  EXPECT_EQ(f.Board().illumination, 0u);
  EXPECT_TRUE(f.Call("IllumOn"));
  EXPECT_EQ(f.Board().illumination, 1u) << "the light shines again after the power cycle";
  ce::UnmapViewOfFile(block);
  ce::CloseHandle(mapping);
}

TEST(LayerPower, ClockBitsAreAllSetWhenOneWasOnAlready) {
  LayerFixture f("snsmt9v022hw", "mt9v022");
  ASSERT_EQ(f.Revision(), 2);
  // Set before PowerOn, so that one of the two needed bits is already there. Testing whether any
  // bit of 0x4002 is on would wrongly find the work done; the right result is 0x4000 | 0x0002 =
  // 0x4002, compared whole and not masked.
  f.SetRegister(kClocks, 0x4000);  // the I2C unit's clock, not PWM 1's
  ASSERT_TRUE(f.PowerOn(0));
  EXPECT_EQ(f.Register(kClocks), 0x4002u);
}

TEST(LayerPower, SuspendAndResumeBringBackTheLightsAndThePoweredSensor) {
  LayerFixture f("snsmt9v022hw", "mt9v022");
  ASSERT_EQ(f.Revision(), 2);
  ASSERT_TRUE(f.PowerOn(0));
  // PowerOn alone leaves `sensor_up` at 0, so the sensor is raised separately to give the resume
  // something to restore.
  ASSERT_TRUE(f.Call("ImagerPowerUp"));
  ASSERT_TRUE(f.Call("IllumOn"));
  EXPECT_EQ(f.Board().illumination, 1u);
  EXPECT_TRUE(f.PowerOff());
  auto s = f.Board();
  EXPECT_EQ(s.illumination, 0u);
  EXPECT_EQ(s.powered, 0u);
  // While suspended the layer reports the light as off, yet the resume below lights it again. The
  // state to restore must therefore be kept apart from the state IllumIsOn reports.
  EXPECT_EQ(f.Call("IllumIsOn"), 0);
  // Kind 1 is the resume: unlike kind 0 it brings back both the light and the raised sensor
  // without further calls.
  EXPECT_TRUE(f.PowerOn(1));
  s = f.Board();
  EXPECT_EQ(s.illumination, 1u);
  EXPECT_EQ(s.sensor_up, 1u);
  EXPECT_EQ(f.Call("IllumIsOn"), 1);
  EXPECT_FALSE(f.PowerOn(2));  // nothing to do
}

}  // namespace
