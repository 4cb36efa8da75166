// KIRP_MRL killed at any moment while a host puts a file on its terminal,
// appends to one or moves one, and while another terminal sends it a file
// over IrDA: the name always holds the original whole or the whole new
// file, and the next run in that terminal removes every working file the
// killed one left. Also: SIGTERM ends a run as Cancel does, and a killed
// `termsim run` takes its KIRP_MRL with it, so that the next one can start.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <functional>
#include <future>
#include <random>

#include "ce/file.h"
#include "ce/process.h"
#include "ce/testing/irda_space.h"
#include "ce/testing/run_tool.h"
#include "ce/testing/wait_until.h"
#include "ce/window.h"
#include "kirp/file_access.h"
#include "kirp/test_files.h"
#include "tool_terminal.h"
#include "vanto/host_peer.h"

namespace e2e {
namespace {

using ce::test::RunningTool;
using ce::test::WaitUntil;
using vanto::Bytes;

constexpr std::size_t kPiece = 3062;  // file bytes in one frame of the host's

std::string Text(const Bytes& b) { return std::string(b.begin(), b.end()); }

// The size of a file of the current terminal, or nothing when it is not there.
std::optional<std::uint64_t> SizeOf(const std::string& path) {
  ce::WIN32_FIND_DATA data{};
  const ce::HANDLE find = ce::FindFirstFile(*kirp::ToPlatformPath(path), &data);
  if (!ce::IsValidHandle(find)) return std::nullopt;
  ce::FindClose(find);
  return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// A random sample of kill points 0..last, with both ends.
std::vector<std::size_t> KillPoints(std::size_t last, std::size_t count, std::mt19937& random) {
  std::vector<std::size_t> points{0, last};
  std::uniform_int_distribution<std::size_t> pick(1, last - 1);
  while (points.size() < count) points.push_back(pick(random));
  return points;
}

class KilledRunsTest : public ::testing::Test {
 protected:
  KilledRunsTest() {
    EXPECT_EQ(terminal_.Tool({"reg", terminal_.Root().string(), "set", "HKCU\\Software\\ORVIK\\KIRP", "PORT",
                              "REG_DWORD", std::to_string(host_.Port())}),
              0);
    const unsigned seed = std::random_device{}();
    random_.seed(seed);
    RecordProperty("seed", std::to_string(seed));
    std::printf("kill points from seed %u\n", seed);
  }

  // KIRP_MRL waiting for the host, its session open.
  std::unique_ptr<RunningTool> StartSession() {
    auto run = std::make_unique<RunningTool>(std::vector<std::string>{"KIRP_MRL", "/Y={LAN,127.0.0.1,}"},
                                             ce::test::ToolEnv{{"ORVIK_TERMINAL", terminal_.Root().string()}});
    EXPECT_TRUE(host_.Accept()) << host_.Error();
    EXPECT_TRUE(host_.AnswerIdentity()) << host_.Error();
    EXPECT_TRUE(host_.AwaitIdle()) << host_.Error();
    terminal_.Use();
    return run;
  }
  // Kills the run; once `peer` (the host's side of the exchange, which the
  // lost link ends) is done, the host drops its end too.
  template <class Peer>
  void Kill(RunningTool& run, Peer& peer) {
    run.Signal(SIGKILL);
    EXPECT_EQ(run.Wait().status, 128 + SIGKILL);
    if (peer.valid()) peer.wait();
    host_.Close();
  }
  // The next run in the terminal: it puts right what the killed one left,
  // then the host does `work` (or nothing) and ends the session.
  void NextRun(const std::function<void()>& work = {}) {
    auto run = StartSession();
    if (work) work();
    EXPECT_TRUE(host_.End()) << host_.Error();
    EXPECT_EQ(run->Wait().status, 0) << terminal_.StatusLog();
    host_.Close();
    terminal_.Use();
  }
  // No working file and no journal is left in the terminal.
  void ExpectNothingLeft(const std::vector<std::string>& temp) {
    EXPECT_EQ(Sorted(kirp::FolderNames(u"\\Temp")), Sorted(temp));
    for (const auto& name : kirp::FolderNames(u"\\Windows")) EXPECT_EQ(name.find("KIRP_MRL.JN"), std::string::npos);
  }

  ToolTerminal terminal_;
  vanto::HostPeer host_;
  std::mt19937 random_;
};

TEST_F(KilledRunsTest, AReceiveKilledAtAnyByte) {
  const Bytes original = vanto::Pattern(20000, 3);
  const Bytes incoming = vanto::Pattern(60 * kPiece + 1234, 4);
  const std::size_t frames = incoming.size() / kPiece + 1;
  const vanto::HostFile file{.name = "\\Temp\\data.bin", .content = incoming};
  for (std::size_t sent : KillPoints(frames, 8, random_)) {
    SCOPED_TRACE(testing::Message() << sent << " of " << frames << " frames sent");
    terminal_.Use();
    ASSERT_TRUE(kirp::WriteTestFile("\\Temp\\data.bin", Text(original), ce::FILE_ATTRIBUTE_ARCHIVE));
    auto run = StartSession();
    vanto::DataFaults held;
    if (sent < frames) {
      held.frame = static_cast<int>(sent);  // this frame is cut off: the run waits for the rest of it
      held.faults.cut_after = 1;
    }
    auto sending = std::async(std::launch::async, [&] { return host_.SendFiles({file}, 1, held); });
    // Killed once the bytes sent have reached the file being received (or,
    // with all sent, once the whole file is in: at the moment it takes its place).
    const std::uint64_t written = std::min<std::uint64_t>(sent * kPiece, incoming.size());
    ASSERT_TRUE(WaitUntil(
        [&] {
          return SizeOf("\\Temp\\WB.TMP").value_or(0) >= written ||
                 (sent == frames && SizeOf("\\Temp\\data.bin") == incoming.size());
        },
        "the bytes sent are written"));
    Kill(*run, sending);

    const auto now = kirp::ReadTestFile("\\Temp\\data.bin");
    ASSERT_TRUE(now) << "the name never stands empty";
    if (sent < frames) {
      EXPECT_EQ(*now, Text(original));
    } else {
      EXPECT_TRUE(*now == Text(original) || *now == Text(incoming)) << "the original or the whole new file";
    }
    NextRun();
    ExpectNothingLeft({"data.bin"});
    EXPECT_EQ(kirp::ReadTestFile("\\Temp\\data.bin"), now) << "the next run leaves the file as it found it";
  }
  // And a clean run receives it.
  NextRun([&] { EXPECT_TRUE(host_.SendFiles({file}, 1)) << host_.Error(); });
  EXPECT_EQ(kirp::ReadTestFile("\\Temp\\data.bin"), Text(incoming));
  ExpectNothingLeft({"data.bin"});
}

TEST_F(KilledRunsTest, AnAppendKilledAtAnyByte) {
  const std::string original = "the log so far\r\n";
  const Bytes more = vanto::Pattern(40 * kPiece + 99, 5);
  const std::size_t frames = more.size() / kPiece + 1;
  for (std::size_t sent : KillPoints(frames, 8, random_)) {
    SCOPED_TRACE(testing::Message() << sent << " of " << frames << " frames sent");
    terminal_.Use();
    ASSERT_TRUE(kirp::WriteTestFile("\\Temp\\log.txt", original, ce::FILE_ATTRIBUTE_ARCHIVE));
    auto run = StartSession();
    vanto::DataFaults held;
    if (sent < frames) {
      held.frame = static_cast<int>(sent);
      held.faults.cut_after = 1;
    }
    auto appending = std::async(std::launch::async, [&] { return host_.Append("\\Temp\\log.txt", more, held); });
    const std::uint64_t written = std::min<std::uint64_t>(sent * kPiece, more.size());
    ASSERT_TRUE(WaitUntil(
        [&] {
          return SizeOf("\\Temp\\WB.ADD").value_or(0) >= written ||
                 (sent == frames && SizeOf("\\Temp\\log.txt") != original.size());
        },
        "the bytes sent are written"));
    Kill(*run, appending);

    const auto now = kirp::ReadTestFile("\\Temp\\log.txt");
    ASSERT_TRUE(now);
    if (sent < frames) {
      EXPECT_EQ(*now, original);
    } else {
      EXPECT_TRUE(*now == original || *now == original + Text(more)) << "never half appended";
    }
    NextRun();
    ExpectNothingLeft({"log.txt"});
    EXPECT_EQ(kirp::ReadTestFile("\\Temp\\log.txt"), now);
  }
}

TEST_F(KilledRunsTest, AMoveKilledAtAnyStep) {
  const std::string moving = Text(vanto::Pattern(4 << 20, 6));
  const std::string replaced = "the file the move replaces";
  // Where the run is when it is killed: at once, once the work copy is made,
  // once the file is at its new name, once the host has its answer.
  const std::vector<std::function<bool()>> points = {
      [] { return true; },
      [] { return SizeOf("\\Temp\\WB.TMP").has_value(); },
      [] { return !SizeOf("\\Temp\\big.bin").has_value(); },
  };
  for (int round = 0; round < 2; ++round) {
    for (std::size_t point = 0; point <= points.size(); ++point) {
      SCOPED_TRACE(testing::Message() << "kill point " << point << ", round " << round);
      terminal_.Use();
      ASSERT_TRUE(kirp::WriteTestFile("\\Temp\\big.bin", moving));
      ce::CreateDirectory(u"\\Temp\\Moved");
      ASSERT_TRUE(kirp::WriteTestFile("\\Temp\\Moved\\big.bin", replaced));
      auto run = StartSession();
      auto moved = std::async(std::launch::async, [&] { return host_.Move("C:\\Temp\\big.bin", "C:\\Temp\\Moved\\"); });
      if (point < points.size()) {
        ASSERT_TRUE(WaitUntil(points[point], "the kill point"));
      } else {
        ASSERT_TRUE(moved.get().Answered()) << host_.Error();
      }
      Kill(*run, moved);

      const auto at_old = kirp::ReadTestFile("\\Temp\\big.bin");
      const auto at_new = kirp::ReadTestFile("\\Temp\\Moved\\big.bin");
      ASSERT_TRUE(at_new) << "the new name never stands empty";
      if (at_old) {
        EXPECT_EQ(*at_old, moving);
        EXPECT_EQ(*at_new, replaced);
      } else {
        EXPECT_EQ(*at_new, moving);
      }
      NextRun();
      ExpectNothingLeft(at_old ? std::vector<std::string>{"Moved", "big.bin"} : std::vector<std::string>{"Moved"});
      kirp::DeletePath("\\Temp\\big.bin");
    }
  }
}

// SIGTERM is the close request: the run ends as Cancel ends it.
TEST_F(KilledRunsTest, SigtermEndsARunAsCancelDoes) {
  terminal_.Use();
  ASSERT_TRUE(kirp::WriteTestFile("\\Temp\\data.bin", "the original"));
  auto run = StartSession();
  vanto::DataFaults held;
  held.frame = 2;
  held.faults.cut_after = 1;
  auto sending = std::async(std::launch::async, [&] {
    return host_.SendFiles({vanto::HostFile{.name = "\\Temp\\data.bin", .content = vanto::Pattern(30000)}}, 1, held);
  });
  ASSERT_TRUE(WaitUntil([&] { return SizeOf("\\Temp\\WB.TMP").value_or(0) >= 2 * kPiece; }, "the file comes in"));
  sending.wait();
  run->Signal(SIGTERM);
  EXPECT_EQ(host_.AwaitEnd(), 0xF800) << host_.Error();
  EXPECT_TRUE(host_.TerminalClosed()) << "the link is dropped";
  const auto result = run->Wait();
  EXPECT_EQ(result.status, 255) << result;  // 0xF800 does not fit 8 bits
  host_.Close();
  EXPECT_NE(terminal_.StatusLog().find("End Status   : 0xf800"), std::string::npos) << terminal_.StatusLog();
  terminal_.Use();
  EXPECT_EQ(kirp::ReadTestFile("\\Temp\\data.bin"), "the original");
  ExpectNothingLeft({"data.bin"});
}

// A killed `termsim run` takes its KIRP_MRL with it: the terminal is free
// for the next run at once.
TEST_F(KilledRunsTest, AKilledTermsimRunTakesItsProgramWithIt) {
  const std::string dir = terminal_.Root().string();
  RunningTool first({"termsim", "run", dir, "KIRP_MRL", "/Y={LAN,127.0.0.1,}"});
  ASSERT_TRUE(host_.Accept()) << host_.Error();
  ASSERT_TRUE(host_.AnswerIdentity()) << host_.Error();
  ASSERT_TRUE(host_.AwaitIdle()) << host_.Error();
  first.Signal(SIGKILL);
  first.Wait();
  EXPECT_TRUE(host_.TerminalClosed()) << "the program went with its run";
  host_.Close();
  terminal_.Use();
  EXPECT_TRUE(WaitUntil([] { return ce::FindWindow(u"UpDownWClass", u"KIRP") == nullptr; }, "its window is gone"));

  RunningTool second({"termsim", "run", dir, "KIRP_MRL", "/Y={LAN,127.0.0.1,}"});
  ASSERT_TRUE(host_.Accept()) << host_.Error();
  ASSERT_TRUE(host_.AnswerIdentity()) << host_.Error();
  ASSERT_TRUE(host_.AwaitIdle()) << host_.Error();
  EXPECT_TRUE(host_.End()) << host_.Error();
  EXPECT_EQ(second.Wait().status, 0) << second.Wait();
}

// The case as it was found: two terminals, a big file sent with /SO over
// IrDA, the receiver killed once part of it has arrived.
TEST(KilledPairTest, AReceiverKilledOverIrdaKeepsItsOriginal) {
  ce::test::TempIrdaSpace space;
  ToolTerminal sender;
  ToolTerminal receiver;
  const std::string incoming = Text(vanto::Pattern(24 << 20, 8));
  sender.Use();
  ASSERT_TRUE(kirp::WriteTestFile("\\Temp\\big.bin", incoming));
  receiver.Use();
  ASSERT_TRUE(kirp::WriteTestFile("\\Temp\\big.bin", "the original, 23 bytes."));

  std::mt19937 random(std::random_device{}());
  const std::uint64_t kill_at = std::uniform_int_distribution<std::uint64_t>(1, incoming.size() - 1)(random);
  SCOPED_TRACE(testing::Message() << "killed at " << kill_at << " bytes");
  const ce::test::ToolEnv in_receiver{{"ORVIK_TERMINAL", receiver.Root().string()}};
  auto receiving = std::make_unique<RunningTool>(std::vector<std::string>{"KIRP_MRL", "/Y={IrDA,,}"}, in_receiver);
  RunningTool sending({"KIRP_MRL", "/Y={IrDA,,H}", "/SO", "\\Temp\\big.bin", "\\Temp\\"},
                      {{"ORVIK_TERMINAL", sender.Root().string()}});
  receiver.Use();
  ASSERT_TRUE(WaitUntil(
      [&] {
        return SizeOf("\\Temp\\WB.TMP").value_or(0) >= kill_at || SizeOf("\\Temp\\big.bin") == incoming.size();
      },
      "the bytes have come", std::chrono::seconds(120)));
  receiving->Signal(SIGKILL);
  receiving->Wait();
  sending.Wait();
  const auto now = kirp::ReadTestFile("\\Temp\\big.bin");
  ASSERT_TRUE(now);
  EXPECT_TRUE(*now == "the original, 23 bytes." || *now == incoming) << "the original or the whole new file";

  // The next run takes the file whole, and nothing of the killed one is left.
  receiving = std::make_unique<RunningTool>(std::vector<std::string>{"KIRP_MRL", "/Y={IrDA,,}"}, in_receiver);
  RunningTool again({"KIRP_MRL", "/Y={IrDA,,H}", "/SO", "\\Temp\\big.bin", "\\Temp\\"},
                    {{"ORVIK_TERMINAL", sender.Root().string()}});
  EXPECT_EQ(again.Wait().status, 0) << sender.StatusLog();
  EXPECT_EQ(receiving->Wait().status, 0) << receiver.StatusLog();
  receiver.Use();
  EXPECT_EQ(kirp::ReadTestFile("\\Temp\\big.bin"), incoming);
  EXPECT_EQ(kirp::FolderNames(u"\\Temp"), std::vector<std::string>{"big.bin"});
}

}  // namespace
}  // namespace e2e
