// Connecting: one process of the terminal holds the imaging engine through
// the library; the others stay unconnected; a holder that dies or a connect
// that fails leaves the way open. The shared intensity block is set at
// connect when it is the library's to use.
#include <signal.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "ce/process.h"
#include "ce/sync.h"
#include "ce/testing/wait_until.h"
#include "intensity_share.h"
#include "running_reader.h"

namespace kx::testing {
namespace {

class ReaderConnection : public RunningReaderTest {
 protected:
  std::filesystem::path report = term.Root() / "probe-report";

  // The probe's report, waiting for it to appear (the probe writes it at once).
  std::string ProbeReport() {
    EXPECT_TRUE(ce::test::WaitUntil([&] { return std::filesystem::exists(report); }, "the probe writes its report"));
    std::string line;
    std::getline(std::ifstream(report), line);
    return line;
  }
  static int ExitOf(ce::test::RunningTool& program) {
    const auto r = program.Wait();
    return r.timed_out ? -1 : static_cast<int>(r.code);
  }
  // Whether this process holds the engine: a read with nothing in view
  // finds no code instead of being refused.
  static bool Connected() { return Read(0).result == KX_NO_DECODE; }
};

TEST_F(ReaderConnection, TheFirstProcessConnectsAnotherStaysUnconnected) {
  ASSERT_EQ(KXConnect(), KX_SUCCESS);
  EXPECT_TRUE(Connected());
  // Another program: its connect answers 0, its reads are refused, and its
  // disconnect leaves this process connected.
  const auto probe = Spawn({"kx_probe", "once", report.string()});
  EXPECT_EQ(ExitOf(*probe), 0);
  EXPECT_EQ(ProbeReport(), "connect 0 read 14");
  EXPECT_TRUE(Connected());
  // Connecting again changes nothing; one disconnect lets go.
  EXPECT_EQ(KXConnect(), KX_SUCCESS);
  EXPECT_TRUE(Connected());
  EXPECT_EQ(KXDisconnect(), KX_SUCCESS);
  EXPECT_EQ(Read(0).result, KX_NOT_CONNECTED);
  EXPECT_EQ(KXDisconnect(), KX_SUCCESS);
}

TEST_F(ReaderConnection, AKilledHolderFreesTheEngine) {
  const auto holder = Spawn({"kx_probe", "hold", report.string()});  // killed also when the test ends early
  ASSERT_EQ(ProbeReport(), "connect 0 read 10");
  EXPECT_EQ(KXConnect(), KX_SUCCESS);
  EXPECT_EQ(Read(0).result, KX_NOT_CONNECTED);
  KXDisconnect();
  holder->Signal(SIGKILL);
  holder->Wait();
  ASSERT_EQ(KXConnect(), KX_SUCCESS);
  EXPECT_TRUE(Connected());
}

TEST_F(ReaderConnection, AFailedConnectCanBeTriedAgainHereAndElsewhere) {
  Termsim({"stop", dir});
  EXPECT_EQ(KXConnect(), KX_DRIVER_FAILED);
  EXPECT_EQ(Read(0).result, KX_NOT_CONNECTED);
  // The failed connect holds nothing: another process tries for itself.
  const auto probe = Spawn({"kx_probe", "once", report.string()});
  EXPECT_EQ(ExitOf(*probe), 0);
  EXPECT_EQ(ProbeReport(), "connect 4 read 14");
  int rc = 0;
  Termsim({"start", dir}, &rc);
  ASSERT_EQ(rc, 0);
  ASSERT_EQ(KXConnect(), KX_SUCCESS);
  EXPECT_TRUE(Connected());
}

TEST_F(ReaderConnection, AMarkerThatCannotBeMadeIsAnErrorNotAConnection) {
  // Something else of the terminal holds the marker's name.
  ce::UniqueHandle squatter(ce::CreateEvent(1, 0, u"KXDecodeceMutex"));
  ASSERT_TRUE(squatter);
  EXPECT_EQ(KXConnect(), KX_NO_MEMORY);
  EXPECT_EQ(Read(0).result, KX_NOT_CONNECTED);
  squatter.reset();
  ASSERT_EQ(KXConnect(), KX_SUCCESS);
  EXPECT_TRUE(Connected());
}

TEST_F(ReaderConnection, TheIntensityBlockGetsBothIntensitiesAtConnect) {
  ce::UniqueHandle mapping(ce::CreateFileMapping(INTENSITY_SHARE_BYTES, INTENSITY_SHARE_NAME));
  ASSERT_TRUE(mapping);
  auto* block = static_cast<IntensityShare*>(ce::MapViewOfFile(mapping.get()));
  ASSERT_NE(block, nullptr);
  block->ImagerKind = IMAGER_KIND_MT9V022;  // as a hardware layer leaves it
  ASSERT_EQ(KXConnect(), KX_SUCCESS);
  EXPECT_EQ(block->Illumination, 100u);
  EXPECT_EQ(block->Aimer, 100u);
  EXPECT_EQ(block->ImagerKind, IMAGER_KIND_MT9V022);
  ce::UnmapViewOfFile(block);
}

TEST_F(ReaderConnection, ABlockOfAnotherSizeUnderTheNameIsNotUsed) {
  constexpr std::size_t kOtherSize = 64;
  ce::UniqueHandle mapping(ce::CreateFileMapping(kOtherSize, INTENSITY_SHARE_NAME));
  ASSERT_TRUE(mapping);
  auto* words = static_cast<std::uint32_t*>(ce::MapViewOfFile(mapping.get()));
  ASSERT_NE(words, nullptr);
  // The connect goes on without the block and leaves it alone.
  ASSERT_EQ(KXConnect(), KX_SUCCESS);
  EXPECT_TRUE(Connected());
  EXPECT_EQ(words[0], 0u);
  EXPECT_EQ(words[1], 0u);
  ce::UnmapViewOfFile(words);
}

}  // namespace
}  // namespace kx::testing
