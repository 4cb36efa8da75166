// A terminal that waits for its host, as a process started with the
// terminal tool (its host port set with `termsim reg`), and the scriptable
// host peer playing the host over TCP: the host sends and receives files,
// deletes, moves, sets and reads the clock, and finally breaks off in the
// middle of a file, which must leave the terminal's original in place.
#include <gtest/gtest.h>

#include <algorithm>

#include "ce/file.h"
#include "kirp/end_status.h"
#include "kirp/file_access.h"
#include "kirp/test_files.h"
#include "tool_terminal.h"
#include "vanto/host_peer.h"

namespace e2e {
namespace {

std::string AsText(const vanto::Bytes& b) { return std::string(b.begin(), b.end()); }
vanto::Bytes AsBytes(std::string_view s) { return vanto::Bytes(s.begin(), s.end()); }

TEST(HostSessionTest, TheHostWorksOnAWaitingTerminalAndBreaksOffMidFile) {
  ToolTerminal terminal;
  vanto::HostPeer host;
  ASSERT_EQ(terminal.Tool({"reg", terminal.Root().string(), "set", "HKCU\\Software\\ORVIK\\KIRP", "PORT", "REG_DWORD",
                           std::to_string(host.Port())}),
            0);
  terminal.Use();
  const std::string original(20000, 'o');
  ASSERT_TRUE(kirp::WriteTestFile("\\Temp\\orig.bin", original, ce::FILE_ATTRIBUTE_ARCHIVE));
  ASSERT_TRUE(kirp::WriteTestFile("\\Temp\\keep.txt", "kept here"));
  ASSERT_TRUE(kirp::WriteTestFile("\\Temp\\gone.txt", "to be deleted"));
  ASSERT_TRUE(kirp::WriteTestFile("\\Temp\\a.txt", "to be moved"));

  auto run = terminal.StartRunner({"/Y={LAN,127.0.0.1,}"});
  ASSERT_TRUE(host.Accept()) << host.Error();
  ASSERT_TRUE(host.AnswerIdentity()) << host.Error();
  ASSERT_TRUE(host.AwaitIdle()) << host.Error();

  ASSERT_TRUE(host.SendFiles({vanto::HostFile{"C:\\Temp\\In\\new.txt", AsBytes("from the host")}})) << host.Error();
  const auto got = host.RequestFiles("C:\\Temp\\keep.txt", false);
  ASSERT_TRUE(got && got->size() == 1) << host.Error();
  EXPECT_EQ(AsText(got->front().content), "kept here");
  EXPECT_TRUE(host.Delete({"C:\\Temp\\gone.txt"}, false, false).Answered()) << host.Error();
  EXPECT_TRUE(host.Move("C:\\Temp\\a.txt", "C:\\Temp\\Moved\\").Answered()) << host.Error();
  const kirp::TimeRecord set{2, 1, 2030, 6, 4, 3};
  EXPECT_TRUE(host.TimeSet(set).Answered()) << host.Error();
  const vanto::Reply now = host.TimeGet();
  ASSERT_TRUE(now.Answered()) << host.Error();
  const auto clock = kirp::UnpackTime(now.answer->data);
  ASSERT_TRUE(clock);
  EXPECT_EQ(clock->year, 2030);
  EXPECT_EQ(clock->month, 1);
  EXPECT_EQ(clock->day, 2);

  // The host breaks off in the third frame of a file that replaces orig.bin.
  vanto::DataFaults gone;
  gone.frame = 2;
  gone.close_instead = true;
  host.SendFiles({vanto::HostFile{"C:\\Temp\\orig.bin", vanto::Pattern(30000, 2)}}, 1, gone);
  EXPECT_EQ(run->Wait(), 255u) << "the link's status does not fit 8 bits";

  const std::string log = terminal.StatusLog();
  EXPECT_NE(log.find("End Status   : 0xa020"), std::string::npos) << log;
  terminal.Use();
  EXPECT_EQ(kirp::ReadTestFile("\\Temp\\orig.bin"), original);
  EXPECT_EQ(kirp::ReadTestFile("\\Temp\\In\\new.txt"), "from the host");
  EXPECT_EQ(kirp::ReadTestFile("\\Temp\\Moved\\a.txt"), "to be moved");
  auto names = kirp::FolderNames(u"\\Temp");
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"In", "Moved", "keep.txt", "orig.bin"}))
      << "nothing partial, no working copy";
}

}  // namespace
}  // namespace e2e
