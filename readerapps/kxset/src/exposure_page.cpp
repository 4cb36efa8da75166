// The exposure and illumination page: the scan mode and the two LED
// intensities. A preset scan mode brings its own illumination, so the
// illumination can be set only in the user-defined mode.
#include "ce/controls.h"
#include "ce/dialog.h"
#include "ce/property_sheet.h"
#include "kxset.h"
#include "page_controls.h"

namespace kxset {

using namespace ce;

namespace {

constexpr int kIlluminationEdit = 1351;
constexpr int kAimerUpDown = 1355;
constexpr int kIlluminationUpDown = 1356;
constexpr int kScanModeList = 1357;
constexpr int kScanModes = 6;
constexpr int kUserDefined = 5;
constexpr int kIntensityStep = 10;
// The illumination of the preset scan modes 0..4 (the library's rows).
constexpr int kPresetIllumination[] = {100, 50, 50, 100, 100};

void ApplyScanModeRule(HWND page, std::uint32_t scan_mode) {
  const bool preset = scan_mode < kUserDefined;
  if (preset) {
    SetUpDownPosition(page, kIlluminationUpDown, kPresetIllumination[scan_mode]);
    // Hidden and shown again, so that it is drawn anew.
    HWND illumination = GetDlgItem(page, kIlluminationUpDown);
    ShowWindow(illumination, SW_HIDE);
    ShowWindow(illumination, SW_SHOW);
  }
  EnableControls(page, kIlluminationEdit, kIlluminationEdit, !preset);
  EnableControls(page, kIlluminationUpDown, kIlluminationUpDown, !preset);
}

void InitPage(HWND page) {
  const WorkingCopy& w = State().settings;
  SetUpDown(page, kAimerUpDown, 0, 100, kIntensityStep, w.aimer_intensity);
  SetUpDown(page, kIlluminationUpDown, 0, 100, kIntensityStep, w.illumination_intensity);
  FillFromStrings(page, kScanModeList, kStringScanModes, kScanModes);
  SelectEntry(page, kScanModeList, w.scan_mode);
  ApplyScanModeRule(page, w.scan_mode);
}

void OnCommand(HWND page, int id, UINT code) {
  if (id != kScanModeList || code != CBN_SELCHANGE) return;
  std::uint32_t& scan_mode = State().settings.scan_mode;
  TakeSelection(page, kScanModeList, &scan_mode);
  ApplyScanModeRule(page, scan_mode);
}

void Apply(HWND page) {
  WorkingCopy& w = State().settings;
  w.aimer_intensity = UpDownPosition(page, kAimerUpDown);
  w.illumination_intensity = UpDownPosition(page, kIlluminationUpDown);
  TakeSelection(page, kScanModeList, &w.scan_mode);
}

}  // namespace

INT_PTR ExposurePageProc(HWND page, UINT msg, WPARAM wp, LPARAM lp) {
  static const OptionPage handlers{InitPage, Apply, OnCommand};
  return RunOptionPage(handlers, page, msg, wp, lp);
}

}  // namespace kxset
