// The main window: a caption with an OK button over a tab control that holds
// one page at a time. OK keeps every change; closing the window any other way
// puts every setting back as it was at start.
#include "main_window.h"

#include "ce/common_controls.h"
#include "ce/dialog.h"
#include "ce/message.h"
#include "ce/resource.h"
#include "contrast_ids.h"
#include "display_settings.h"
#include "page_support.h"
#include "pages.h"

namespace contrast {

namespace {

using namespace ce;

// Null between the two tab notifications, while the old page is gone and the new one is not yet
// made.
HWND g_page = nullptr;
// Every way of closing ends in the same WM_DESTROY, and this flag is what tells OK from the others
// there.
bool g_ok = false;

// In tab order, which must match the order of kPages in CreatePage, since the tab's index selects
// the page.
constexpr UINT kTabStrings[4] = {kContrastTabString, kBatteryTabString, kExternalTabString, kReduceTabString};

void CreateTabs(HWND main) {
  RECT client;
  GetClientRect(main, &client);
  // Made larger than the client area so that its side borders fall outside: a client 240 wide gets
  // a tab from -1 to 242.
  HWND tab = CreateWindowEx(0, WC_TABCONTROL, u"TabControl", WS_CHILD | WS_VISIBLE, client.left - 1, client.top + 3,
                            client.right - client.left + 3, client.bottom - client.top + 2, main,
                            reinterpret_cast<HMENU>(static_cast<std::intptr_t>(kTabControlId)), ProgramInstance(),
                            nullptr);
  if (!tab) return;
  for (int i = 0; i < 4; ++i) {
    const std::u16string text = Text(kTabStrings[i]);
    TCITEM item{};
    item.mask = TCIF_TEXT;
    item.pszText = text.c_str();
    SendMessage(tab, TCM_INSERTITEM, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
  }
  // Selecting a tab by message sends no TCN_SELCHANGE, so the first page is created by hand.
  SendMessage(tab, TCM_SETCURSEL, 0, 0);
  g_page = CreatePage(tab, 0);
}

LRESULT MainProc(HWND main, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE:
      g_page = nullptr;
      CreateTabs(main);
      return 0;
    case WM_NOTIFY: {
      const auto* nm = reinterpret_cast<const NMHDR*>(lp);
      if (!nm || nm->idFrom != kTabControlId) return 0;
      // The old page goes before the selection moves, so two pages never overlap; returning 0 lets
      // the change proceed.
      if (nm->code == TCN_SELCHANGING) {
        if (g_page) DestroyWindow(g_page);
        g_page = nullptr;
      } else if (nm->code == TCN_SELCHANGE && !g_page) {
        g_page = CreatePage(nm->hwndFrom, static_cast<int>(SendMessage(nm->hwndFrom, TCM_GETCURSEL, 0, 0)));
      }
      return 0;
    }
    case WM_COMMAND:
      if (LOWORD(wp) == IDOK) {
        // Set before WM_CLOSE is sent, because DefWindowProc destroys the window within that call
        // and WM_DESTROY reads the flag.
        g_ok = true;
        SendMessage(main, WM_CLOSE, 0, 0);
      } else if (LOWORD(wp) == IDCANCEL) {
        SendMessage(main, WM_CLOSE, 0, 0);
      }
      return 0;
    case WM_DESTROY:
      if (!g_ok) RevertSettings(StartSnapshot());
      g_page = nullptr;
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProc(main, msg, wp, lp);
  }
}

}  // namespace

bool RegisterMainClass(HINSTANCE instance) {
  return RegisterProgramClass(instance, kMainClass, MainProc, CS_HREDRAW | CS_VREDRAW) != 0;
}

// PageKey can destroy the page without clearing g_page, hence the check that the window still
// exists.
HWND CurrentPage() { return g_page && IsWindow(g_page) ? g_page : nullptr; }

void ClearOk() { g_ok = false; }

HWND CreatePage(HWND tab, int index) {
  static const struct {
    const char16_t* class_name;
    int id;
  } kPages[4] = {{kContrastPageClass, kContrastPageId},
                 {kBatteryPageClass, kBatteryPageId},
                 {kExternalPageClass, kExternalPageId},
                 {kReducePageClass, kReducePageId}};
  // An index outside 0 to 2 selects the last page, including the -1 that the tab control answers
  // when nothing is selected.
  const auto& page = kPages[index >= 0 && index <= 2 ? index : 3];
  RECT r;
  GetClientRect(tab, &r);
  // Shrinks the rectangle to the area below the tabs; the page is then widened by 3 pixels on the
  // left and 2 on the right and bottom.
  SendMessage(tab, TCM_ADJUSTRECT, 0, reinterpret_cast<LPARAM>(&r));
  HWND created = CreateWindowEx(0, page.class_name, u"", WS_CHILD | WS_VISIBLE, r.left - 3, r.top,
                                r.right - r.left + 5, r.bottom - r.top + 2, tab,
                                reinterpret_cast<HMENU>(static_cast<std::intptr_t>(page.id)), ProgramInstance(),
                                nullptr);
  g_page = created;
  return created;
}

// Has to run before the main window is created, as its WM_CREATE already makes the first page.
void RegisterPageClasses(HINSTANCE instance) {
  RegisterProgramClass(instance, kContrastPageClass, ContrastPageProcedure(), 0);
  RegisterProgramClass(instance, kBatteryPageClass, BatteryPageProcedure(), 0);
  RegisterProgramClass(instance, kExternalPageClass, ExternalPageProcedure(), 0);
  RegisterProgramClass(instance, kReducePageClass, ReducePageProcedure(), 0);
}

}  // namespace contrast
