// The step gauges: a scale of marks and a rail with a pointer on one of eight
// or nine steps, 10 pixels apart. A tap left or right of the pointer steps
// once, dragging the pointer follows the finger, the arrow keys step; the
// page sets and reads the step with the member's two messages and hears of
// each change by the operator through its notice. One instance per class:
//
//   GAUGECLASS   contrast step           0..8
//   GAUGE2CLASS  battery backlight level 0..8, at most the sensor level's limit
//   GAUGE3CLASS  automatic dim level     0..7, below the battery gauge's step
//   GAUGE4CLASS  external-power level    0..8, at most the sensor level's limit
//
// The finger keeps to the sensor level's limit and the dim level to below
// the battery level; a tap that lowers the battery level below the dim level
// pulls the dim level down with it, and a tap or drag on a backlight gauge
// makes its page forget the level it remembered. The arrow keys step over
// the whole scale (0..8, the dim level 0..7) and do none of that: a key can
// send a blocked level to the driver, whose page then shows the capped level
// again at its next look. A gauge whose step is unknown takes neither.
#include "gauges.h"

#include "backlight_view.h"
#include "ce/keyboard.h"
#include "ce/message.h"
#include "contrast_ids.h"
#include "display_settings.h"
#include "page_support.h"
#include "resource_bitmap.h"

