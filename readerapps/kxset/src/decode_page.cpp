// The decode page: the print weight and the centering window (its enable
// and its four edges, in image pixels).
#include "ce/controls.h"
#include "ce/dialog.h"
#include "ce/property_sheet.h"
#include "kxset.h"
#include "page_controls.h"

namespace kxset {

using namespace ce;

namespace {

constexpr int kPrintWeightUpDown = 1301;
constexpr int kCenteringBox = 1302;
// The range 1303..1314 takes in the four up-downs below, so one call greys or enables all the
// edges. A control numbered inside it follows the centering box too.
constexpr int kFirstWindowControl = 1303;  // the edges' labels, edit boxes and up-downs
constexpr int kTopUpDown = 1305;
constexpr int kBottomUpDown = 1307;
constexpr int kLeftUpDown = 1310;
constexpr int kRightUpDown = 1313;
constexpr int kLastWindowControl = 1314;
constexpr int kEdgeStep = 50;

void EnableWindowControls(HWND page, bool enable) {
  EnableControls(page, kFirstWindowControl, kLastWindowControl, enable);
}

// The ranges split a 640 x 480 image at its middle: Top ends at 239 where Bottom starts at 240,
// and Left at 319 where Right starts at 320. The edges therefore cannot cross, and Apply compares
// none of them.
void InitPage(HWND page) {
  const WorkingCopy& w = State().settings;
  const CenteringWindow& c = w.centering_window;
  SetUpDown(page, kPrintWeightUpDown, 1, 7, 1, w.print_weight);
  SetUpDown(page, kTopUpDown, 0, 239, kEdgeStep, static_cast<int>(c.Top));
  SetUpDown(page, kBottomUpDown, 240, 479, kEdgeStep, static_cast<int>(c.Bottom));
  SetUpDown(page, kLeftUpDown, 0, 319, kEdgeStep, static_cast<int>(c.Left));
  SetUpDown(page, kRightUpDown, 320, 639, kEdgeStep, static_cast<int>(c.Right));
  SetChecked(page, kCenteringBox, w.centering_enable);
  EnableWindowControls(page, w.centering_enable != 0);
}

// Changes the working copy only; WriteAllSettings hands it to the library. The edges are taken
// even with the box clear, so a disabled window keeps its numbers.
void Apply(HWND page) {
  WorkingCopy& w = State().settings;
  w.print_weight = UpDownPosition(page, kPrintWeightUpDown);
  w.centering_enable = Checked(page, kCenteringBox);
  w.centering_window.Top = UpDownPosition(page, kTopUpDown);
  w.centering_window.Bottom = UpDownPosition(page, kBottomUpDown);
  w.centering_window.Left = UpDownPosition(page, kLeftUpDown);
  w.centering_window.Right = UpDownPosition(page, kRightUpDown);
}

// A click only greys or frees the edge controls; the enable itself is stored by Apply.
void OnCommand(HWND page, int id, UINT code) {
  if (id == kCenteringBox && code == BN_CLICKED) EnableWindowControls(page, Checked(page, kCenteringBox) != 0);
}

}  // namespace

INT_PTR DecodePageProc(HWND page, UINT msg, WPARAM wp, LPARAM lp) {
  static const OptionPage handlers{InitPage, Apply, OnCommand};
  return RunOptionPage(handlers, page, msg, wp, lp);
}

}  // namespace kxset
