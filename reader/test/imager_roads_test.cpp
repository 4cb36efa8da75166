// Reads in a running terminal through each road a frame can take: straight
// from the scene, and through each imager hardware layer on its sensor (the
// board clocks the scene out line by line, DMA moves it into the frame
// buffer the engine driver has bound). Every road reads what the direct
// road reads; a read after a suspend and resume of the terminal works.
#include <filesystem>
#include <map>

#include "ce/board.h"
#include "ce/scene.h"
#include "ce/testing/run_tool.h"
#include "ce/testing/wait_until.h"
#include "running_reader.h"

namespace kx::testing {
namespace {

class ImagerRoads : public RunningReaderTest {
 protected:
  // A terminal with `sensor` (mt9v022, icmedia, none), started, connected.
  void UseSensor(const std::string& sensor) {
    KXDisconnect();
    Termsim({"stop", dir});
    int rc = 0;
    std::string out = Termsim({"init", dir, "--sensor", sensor}, &rc);
    ASSERT_EQ(rc, 0) << out;
    out = Termsim({"start", dir}, &rc);
    ASSERT_EQ(rc, 0) << out;
    ASSERT_EQ(KXConnect(), KX_SUCCESS) << sensor;
    // The longest messages the samples hold.
    ASSERT_EQ(KXSetupAztec(1, 3832), KX_SUCCESS);
    ASSERT_EQ(KXSetupDataMatrix(1, 3116), KX_SUCCESS);
    ASSERT_EQ(KXSetupQR(1, 7089), KX_SUCCESS);
  }
};

TEST_F(ImagerRoads, EverySamplePictureReadsThroughEachSensorsRoadAsOnTheDirectRoad) {
  ASSERT_TRUE(ce::test::SamplePicturesPresent());
  std::vector<std::string> pictures;
  for (const auto& e : std::filesystem::recursive_directory_iterator(Samples()))
    if (e.path().extension() == ".png") pictures.push_back(std::filesystem::relative(e.path(), Samples()).string());
  std::sort(pictures.begin(), pictures.end());
  // What one frame of each picture reads (the message, or the result).
  std::map<std::string, std::map<std::string, std::u16string>> reads;
  std::map<std::string, int> read_count;
  for (const std::string sensor : {"none", "mt9v022", "icmedia"}) {
    UseSensor(sensor);
    for (const std::string& picture : pictures) {
      // What `termsim scene` does, without a process for each of the pictures.
      std::string error;
      ASSERT_TRUE(ce::PutScene(term.Root() / "hardware", {Samples() / picture}, &error)) << error;
      const Reading r = Read(0);
      reads[sensor][picture] = r.result == KX_SUCCESS ? r.message : u"(result " + U16(std::to_string(r.result)) + u")";
      read_count[sensor] += r.result == KX_SUCCESS;
    }
  }
  EXPECT_GT(read_count["none"], static_cast<int>(pictures.size()) * 3 / 4);
  for (const char* sensor : {"mt9v022", "icmedia"}) {
    EXPECT_EQ(read_count[sensor], read_count["none"]) << sensor;
    for (const std::string& picture : pictures)
      EXPECT_EQ(reads[sensor][picture], reads["none"][picture]) << sensor << " " << picture;
  }
}

TEST_F(ImagerRoads, AReadAfterASuspendAndResumeOfTheTerminal) {
  ASSERT_TRUE(ce::test::SamplePicturesPresent());
  UseSensor("mt9v022");
  ShowSample("qrcode-1/13.png");
  const std::u16string expected = U16(SampleText("qrcode-1/13.png"));
  ASSERT_EQ(Read().message, expected);

  // The power key held: the terminal goes off (its drivers powered down),
  // and a wake source brings it back.
  auto board = ce::board::Board::Of(term.Root());
  ASSERT_TRUE(ce::test::WaitUntil(
      [&] { return (ce::board::PowerControllerRegister(*board, ce::board::kPmcEnable) & ce::board::kPmcPowerKeyBit) != 0; },
      "the power key counts"));
  // The operator's tool from outside the terminal: a power-off holds the
  // terminal's programs, not the tool.
  const ce::test::ToolEnv outside = {{"ORVIK_TERMINAL", std::nullopt}};
  // (The key is held longer than its hold time: a busy machine paces the
  // driver's look at it slower.)
  ce::test::ToolResult pressed;
  ASSERT_TRUE(ce::test::WaitUntil(
      [&] {
        pressed = ce::test::RunTool({"termsim", "press", dir, "power", "3000"}, outside);
        return pressed.out.find("the terminal is off") != std::string::npos;
      },
      "the terminal goes off", std::chrono::seconds(120)))
      << pressed;
  EXPECT_EQ(board->Read([](ce::board::BoardState& s) { return s.imager.powered; }), 0u) << "the imager is off";
  const auto woke = ce::test::RunTool({"termsim", "wake", dir}, outside);
  ASSERT_EQ(woke.status, 0) << woke;
  const Reading r = Read();
  EXPECT_EQ(r.result, KX_SUCCESS);
  EXPECT_EQ(r.message, expected);
  EXPECT_NE(Termsim({"status", dir}).find("imager: MT9V022 sensor, powered"), std::string::npos);
  EXPECT_NE(Termsim({"devices", dir}).find("imager: snsmt9v022hw (MT9V022)"), std::string::npos);
}

TEST_F(ImagerRoads, AProgramBuiltAnywhereLoadsTheLibraryAndReadsWithoutSettings) {
  ASSERT_TRUE(ce::test::SamplePicturesPresent());
  ShowSample("qrcode-1/13.png");
  // Run as the user would: no variable of ours in its environment.
  const std::string out = Termsim({"run", dir, "--", "/usr/bin/env", "-u", "ORVIK_BIN", "-u", "ORVIK_LIB",
                                   ORVIK_OUTSIDE_PROGRAM, ORVIK_READER_LIBRARY});
  EXPECT_EQ(out, "connect 0 read 0 message " + SampleText("qrcode-1/13.png") + "\n");
}

}  // namespace
}  // namespace kx::testing