namespace contrast {

namespace {

using namespace ce;

constexpr int kStepWidth = 10;
constexpr int kPointerLeft = 9;   // pointer of step s at x = 9 + 10 s
constexpr int kPointerTop = 9;
constexpr int kPointerWidth = 13;
constexpr int kTrackLeft = 9;     // taps beside the pointer count from here
constexpr int kTrackRight = 102;  // to here
constexpr int kTrackBottom = 33;
constexpr RECT kChangedArea{4, 8, 107, 35};

struct Member {
  const char16_t* class_name;
  int control_id;
  const char16_t* marks;
  const char16_t* rail;
  UINT sensor_timer;  // 0 for none
};

constexpr Member kMembers[4] = {
    {kContrastGaugeClass, kContrastGaugeId, u"MARK", u"RAIL", 0},
    {kBatteryGaugeClass, kBatteryGaugeId, u"MARK", u"RAIL", kBatteryGaugeTimer},
    {kDimGaugeClass, kDimGaugeId, u"MARK02", u"RAIL02", 0},
    {kExternalGaugeClass, kExternalGaugeId, u"MARK", u"RAIL", kExternalGaugeTimer},
};

struct GaugeState {
  int step = kUnknownLevel;
  bool focus = false;
  bool dragging = false;
  DWORD drawn_sensor_level = 0;
};

GaugeState g_gauges[4];
HWND g_dim_gauge = nullptr;

LevelView* ViewOf(int k) {
  if (k == kBatteryGauge) return &BatteryView();
  if (k == kExternalGauge) return &ExternalView();
  return nullptr;
}

// The highest step the finger can reach on a member.
int Highest(int k) {
  if (LevelView* view = ViewOf(k)) return LevelLimit(view->sensor_level);
  return kMaxStep;
}

// Whether the member may take `step` (the dim level stays below the battery
// gauge's step).
bool Allowed(int k, int step) {
  if (step < 0 || step > Highest(k)) return false;
  return k != kDimGauge || step < g_gauges[kBatteryGauge].step;
}

enum class Hit { kNothing, kDown, kUp, kPointer };

Hit HitTest(int step, int x, int y) {
  if (step < 0 || y < kPointerTop || y > kTrackBottom) return Hit::kNothing;
  const int left = kPointerLeft + kStepWidth * step;
  if (x >= left && x < left + kPointerWidth) return Hit::kPointer;
  if (x < kTrackLeft || x > kTrackRight) return Hit::kNothing;
  return x < left ? Hit::kDown : Hit::kUp;
}

int PositionStep(int k, int x) {
  const int step = (x - 3) / kStepWidth;
  if (step < 0) return 0;
  return step > Highest(k) ? Highest(k) : step;
}

void Repaint(HWND h) { InvalidateRect(h, &kChangedArea, 1); }

// The operator moved member k to `step`: stored, applied, shown, told.
void Change(int k, HWND h, int step) {
  g_gauges[k].step = step;
  if (k == kBatteryGauge) SetBatteryLevel(step);
  if (k == kDimGauge) SetDimLevel(step);
  if (k == kExternalGauge) SetExternalLevel(step);
  Repaint(h);
  PostMessage(GetParent(h), GaugeNotice(k), static_cast<WPARAM>(kMembers[k].control_id), 0);
}

// The dim level stays below the battery level the operator chose.
void DimClamp() {
  const int battery = g_gauges[kBatteryGauge].step;
  GaugeState& dim = g_gauges[kDimGauge];
  if (!g_dim_gauge || dim.step < battery) return;
  dim.step = battery > 0 ? battery - 1 : 0;
  SetDimLevel(dim.step);
  Repaint(g_dim_gauge);
  PostMessage(GetParent(g_dim_gauge), GaugeNotice(kDimGauge), kDimGaugeId, 0);
}

// A change by tap or drag: a backlight page forgets its remembered level.
void ChangeByFinger(int k, HWND h, int step) {
  if (LevelView* view = ViewOf(k)) view->remembered = kNoLevel;
  Change(k, h, step);
}

void TapDown(int k, HWND h) {
  const int step = g_gauges[k].step;
  if (step <= 0) return;
  ChangeByFinger(k, h, step - 1);
  if (k == kBatteryGauge) DimClamp();
}

void TapUp(int k, HWND h) {
  const int step = g_gauges[k].step;
  if (step >= 0 && Allowed(k, step + 1)) ChangeByFinger(k, h, step + 1);
}

// A position while dragging.
void Follow(int k, HWND h, int x) {
  const int step = PositionStep(k, x);
  if (step != g_gauges[k].step && Allowed(k, step)) ChangeByFinger(k, h, step);
}

void ButtonDown(int k, HWND h, int x, int y) {
  SetFocus(h);
  switch (HitTest(g_gauges[k].step, x, y)) {
    case Hit::kDown: TapDown(k, h); break;
    case Hit::kUp: TapUp(k, h); break;
    case Hit::kPointer:
      g_gauges[k].dragging = true;
      SetCapture(h);
      Follow(k, h, x);
      break;
    case Hit::kNothing: break;
  }
}

void ButtonUp(int k, HWND h, int x) {
  if (!g_gauges[k].dragging) return;
  Follow(k, h, x);
  if (k == kBatteryGauge) DimClamp();
  g_gauges[k].dragging = false;
  ReleaseCapture();
}

// An arrow key: one step within the whole scale, past the sensor level's
// limit and the battery level alike.
void Key(int k, HWND h, WPARAM key) {
  const int step = g_gauges[k].step;
  if (step < 0) return;
  const int top = k == kDimGauge ? kMaxStep - 1 : kMaxStep;
  if ((key == VK_LEFT || key == VK_DOWN) && step > 0) Change(k, h, step - 1);
  if ((key == VK_UP || key == VK_RIGHT) && step < top) Change(k, h, step + 1);
}

// The sensor level as the driver reports it now; a new one is drawn and
// makes both backlight pages show their levels again.
void SensorCheck(int k, HWND h) {
  const DWORD level = ReadSensorLevel();
  ViewOf(k)->sensor_level = level;
  if (level == g_gauges[k].drawn_sensor_level) return;
  InvalidateRect(h, nullptr, 1);
  g_gauges[k].drawn_sensor_level = level;
  BatteryView().refresh = true;
  ExternalView().refresh = true;
}

void Paint(int k, HWND h) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  GaugeState& g = g_gauges[k];
  if (g.focus) {
    RECT client;
    GetClientRect(h, &client);
    DrawFocusRect(dc, &client);
  }
  if (k == kContrastGauge) g.step = GetContrastStep();
  DrawResourceBitmap(dc, kMembers[k].marks, 15, 4);
  DrawResourceBitmap(dc, kMembers[k].rail, 9, 20);
  if (g.step >= 0) DrawResourceBitmap(dc, u"POINTER", kPointerLeft + kStepWidth * g.step, kPointerTop);
  if (LevelView* view = ViewOf(k)) {
    if (view->sensor_level == 1) DrawResourceBitmap(dc, u"TEMPOVER01", 91, kPointerTop);
    if (view->sensor_level == 2) DrawResourceBitmap(dc, u"TEMPOVER02", 71, kPointerTop);
  }
  EndPaint(h, &ps);
}

LRESULT GaugeProc(int k, HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  GaugeState& g = g_gauges[k];
  const Member& m = kMembers[k];
  if (msg == GaugeSetMessage(k)) {
    g.step = static_cast<int>(static_cast<std::intptr_t>(wp));
    Repaint(h);
    if (k == kDimGauge) SetDimLevel(g.step);
    return 0;
  }
  if (msg == GaugeGetMessage(k)) return g.step;
  switch (msg) {
    case WM_CREATE:
      g.step = kUnknownLevel;
      g.focus = false;
      g.dragging = false;
      if (m.sensor_timer) {
        SensorCheck(k, h);
        SetTimer(h, m.sensor_timer, kTimerPeriodMs, nullptr);
      }
      if (k == kDimGauge) g_dim_gauge = h;
      return 0;
    case WM_DESTROY:
      if (m.sensor_timer) KillTimer(h, m.sensor_timer);
      if (k == kDimGauge) g_dim_gauge = nullptr;
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      g.focus = msg == WM_SETFOCUS;
      InvalidateRect(h, nullptr, 1);
      return 0;
    case WM_PAINT:
      Paint(k, h);
      return 0;
    case WM_LBUTTONDOWN:
      ButtonDown(k, h, GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
      CommitSettings();
      return 0;
    case WM_MOUSEMOVE:
      if (g.dragging) Follow(k, h, GET_X_LPARAM(lp));
      CommitSettings();
      return 0;
    case WM_LBUTTONUP:
      ButtonUp(k, h, GET_X_LPARAM(lp));
      CommitSettings();
      return 0;
    case WM_KEYDOWN:
      Key(k, h, wp);
      CommitSettings();
      return 0;
    case WM_TIMER:
      if (m.sensor_timer && wp == m.sensor_timer) SensorCheck(k, h);
      return 0;
    default:
      return DefWindowProc(h, msg, wp, lp);
  }
}

constexpr WNDPROC kProcs[4] = {MemberProcedure<GaugeProc, 0>, MemberProcedure<GaugeProc, 1>,
                               MemberProcedure<GaugeProc, 2>, MemberProcedure<GaugeProc, 3>};

}  // namespace

void RegisterGaugeClasses(HINSTANCE instance) {
  for (int k = 0; k < 4; ++k) RegisterProgramClass(instance, kMembers[k].class_name, kProcs[k], 0);
}

}  // namespace contrast
