// The screens of the settings tools and the installers: Contrast's four
// pages, WlanPower's dialog, Hotwatcher's icon, and AutoSetup's messages
// for a service pack refused and one installed.
#include <filesystem>

#include "ce/file.h"
#include "ce/process.h"
#include "ce/terminal.h"
#include "ce/testing/tree_contents.h"
#include "ce/testing/wait_until.h"
#include "ce/text.h"
#include "screen_tour.h"

namespace screens {
namespace {

using namespace std::chrono_literals;
using ce::test::WaitUntil;

class ToolScreens : public ScreenTour {};

TEST_F(ToolScreens, ContrastEveryPage) {
  program = "Contrast";
  auto contrast = term.Run("Contrast");
  constexpr const char* kWindow = "ContrastSoundMuteProperties";
  constexpr int kTabs = 108;
  ASSERT_TRUE(WaitUntil([&] { return term.Control(kWindow, kTabs).has_value(); }, "Contrast's pages show"));
  const auto tabs = term.Control(kWindow, kTabs);
  ASSERT_EQ(tabs->items.size(), 4u);
  int n = 0;
  for (const auto& tab : tabs->items) {
    const std::string page = ce::Utf16ToUtf8(tab);
    term.Must("select", {kWindow, std::to_string(kTabs), page});
    ASSERT_TRUE(WaitUntil([&] { return term.Control(kWindow, kTabs)->state == u"selected: " + tab; },
                          "the page " + page + " in front"));
    Shot("page-" + std::to_string(++n));
  }
  EndWith(*contrast, kWindow, "close");
}

TEST_F(ToolScreens, WlanPowerDialog) {
  program = "WlanPower";
  auto wlan = term.Run("WlanPower");
  ASSERT_TRUE(term.Shows("Set WLAN Power"));
  ASSERT_TRUE(WaitUntil([&] { return term.Control("Set WLAN Power", 1).has_value(); }, "the dialog's OK shows"));
  Shot("dialog");
  EndWith(*wlan, "Set WLAN Power", "2");
}

TEST_F(ToolScreens, HotwatcherIcon) {
  program = "Hotwatcher";
  auto hotwatcher = term.Run("Hotwatcher");
  ASSERT_TRUE(term.ShowsIcon("Hotwatcher"));
  Shot("icon");
}

// AutoSetup in the folder of its CABs, with the service pack the build made.
class InstallerScreens : public ScreenTour {
 protected:
  InstallerScreens() {
    program = "AutoSetup";
    ce::Terminal::SetCurrent(term.Root());
    ce::CreateDirectory(u"\\FlashDisk\\CE");
    ce::CreateDirectory(u"\\FlashDisk\\CE\\ARM");
    EXPECT_TRUE(ce::test::WriteTreeFile(u"\\FlashDisk\\CE\\ARM\\AutoSetup.exe", ce::ProgramImageContent("AutoSetup")));
    const auto folder = term.Files() / "FlashDisk" / "CE" / "ARM";
    std::filesystem::copy_file(ce::ProgramDir().parent_path() / "packages" / "ServicePackRK410.CAB",
                               folder / "ServicePackRK410.CAB", std::filesystem::copy_options::overwrite_existing);
  }
  // AutoSetup run; each message box it shows is saved and answered OK.
  void RunAutoSetup(const std::string& what, int boxes) {
    auto setup = term.Run("\\FlashDisk\\CE\\ARM\\AutoSetup.exe");
    for (int i = 1; i <= boxes; ++i) {
      ASSERT_TRUE(term.ShowsMessageBox(60s)) << what << " box " << i;
      ce::HWND box = nullptr;
      for (const auto& w : term.Windows())
        if (w.visible && w.message_box) box = w.hwnd;
      Shot(what + "-" + std::to_string(i));
      // The installed service pack resets the terminal five seconds after its
      // box shows, which may take the box away first.
      term.Tool("answer", {"OK"});
      ASSERT_TRUE(WaitUntil(
          [&] {
            for (const auto& w : term.Windows())
              if (w.hwnd == box) return false;
            return true;
          },
          "the box goes", 30s));
    }
    EXPECT_FALSE(setup->Wait(60s).timed_out) << what;
  }
};

TEST_F(InstallerScreens, RefusedAndInstalled) {
  term.SetConf("platform_type", "OTHERBOARD");
  RunAutoSetup("refused", 2);
  term.SetConf("platform_type", "KORMAST");
  RunAutoSetup("installed", 1);
}

}  // namespace
}  // namespace screens
