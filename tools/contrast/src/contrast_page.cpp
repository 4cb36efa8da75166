// The contrast page (tab 0): the contrast as a nine-step gauge between two
// arrow buttons, a picture, a help text and the platform's build number. A
// change goes to the display driver at once; since the keypad changes the
// contrast too, the page follows the driver every 100 ms.
#include <string>

#include "ce/controls.h"
#include "ce/gdi.h"
#include "ce/message.h"
#include "ce/registry.h"
#include "contrast_ids.h"
#include "display_settings.h"
#include "page_support.h"
#include "pages.h"

namespace contrast {

namespace {

using namespace ce;

// The platform's build number, or an empty text when it cannot be read.
std::u16string BuildNumber() {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Platform", KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return u"";
  DWORD type = 0, build = 0, size = sizeof build;
  const LONG rc = RegQueryValueEx(key, u"Build", &type, &build, &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || type != REG_DWORD || size != sizeof build) return u"";
  const std::string text = std::to_string(static_cast<int>(build));
  return std::u16string(text.begin(), text.end());
}

// The part of the page's client area that shows: the page runs a few pixels
// past the tab control's client area and the tab control past the main
// window's, so a control laid along the client's bottom or right edge would
// be cut there.
RECT SeenClientRect(HWND page) {
  RECT seen;
  GetClientRect(page, &seen);
  for (HWND parent = GetParent(page); parent; parent = GetParent(parent)) {
    RECT client;
    GetClientRect(parent, &client);
    MapWindowPoints(parent, page, reinterpret_cast<POINT*>(&client), 2);
    IntersectRect(&seen, &seen, &client);
    if (!(static_cast<DWORD>(GetWindowLong(parent, GWL_STYLE)) & WS_CHILD)) break;
  }
  return seen;
}

void CreateControls(HWND page) {
  Child(page, WC_STATIC, u"CONTRAST01", kCentredBitmap, 9, 16, 216, 40, kPictureId);
  LeftArrow(page, 21, 78, 31, 26, kContrastLeftId);
  RightArrow(page, 181, 78, 31, 26, kContrastRightId);
  Child(page, WC_STATIC, Text(kStrongString), kCentredText, 5, 57, 62, 16, kStrongLabelId);
  Child(page, WC_STATIC, Text(kFaintString), kCentredText, 165, 57, 62, 16, kFaintLabelId);
  Child(page, WC_STATIC, Text(kContrastHelpString), kLeftText, 8, 122, 218, 98, kContrastHelpId);
  // Along the bottom of what shows of the page, so that the number is whole.
  const RECT seen = SeenClientRect(page);
  Child(page, WC_STATIC, BuildNumber(), kRightText, seen.left, seen.bottom - 16, seen.right - seen.left, 16,
        kBuildNumberId);
  Child(page, kContrastGaugeClass, u"", 0, 61, 73, 110, 38, kContrastGaugeId);
}

void Arrow(HWND page, int id) {
  const int step = GetContrastStep();
  if (step == kUnknownLevel) return;
  const int next = id == kContrastLeftId ? step - 1 : step + 1;
  if (next < 0 || next > kMaxStep) return;
  SetContrastStep(next);
  SetGaugeStep(page, kContrastGaugeId, kContrastGauge, next);
}

LRESULT ContrastPageProc(HWND page, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == GaugeNotice(kContrastGauge) && wp == kContrastGaugeId) {
    SetContrastStep(GaugeStep(page, kContrastGaugeId, kContrastGauge));
    return 0;
  }
  switch (msg) {
    case WM_CREATE:
      CreateControls(page);
      SetGaugeStep(page, kContrastGaugeId, kContrastGauge, GetContrastStep());
      SetFocus(GetDlgItem(page, kContrastGaugeId));
      SetTimer(page, kContrastPageTimer, kTimerPeriodMs, nullptr);
      return 0;
    case WM_DESTROY:
      KillTimer(page, kContrastPageTimer);
      return 0;
    case WM_DRAWITEM:
      DrawArrowButton(reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
      return 1;
    case WM_KEYDOWN:
      PageKey(page, wp,
              {{kContrastLeftId, kContrastGaugeId},
               {kContrastGaugeId, kContrastRightId},
               {kContrastRightId, kTabStop},
               {kTabStop, kContrastLeftId}},
              {{kContrastRightId, kContrastGaugeId},
               {kContrastGaugeId, kContrastLeftId},
               {kContrastLeftId, kTabStop},
               {kTabStop, kContrastRightId}});
      return 0;
    case WM_COMMAND:
      if (LOWORD(wp) == kContrastLeftId || LOWORD(wp) == kContrastRightId) Arrow(page, LOWORD(wp));
      return 0;
    case WM_TIMER:
      if (wp == kContrastPageTimer) {
        const int step = GetContrastStep();
        if (step != GaugeStep(page, kContrastGaugeId, kContrastGauge))
          SetGaugeStep(page, kContrastGaugeId, kContrastGauge, step);
      }
      return 0;
    case WM_CTLCOLORSTATIC:
      if (GetDlgCtrlID(reinterpret_cast<HWND>(lp)) == kBuildNumberId) {
        HDC dc = reinterpret_cast<HDC>(wp);
        SetTextColor(dc, RGB(255, 255, 255));
        SetBkColor(dc, GetSysColor(COLOR_STATIC));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_STATIC));
      }
      return DefWindowProc(page, msg, wp, lp);
    default:
      return DefWindowProc(page, msg, wp, lp);
  }
}

}  // namespace

WNDPROC ContrastPageProcedure() { return ContrastPageProc; }

}  // namespace contrast
