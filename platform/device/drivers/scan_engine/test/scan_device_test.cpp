/*
 * Exercises the driver from the outside, through its device name, control codes and frame store,
 * and uses ScanDevice directly where a layer must fail to load. The Engine fixture pairs a
 * temporary terminal with a driver served in this process. Tests send codes through an open and
 * compare the results with what the terminal's run directory holds.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "ce/io_object.h"
#include "ce/last_error.h"
#include "ce/picture.h"
#include "ce/scan_engine.h"
#include "ce/scene.h"
#include "ce/terminal.h"
#include "inprocess_engine.h"
#include "scan_device.h"
#include "ce/testing/temp_terminal.h"

namespace {

using namespace ce::scan;

// The sensor is set before the driver is loaded because ScanDevice reads it once, in its
// constructor. Members are destroyed in reverse order, so the engine goes before the terminal it
// works on.
struct Engine {
  // `sensor`: the terminal's imager ("none": frames straight from the scene).
  explicit Engine(const char* sensor = "none") {
    terminal.SetConf("imager.sensor", sensor);
    engine = std::make_unique<InProcessScanEngine>();
  }
  std::shared_ptr<ce::IoObject> Open() { return ce::OpenDevice(kDeviceName, 0, 0); }
  ce::test::TempTerminal terminal;
  std::unique_ptr<InProcessScanEngine> engine;
};

// For codes that give no answer: the output is null with size 0. The const_cast is needed because
// IoControl takes its input through a non-const pointer.
template <class T>
ce::BOOL Control(ce::IoObject& dev, ce::DWORD code, const T& in) {
  ce::DWORD returned = 0;
  return dev.IoControl(code, const_cast<T*>(&in), sizeof in, nullptr, 0, &returned);
}

// Each road a frame can take: straight from the scene, or through either
// imager hardware layer on its simulated sensor.
struct Road {
  const char* sensor;
  const char* source;
};
class ScanEngineRoad : public ::testing::TestWithParam<Road> {};

TEST_P(ScanEngineRoad, CapturesTheSceneIntoTheFrameStore) {
  Engine e(GetParam().sensor);
  ASSERT_TRUE(e.engine->Running());
  auto dev = e.Open();
  ASSERT_TRUE(dev);
  ScanEngineInfo info{};
  ce::DWORD returned = 0;
  ASSERT_TRUE(dev->IoControl(IOCTL_SCN_CONNECT, nullptr, 0, &info, sizeof info, &returned));
  EXPECT_EQ(returned, sizeof info);
  EXPECT_EQ(info.width, 640u);
  EXPECT_EQ(info.height, 480u);
  EXPECT_STREQ(info.source, GetParam().source);

  auto store = FrameStore::Open(e.terminal.Root() / "run");
  ASSERT_TRUE(store);
  auto capture = [&]() {
    // following is left at 0, so each capture asks for a fresh frame and the second one must show
    // the changed scene.
    ScanCaptureRequest request{1, 0};
    ScanFrameTicket ticket{};
    EXPECT_TRUE(dev->IoControl(IOCTL_SCN_CAPTURE, &request, sizeof request, &ticket, sizeof ticket, &returned));
    ce::GrayImage frame;
    EXPECT_TRUE(store->Read(ticket.sequence, &frame));
    return frame;
  };
  // No picture has been placed yet; (320, 240) is the centre of the 640 by 480 frame.
  EXPECT_EQ(capture().At(320, 240), ce::kEmptyViewGray);

  const auto pic = e.terminal.Root() / "gray.pgm";
  std::ofstream(pic, std::ios::binary) << ce::EncodePgm(ce::GrayImage(32, 32, 77));
  std::string error;
  ASSERT_TRUE(ce::PutScene(e.terminal.Root() / "hardware", {pic}, &error)) << error;
  EXPECT_EQ(capture().At(320, 240), 77);
  EXPECT_EQ(store->ReadState().frames, 2u);
  ce::GrayImage frame;
  EXPECT_FALSE(store->Read(1000, &frame));  // a frame that was never captured
}

// The sensor name becomes the test's suffix, so it must hold only characters that gtest accepts in
// a test name.
INSTANTIATE_TEST_SUITE_P(Roads, ScanEngineRoad,
                         ::testing::Values(Road{"none", "scene"}, Road{"mt9v022", "snsmt9v022hw"},
                                           Road{"icmedia", "SNSICMediaHW"}),
                         [](const auto& info) { return std::string(info.param.sensor); });

TEST(ScanEngineDriver, RecordsWhatItIsToldAndSwitchesOffWhatAClosedOpenLeftOn) {
  Engine e;
  auto dev = e.Open();
  ASSERT_TRUE(dev);
  EXPECT_TRUE(Control(*dev, IOCTL_SCN_LIGHTS, ce::DWORD{1}));
  EXPECT_TRUE(Control(*dev, IOCTL_SCN_AIMER, ce::DWORD{1}));
  EXPECT_TRUE(Control(*dev, IOCTL_SCN_PRINT_WEIGHT, ce::DWORD{6}));
  ScanExposure exposure{2, {}};
  // Distinct values reveal a shifted or partial copy: values[14] must come back as 100 + 14 = 114.
  for (int i = 0; i < kExposureValues; ++i) exposure.values[i] = 100 + i;
  EXPECT_TRUE(Control(*dev, IOCTL_SCN_EXPOSURE, exposure));
  EXPECT_TRUE(Control(*dev, IOCTL_SCN_STREAM, ce::DWORD{1}));

  auto state = ReadScanEngineState(e.terminal.Root() / "run");
  ASSERT_TRUE(state);
  EXPECT_EQ(state->opened, 1u);
  EXPECT_EQ(state->illumination, 1u);
  EXPECT_EQ(state->aimer, 1u);
  EXPECT_EQ(state->streaming, 1u);
  EXPECT_EQ(state->print_weight, 6u);
  EXPECT_EQ(state->exposure.mode, 2u);
  EXPECT_EQ(state->exposure.values[14], 114u);

  // This answer comes from the device's own memory, while the state above was read from the run
  // directory.
  ScanEngineState direct{};
  ce::DWORD returned = 0;
  ASSERT_TRUE(dev->IoControl(IOCTL_SCN_STATE, nullptr, 0, &direct, sizeof direct, &returned));
  EXPECT_EQ(direct.print_weight, 6u);

  dev.reset();  // the open closes
  state = ReadScanEngineState(e.terminal.Root() / "run");
  EXPECT_EQ(state->opened, 0u);
  EXPECT_EQ(state->illumination, 0u);
  EXPECT_EQ(state->aimer, 0u);
  EXPECT_EQ(state->streaming, 0u);
  // Closing undoes the lights, aimer and streaming of that open; the print weight belongs to the
  // device and stays.
  EXPECT_EQ(state->print_weight, 6u);
}

TEST(ScanEngineDriver, RefusesBadRequests) {
  Engine e;
  auto dev = e.Open();
  ASSERT_TRUE(dev);
  ce::DWORD returned = 0;
  ce::DWORD two = 2;
  // The value 2 is above the highest switch value, 1; a capture request of 2 bytes falls short of
  // the required 8; and an 8-byte buffer cannot hold ScanEngineInfo, whose source name alone takes
  // 32.
  const struct {
    ce::DWORD code;
    void* in;
    ce::DWORD in_size;
    ce::DWORD out_size;
    ce::DWORD error;
  } cases[] = {
      {IOCTL_SCN_LIGHTS, &two, 4, 0, ce::ERROR_INVALID_PARAMETER},
      {IOCTL_SCN_AIMER, nullptr, 0, 0, ce::ERROR_INVALID_PARAMETER},
      {IOCTL_SCN_CAPTURE, &two, 2, 64, ce::ERROR_INVALID_PARAMETER},
      {IOCTL_SCN_CONNECT, nullptr, 0, 8, ce::ERROR_INSUFFICIENT_BUFFER},
      {0x5C4E00FF, nullptr, 0, 0, ce::ERROR_INVALID_FUNCTION},
  };
  std::uint8_t out[64];
  for (const auto& c : cases) {
    // Cleared so that an error left by the case before cannot pass for this one.
    ce::SetLastError(0);
    EXPECT_FALSE(dev->IoControl(c.code, c.in, c.in_size, out, c.out_size, &returned)) << std::hex << c.code;
    EXPECT_EQ(ce::GetLastError(), c.error) << std::hex << c.code;
  }
  EXPECT_FALSE(ce::OpenDevice(u"SCN2:", 0, 0));
}

TEST(ScanEngineDriver, ASensorWhoseLayerCannotLoadDoesNotAnswer) {
  ce::test::TempTerminal t;
  t.SetConf("imager.sensor", "mt9v022");
  int asked = 0;
  // Made directly, with an opener that counts its calls and loads nothing, so the device is left
  // without a frame source.
  ScanDevice device(t.Root(), [&](const std::string& library) -> std::optional<LayerModule> {
    EXPECT_EQ(library, "snsmt9v022hw");
    ++asked;
    return std::nullopt;
  });
  ScanOpen* open = device.Open();
  ScanEngineInfo info{};
  ce::DWORD returned = 0;
  EXPECT_FALSE(device.IoControl(open, IOCTL_SCN_CONNECT, nullptr, 0, &info, sizeof info, &returned));
  EXPECT_EQ(ce::GetLastError(), ce::ERROR_NOT_READY);
  // The opener runs in the constructor only; the failed connect does not ask for the layer again.
  EXPECT_EQ(asked, 1);
  device.Close(open);
  EXPECT_EQ(LayerLibraryForSensor("icmedia"), "SNSICMediaHW");
  EXPECT_EQ(LayerLibraryForSensor("none"), "");
  EXPECT_EQ(LayerLibraryForSensor("xyz"), "?");
}

}  // namespace
