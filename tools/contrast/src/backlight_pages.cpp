// The backlight level pages: on battery (tab 1, with the automatic dim level
// below it) and on external power (tab 2). A level goes to the display driver
// at once; the dim level is a registry value that the commit writes. While
// the driver's sensor level blocks the top levels, the page shows the level
// in effect under that limit and the driver keeps the operator's level; the
// page follows the driver every 100 ms (the keypad changes the levels too).
#include "backlight_view.h"
#include "ce/controls.h"
#include "ce/message.h"
#include "contrast_ids.h"
#include "display_settings.h"
#include "page_support.h"
#include "pages.h"

namespace contrast {

namespace {

using namespace ce;

// What sets the two pages apart.
struct LevelPage {
  int gauge_id;
  int member;
  UINT timer;
  LevelView& (*view)();
  int (*get)();
  void (*set)(int);
};

const LevelPage kBatteryPage{kBatteryGaugeId, kBatteryGauge, kBatteryPageTimer, BatteryView, GetBatteryLevel,
                             SetBatteryLevel};
const LevelPage kExternalPage{kExternalGaugeId, kExternalGauge, kExternalPageTimer, ExternalView,
                              GetExternalLevel, SetExternalLevel};

// The level the arrows start from: what the gauge shows while the sensor
// level caps it, else the driver's.
int CurrentLevel(HWND page, const LevelPage& p) {
  return p.view().sensor_level != 0 ? GaugeStep(page, p.gauge_id, p.member) : p.get();
}

void SetDim(HWND page, int level) { SetGaugeStep(page, kDimGaugeId, kDimGauge, level); }

void LevelDown(HWND page, const LevelPage& p) {
  const int current = CurrentLevel(page, p);
  if (current <= 0) return;
  p.view().remembered = kNoLevel;
  const int level = current - 1;
  p.set(level);
  SetGaugeStep(page, p.gauge_id, p.member, level);
  if (&p == &kBatteryPage && level <= GetDimLevel()) SetDim(page, level > 0 ? level - 1 : 0);
}

void LevelUp(HWND page, const LevelPage& p) {
  const int current = CurrentLevel(page, p);
  if (current < 0 || current >= LevelLimit(p.view().sensor_level)) return;
  p.view().remembered = kNoLevel;
  p.set(current + 1);
  SetGaugeStep(page, p.gauge_id, p.member, current + 1);
}

// Each tick: the driver's level, as the sensor level lets the page show it.
void FollowDriver(HWND page, const LevelPage& p) {
  LevelView& view = p.view();
  int level = p.get();
  const int shown = GaugeStep(page, p.gauge_id, p.member);
  if (level != shown) view.remembered = kNoLevel;
  if (view.sensor_level != 0) {
    if (view.remembered == kNoLevel) view.remembered = level;
    if (view.sensor_level == 1) {
      if (view.remembered >= 6 && view.remembered <= 8) level = view.remembered;
      if (level == 8) level = 7;
    } else if (level >= 6 && level <= 8) {
      level = 5;
    }
  } else if (view.remembered != kNoLevel) {
    level = view.remembered;
    view.remembered = kNoLevel;
  }
  if (!view.refresh && level == shown) return;
  SetGaugeStep(page, p.gauge_id, p.member, level);
  view.refresh = false;
}

void CreateBatteryControls(HWND page) {
  Child(page, WC_STATIC, u"Bright01", kCentredBitmap, 11, 10, 35, 32, kPictureId);
  Child(page, WC_STATIC, Text(kBrightTextString), kLeftText, 60, 8, 180, 34, kBrightTextId);
  Child(page, WC_STATIC, Text(kOnBatteryString), kLeftText, 6, 47, 200, 15, kOnBatteryLabelId);
  Child(page, WC_STATIC, Text(kDimLabelString), kLeftText, 6, 102, 200, 15, kDimLabelId);
  LeftArrow(page, 18, 76, 33, 22, kLevelLeftId);
  RightArrow(page, 181, 76, 33, 22, kLevelRightId);
  LeftArrow(page, 18, 131, 33, 22, kDimLeftId);
  RightArrow(page, 181, 131, 33, 22, kDimRightId);
  Child(page, WC_STATIC, Text(kDarkString), kCentredText, 12, 61, 32, 14, kDarkLabelId);
  Child(page, WC_STATIC, Text(kDarkString), kCentredText, 12, 116, 32, 14, kDarkLabelId);
  Child(page, WC_STATIC, Text(kBrightString), kCentredText, 174, 61, 48, 14, kBrightLabelId);
  Child(page, WC_STATIC, Text(kBrightString), kCentredText, 174, 116, 48, 14, kBrightLabelId);
  Child(page, WC_STATIC, Text(kBrightHelpString), kLeftText, 8, 154, 218, 98, kBrightHelpId);
  Child(page, kDimGaugeClass, u"", 0, 61, 118, 110, 35, kDimGaugeId);
  Child(page, kBatteryGaugeClass, u"", 0, 61, 63, 110, 35, kBatteryGaugeId);
}

void CreateExternalControls(HWND page) {
  Child(page, WC_STATIC, u"Bright01", kCentredBitmap, 11, 20, 35, 32, kPictureId);
  Child(page, WC_STATIC, Text(kBrightTextString), kLeftText, 60, 16, 180, 34, kBrightTextId);
  Child(page, WC_STATIC, Text(kOnExternalString), kLeftText, 6, 64, 200, 16, kOnExternalLabelId);
  LeftArrow(page, 21, 95, 31, 26, kLevelLeftId);
  RightArrow(page, 181, 95, 31, 26, kLevelRightId);
  Child(page, WC_STATIC, Text(kDarkString), kCentredText, 15, 80, 32, 16, kDarkLabelId);
  Child(page, WC_STATIC, Text(kBrightString), kCentredText, 174, 80, 48, 16, kBrightLabelId);
  Child(page, WC_STATIC, Text(kBrightHelpString), kLeftText, 8, 154, 218, 98, kBrightHelpId);
  Child(page, kExternalGaugeClass, u"", 0, 61, 86, 110, 36, kExternalGaugeId);
}

// What both pages do alike; false for a message the page leaves to the
// default procedure.
bool LevelPageMessage(HWND page, const LevelPage& p, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_DESTROY:
      KillTimer(page, p.timer);
      return true;
    case WM_DRAWITEM:
      DrawArrowButton(reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
      return true;
    case WM_KEYDOWN:
      PageKey(page, wp,
              {{kLevelLeftId, p.gauge_id}, {p.gauge_id, kLevelRightId}, {kLevelRightId, kTabStop},
               {kTabStop, kLevelLeftId}},
              {{kLevelRightId, p.gauge_id}, {p.gauge_id, kLevelLeftId}, {kLevelLeftId, kTabStop},
               {kTabStop, kLevelRightId}});
      return true;
    case WM_TIMER:
      if (wp == p.timer) FollowDriver(page, p);
      return true;
    default:
      // The gauges' notices need nothing: they applied the change themselves.
      return msg == GaugeNotice(kBatteryGauge) || msg == GaugeNotice(kDimGauge) || msg == GaugeNotice(kExternalGauge);
  }
}

void Start(HWND page, const LevelPage& p) {
  SetGaugeStep(page, p.gauge_id, p.member, p.get());
  SetFocus(GetDlgItem(page, p.gauge_id));
  SetTimer(page, p.timer, kTimerPeriodMs, nullptr);
  p.view().remembered = kNoLevel;
}

LRESULT BatteryPageProc(HWND page, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE:
      CreateBatteryControls(page);
      SetDim(page, GetDimLevel());
      Start(page, kBatteryPage);
      return 0;
    case WM_COMMAND: {
      const int dim = GetDimLevel();
      switch (LOWORD(wp)) {
        case kLevelLeftId: LevelDown(page, kBatteryPage); break;
        case kLevelRightId: LevelUp(page, kBatteryPage); break;
        case kDimLeftId:
          if (dim > 0) SetDim(page, dim - 1);
          break;
        case kDimRightId:
          if (dim < kMaxStep && dim + 1 < GetBatteryLevel()) SetDim(page, dim + 1);
          break;
        default: return 0;
      }
      CommitSettings();
      return 0;
    }
    default:
      if (LevelPageMessage(page, kBatteryPage, msg, wp, lp)) return 0;
      return DefWindowProc(page, msg, wp, lp);
  }
}

LRESULT ExternalPageProc(HWND page, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE:
      CreateExternalControls(page);
      Start(page, kExternalPage);
      return 0;
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case kLevelLeftId: LevelDown(page, kExternalPage); break;
        case kLevelRightId: LevelUp(page, kExternalPage); break;
        default: return 0;
      }
      CommitSettings();
      return 0;
    default:
      if (LevelPageMessage(page, kExternalPage, msg, wp, lp)) return 0;
      return DefWindowProc(page, msg, wp, lp);
  }
}

}  // namespace

WNDPROC BatteryPageProcedure() { return BatteryPageProc; }
WNDPROC ExternalPageProcedure() { return ExternalPageProc; }

}  // namespace contrast
