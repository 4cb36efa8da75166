// The progress bar: a range, a position and a step.
#include <algorithm>
#include <string>

#include "ce/common_controls.h"
#include "ce/message.h"
#include "control_support.h"
#include "window_system.h"

namespace ce::win {

namespace {

// A new bar runs from 0 to 100 in steps of 10. Update keeps `pos` within the range.
struct ProgressState {
  int low = 0;
  int high = 100;
  int pos = 0;
  int step = 10;
};

std::u16string Number(int v) {
  std::string s = std::to_string(v);
  return std::u16string(s.begin(), s.end());
}

// Called after each change of the range or position: it clamps the position, refreshes the visible
// text and asks for a repaint. The bounds are sorted first because the range may be set with low
// above high, which std::clamp does not allow.
void Update(HWND h, ProgressState* s) {
  s->pos = std::clamp(s->pos, std::min(s->low, s->high), std::max(s->low, s->high));
  SetVisibleState(h, Number(s->pos) + u" of " + Number(s->low) + u".." + Number(s->high));
  InvalidateRect(h, nullptr, 1);
}

void Paint(HWND h, ProgressState* s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  RECT r;
  GetClientRect(h, &r);
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  RECT edge = r;
  DrawEdge(dc, &edge, BDR_SUNKENOUTER, BF_RECT);
  InflateRect(&r, -2, -2);
  long range = static_cast<long>(s->high) - s->low;
  // An empty or reversed range draws no bar, which also avoids a division by zero.
  if (range > 0) {
    bool vertical = (GetWindowLong(h, GWL_STYLE) & PBS_VERTICAL) != 0;
    // A horizontal bar grows from the left and a vertical one from the bottom. In a range of 0 to
    // 200, position 50 fills 25 of 100 pixels.
    long done = static_cast<long>(s->pos) - s->low;
    RECT bar = r;
    if (vertical)
      bar.top = r.bottom - static_cast<LONG>((r.bottom - r.top) * done / range);
    else
      bar.right = r.left + static_cast<LONG>((r.right - r.left) * done / range);
    FillRect(dc, &bar, GetSysColorBrush(COLOR_HIGHLIGHT));
  }
  EndPaint(h, &ps);
}

LRESULT ProgressProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto* s = ControlState<ProgressState>(h);
  switch (msg) {
    case WM_NCCREATE:
      // The state lives from here until WM_NCDESTROY; the control's own messages rely on it being
      // there.
      s = MakeControlState<ProgressState>(h);
      Update(h, s);
      return DefWindowProc(h, msg, wp, lp);
    case WM_NCDESTROY:
      DropControlState<ProgressState>(h);
      return 0;
    case WM_PAINT:
      Paint(h, s);
      return 0;
    case PBM_SETRANGE: {
      // The old range is packed into the result, low bound in the low word, before it is
      // overwritten.
      LRESULT old = static_cast<LRESULT>(MAKELONG(static_cast<WORD>(s->low), static_cast<WORD>(s->high)));
      s->low = LOWORD(static_cast<std::uintptr_t>(lp));
      s->high = HIWORD(static_cast<std::uintptr_t>(lp));
      Update(h, s);
      return old;
    }
    case PBM_SETRANGE32: {
      LRESULT old = static_cast<LRESULT>(MAKELONG(static_cast<WORD>(s->low), static_cast<WORD>(s->high)));
      // The bounds come here as full 32-bit values, so they may be negative or above 65535, but
      // the returned old range still has only 16 bits for each.
      s->low = static_cast<int>(wp);
      s->high = static_cast<int>(lp);
      Update(h, s);
      return old;
    }
    case PBM_GETRANGE:
      return wp ? s->low : s->high;
    case PBM_SETPOS: {
      int old = s->pos;
      s->pos = static_cast<int>(wp);
      Update(h, s);
      return old;
    }
    case PBM_DELTAPOS: {
      int old = s->pos;
      // A negative amount moves the bar back; Update stops it at the end of the range.
      s->pos += static_cast<int>(wp);
      Update(h, s);
      return old;
    }
    case PBM_SETSTEP: {
      int old = s->step;
      // No repaint is needed, as the step is not shown and only PBM_STEPIT uses it.
      s->step = static_cast<int>(wp);
      return old;
    }
    case PBM_STEPIT: {
      int old = s->pos;
      // With a range of 0 to 100 and a step of 10, position 95 goes to 105 and wraps to 5, while
      // 90 goes to 100 and stays there.
      s->pos += s->step;
      // Stepping past the end starts again from the beginning.
      if (s->pos > s->high) s->pos = s->low + (s->pos - s->high);
      Update(h, s);
      return old;
    }
    case PBM_GETPOS:
      return s->pos;
    default:
      return DefWindowProc(h, msg, wp, lp);
  }
}

}  // namespace

void RegisterProgressClass() { RegisterControlClass(PROGRESS_CLASS, ProgressProc); }

}  // namespace ce::win
