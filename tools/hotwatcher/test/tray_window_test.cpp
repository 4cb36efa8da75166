// The tray window in this process, over icons that lack the one of key mode
// 5 (131): an icon that cannot be loaded, and modes outside the table.
#include <gtest/gtest.h>

#include <string>

#include "ce/gdi.h"
#include "ce/message.h"
#include "ce/operate.h"
#include "ce/resource.h"
#include "ce/testing/temp_terminal.h"
#include "ce/window.h"
#include "hotwatcher.h"
#include "key_mode_notify.h"

namespace hotwatcher {
// The program's own definition sits beside its main, so the test supplies this one. It must be set
// before a window is created, because WM_CREATE calls through it without a null check.
std::int32_t (*GetKeyMode)() = nullptr;
}  // namespace hotwatcher

namespace {

using namespace ce;

// 135 is the icon at the start, 133 serves mode 3 and 134 mode 0. With 131 left out, mode 5 passes
// the range check and then fails at loading.
const Resources kIconsButHiraganaA{
    .icons = {{133, IconResource{.label = u"A"}},
              {134, IconResource{.label = u"L"}},
              {135, IconResource{.label = u"1"}}},
};
const ResourceRegistration kRegistered(kIconsButHiraganaA);

std::int32_t ModeFive() { return 5; }

// Whether an icon still exists: it can be drawn.
bool IconAlive(HICON icon) {
  // Only DrawIcon's result matters; the memory DC merely gives it something to draw on.
  HDC dc = CreateCompatibleDC(nullptr);
  const bool drawn = DrawIcon(dc, 0, 0, icon) != 0;
  DeleteDC(dc);
  return drawn;
}

class TrayWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set ahead of CreateWindow, whose WM_CREATE reads the mode and posts it as the first notice.
    hotwatcher::GetKeyMode = ModeFive;
    WNDCLASS wc{};
    wc.lpfnWndProc = hotwatcher::WatcherWndProc;
    wc.hInstance = ProgramInstance();
    wc.lpszClassName = kKeyModeWindowClass;
    RegisterClass(&wc);
    // The window title becomes the entry's tip, which TrayIcon() returns in front of the icon id.
    window_ = CreateWindow(kKeyModeWindowClass, u"Hotwatcher", WS_CAPTION, 0, 0, CW_USEDEFAULT, CW_USEDEFAULT, nullptr,
                           nullptr, ProgramInstance(), nullptr);
    ASSERT_NE(window_, nullptr);
    // The start's notice: mode 5, whose icon does not load.
    MSG msg{};
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  }
  void TearDown() override {
    // The first test destroys the window itself; otherwise this does, and WM_DESTROY also clears
    // the process-wide tray record for the next test.
    if (IsWindow(window_)) DestroyWindow(window_);
  }
  static std::u16string TrayIcon() {
    const auto icons = operate::DescribeTray();
    // Any count but one comes back as text, such as "<0 icons>" after removal, so a failed
    // comparison shows the count.
    if (icons.size() != 1) return u"<" + std::u16string(1, static_cast<char16_t>(u'0' + icons.size())) + u" icons>";
    return icons[0].tip + u" " + icons[0].icon;
  }

  test::TempTerminal term_;
  HWND window_ = nullptr;
};

TEST_F(TrayWindowTest, AnIconThatCannotLoadLeavesTheEntryAndTheIconItShows) {
  EXPECT_EQ(TrayIcon(), u"Hotwatcher 135");
  const HICON start = hotwatcher::ShownIcon();
  EXPECT_TRUE(IconAlive(start));

  // The new icon first, then the old one goes.
  SendMessage(window_, WM_KEYMODE_NOTIFY, 3, 0);
  EXPECT_EQ(TrayIcon(), u"Hotwatcher 133");
  EXPECT_FALSE(IconAlive(start));
  const HICON shown = hotwatcher::ShownIcon();
  EXPECT_TRUE(IconAlive(shown));

  SendMessage(window_, WM_KEYMODE_NOTIFY, 5, 0);
  EXPECT_EQ(TrayIcon(), u"Hotwatcher 133");
  EXPECT_EQ(hotwatcher::ShownIcon(), shown);
  EXPECT_TRUE(IconAlive(shown));

  DestroyWindow(window_);
  EXPECT_EQ(TrayIcon(), u"<0 icons>");
  EXPECT_FALSE(IconAlive(shown));
  EXPECT_EQ(hotwatcher::ShownIcon(), nullptr);
}

TEST_F(TrayWindowTest, AModeOutsideTheTableChangesNothing) {
  // Mode 0 first moves the entry from 135 to 134, so a fall back to the start icon would be
  // noticed too.
  SendMessage(window_, WM_KEYMODE_NOTIFY, 0, 0);
  const HICON shown = hotwatcher::ShownIcon();
  for (WPARAM mode : {WPARAM{9}, WPARAM{0x464}, WPARAM{0xFFFFFFFF}, ~WPARAM{0}}) {
    SendMessage(window_, WM_KEYMODE_NOTIFY, mode, 0);
    EXPECT_EQ(TrayIcon(), u"Hotwatcher 134") << mode;
    EXPECT_EQ(hotwatcher::ShownIcon(), shown) << mode;
  }
  EXPECT_TRUE(IconAlive(shown));
}

}  // namespace
