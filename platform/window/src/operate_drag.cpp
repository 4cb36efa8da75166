// The operator's drag: a finger put down on a control, moved along a path and
// lifted, as mouse input through the control's thread (the move and the
// lift reach whichever window has captured the mouse by then, in its own
// coordinates).
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "ce/clock.h"
#include "ce/message.h"
#include "ce/operate.h"
#include "operate_internal.h"
#include "remote.h"
#include "window_system.h"

namespace ce::win {

operate::Result RemoteDrag(HWND window, int control_id, const std::vector<POINT>& path);

namespace {

// A pointer move is reported at least every this many pixels.
constexpr int kMoveStep = 4;

MSG Mouse(HWND control, UINT message, WPARAM keys, POINT p) {
  return MSG{control, message, keys, MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)), GetTickCount(), {}};
}

}  // namespace

operate::Result DragLocal(HWND window, int control_id, const std::vector<POINT>& path, bool wait) {
  if (path.empty()) return {false, "a drag needs at least one point"};
  auto w = Find(window);
  if (!w) return {false, "no such window"};
  {
    Guard g(Lock());
    if (!VisibleChain(*w)) return {false, "the window is not visible"};
    if (!EnabledChain(*w)) return {false, "the window is disabled (a dialog or message box is open over it)"};
  }
  HWND control = FindControlLocal(window, control_id);
  auto c = control ? Find(control) : nullptr;
  if (!c) return {false, "no control " + std::to_string(control_id)};
  std::shared_ptr<ThreadQueue> q;
  {
    Guard g(Lock());
    if (!VisibleChain(*c)) return {false, "control " + std::to_string(control_id) + " is hidden"};
    if (!EnabledChain(*c)) return {false, "control " + std::to_string(control_id) + " is disabled"};
    q = c->queue;
  }
  HWND top = TopLevelOf(window);
  if (SharedForeground() != top) LocalForeground(top);
  PostTo(q, Mouse(control, WM_LBUTTONDOWN, MK_LBUTTON, path.front()), true);
  for (std::size_t i = 1; i < path.size(); ++i) {
    const POINT a = path[i - 1], b = path[i];
    const int steps = std::max(1, std::max(std::abs(b.x - a.x), std::abs(b.y - a.y)) / kMoveStep);
    for (int s = 1; s <= steps; ++s) {
      const POINT p{a.x + (b.x - a.x) * s / steps, a.y + (b.y - a.y) * s / steps};
      PostTo(q, Mouse(control, WM_MOUSEMOVE, MK_LBUTTON, p), true);
    }
  }
  PostTo(q, Mouse(control, WM_LBUTTONUP, 0, path.back()), true);
  if (q == ThisQueue()) wait = false;
  for (int i = 0; wait && i < 500 && InputPending(control); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(4));
  return {};
}

}  // namespace ce::win

namespace ce::operate {

Result Drag(HWND window, int control_id, const std::vector<POINT>& path) {
  window = win::StripHandleFlags(window);
  if (!window) return {false, "no such window"};
  if (win::IsLocalHandle(window)) return win::DragLocal(window, control_id, path, true);
  if (!win::SharedWindow(window, nullptr)) return {false, "no such window"};
  return win::RemoteDrag(window, control_id, path);
}

}  // namespace ce::operate
