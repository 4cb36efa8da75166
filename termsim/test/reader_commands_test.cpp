// The terminal tool's commands that operating a reader program needs: a key
// held for a time, a wait for a window, the clipboard read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ce/clipboard.h"
#include "ce/message.h"
#include "ce/testing/run_tool.h"
#include "ce/testing/temp_terminal.h"
#include "ce/window.h"

namespace {

// Each test gets a terminal made afresh by init, then runs termsim on its folder and checks the
// exit status and what was printed. What the tool should find, a window or clipboard text, is
// first made with ce calls in this process.
class ReaderCommands : public ::testing::Test {
 protected:
  // A failed init here is fatal, so the test body does not run on a half-made terminal.
  void SetUp() override { ASSERT_EQ(Tool({"init", dir}).status, 0); }
  ce::test::ToolResult Tool(const std::vector<std::string>& args) {
    std::vector<std::string> full{"termsim"};
    full.insert(full.end(), args.begin(), args.end());
    return ce::test::RunTool(full);
  }
  ce::test::TempTerminal term;
  // Built from term, so it must stay declared after it: members are initialised in the order they
  // are declared.
  std::string dir = term.Root().string();
};

TEST_F(ReaderCommands, ArgumentsThatMakeNoSenseAreRefused) {
  // Status 2 means the command line itself is wrong; a valid wait that runs out gives 1, as the
  // next test shows.
  const std::vector<std::vector<std::string>> refused = {
      {"key", dir, "F24", "--hold"},       {"key", dir, "F24", "--hold", "x"}, {"key", dir, "F24", "--hold", "-5"},
      {"key", dir, "F24", "down", "100"},  {"wait", dir},                       {"wait", dir, "KXRead", "soon"},
      {"wait", dir, "KXRead", "1", "2"},   {"clipboard"},                       {"clipboard", dir, "more"},
  };
  for (const auto& args : refused) {
    const auto r = Tool(args);
    EXPECT_EQ(r.status, 2) << args[0] << " " << args.size() << ": " << r;
  }
}

TEST_F(ReaderCommands, WaitFindsAHiddenWindowAndGivesUpOnAMissingOne) {
  ce::WNDCLASS wc{};
  wc.lpfnWndProc = ce::DefWindowProc;
  wc.lpszClassName = u"hidden_class";
  ASSERT_NE(ce::RegisterClass(&wc), 0);
  // Style 0 leaves out WS_VISIBLE, so the window is never shown. Its title and class name differ,
  // so the two waits below show that either one is enough to find it.
  ce::HWND hidden = ce::CreateWindowEx(0, u"hidden_class", u"Hidden", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                       nullptr);
  ASSERT_TRUE(hidden);
  EXPECT_EQ(Tool({"wait", dir, "Hidden", "5000"}).status, 0);
  EXPECT_EQ(Tool({"wait", dir, "hidden_class", "5000"}).status, 0);
  // This wait is meant to run out, so its limit is short.
  const auto missing = Tool({"wait", dir, "Nowhere", "50"});
  EXPECT_EQ(missing.status, 1) << missing;
  EXPECT_NE(missing.err.find("no window \"Nowhere\" within 50 ms"), std::string::npos) << missing;
  ce::DestroyWindow(hidden);
}

TEST_F(ReaderCommands, ClipboardPrintsItsTextAsUtf8) {
  auto r = Tool({"clipboard", dir});
  EXPECT_EQ(r.status, 0) << r;
  EXPECT_EQ(r.out, "");
  const std::u16string text = u"ｲﾗｽﾄ入り\r\nQR";
  ASSERT_TRUE(ce::OpenClipboard(nullptr));
  ce::EmptyClipboard();
  // The text is 10 UTF-16 units, so the block is 11 * 2 = 22 bytes. LPTR zero-fills it, which
  // leaves the terminating zero in place after the copy.
  ce::HLOCAL block = ce::LocalAlloc(ce::LPTR, (text.size() + 1) * sizeof(char16_t));
  std::copy(text.begin(), text.end(), static_cast<char16_t*>(block));
  // Once this succeeds the clipboard owns the block, so the test must not free it.
  ASSERT_TRUE(ce::SetClipboardData(ce::CF_UNICODETEXT, block));
  ce::CloseClipboard();
  r = Tool({"clipboard", dir});
  EXPECT_EQ(r.status, 0) << r;
  EXPECT_EQ(r.out, "ｲﾗｽﾄ入り\r\nQR");
}

}  // namespace
