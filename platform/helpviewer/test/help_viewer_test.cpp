// The help viewer stand-in, started by name as programs start it: every
// request is recorded whole, in order, whatever case or extension the
// caller used for the viewer's name.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ce/handle.h"
#include "ce/help_viewer.h"
#include "ce/sync.h"
#include "ce/process.h"
#include "ce/testing/temp_terminal.h"

namespace {

ce::DWORD StartViewer(const std::u16string& image, const std::u16string& line) {
  ce::PROCESS_INFORMATION pi{};
  if (!ce::CreateProcess(image, line, &pi)) return 0xFFFFFFFF;
  ce::UniqueHandle process(pi.hProcess), thread(pi.hThread);
  if (ce::WaitForSingleObject(pi.hProcess, 30000) != ce::WAIT_OBJECT_0) return 0xFFFFFFFE;
  ce::DWORD code = 0xFFFFFFFD;
  ce::GetExitCodeProcess(pi.hProcess, &code);
  return code;
}

TEST(HelpViewer, RecordsEachRequestInOrder) {
  ce::test::TempTerminal terminal;
  std::filesystem::create_directories(terminal.Files() / "Windows");
  std::ofstream(terminal.Files() / "Windows" / "peghelp.exe", std::ios::binary) << ce::ProgramImageContent("peghelp");

  EXPECT_TRUE(ce::HelpViewerRequests().empty());
  EXPECT_EQ(StartViewer(u"peghelp.exe", u"file:KiRP.htm#Main_Contents"), 0u);
  EXPECT_EQ(StartViewer(u"PegHelp", u"file:\u30d8\u30eb\u30d7.htm#Top\nsecond line"), 0u);
  EXPECT_EQ(ce::HelpViewerRequests(),
            (std::vector<std::u16string>{u"file:KiRP.htm#Main_Contents", u"file:\u30d8\u30eb\u30d7.htm#Top second line"}));
}

}  // namespace
