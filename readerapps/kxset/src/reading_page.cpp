// The continuous reading page: the read mode (one code, several codes one
// after the other, several codes in one read), how many, and the character
// that separates codes read together.
#include "ce/controls.h"
#include "ce/dialog.h"
#include "ce/property_sheet.h"
#include "kxset.h"
#include "page_controls.h"

namespace kxset {

using namespace ce;

namespace {

constexpr int kSingleRadio = 1401;  // read mode 0; 1402 mode 1, 1403 mode 2
constexpr int kMultiStepRadio = 1402;
constexpr int kMultiCodeRadio = 1403;
constexpr int kReadTimesLabel = 1404;
constexpr int kReadTimesUpDown = 1406;
constexpr int kSeparatorLabel = 1407;
constexpr int kSeparatorList = 1408;

// The controls the read mode uses: none for one code, the count for a
// series, the count and the separator for several codes in one read.
void SetDecodeWindowControls(HWND page, int radio) {
  EnableControls(page, kReadTimesLabel, kReadTimesUpDown, radio != kSingleRadio);
  EnableControls(page, kSeparatorLabel, kSeparatorList, radio == kMultiCodeRadio);
}

void InitPage(HWND page) {
  const DecodeModeSettings& r = State().settings.read_settings;
  FillCharacterList(page, kSeparatorList);
  SelectEntry(page, kSeparatorList, r.Separator);
  SetUpDown(page, kReadTimesUpDown, 1, 10, 1, r.ReadTimes);
  if (r.ReadMode <= 2) {
    const int radio = kSingleRadio + r.ReadMode;
    SetChecked(page, radio, 1);
    SetDecodeWindowControls(page, radio);
  }
}

void Apply(HWND page) {
  DecodeModeSettings& r = State().settings.read_settings;
  r.ReadTimes = UpDownPosition(page, kReadTimesUpDown);
  TakeSelection(page, kSeparatorList, &r.Separator);
  for (int radio = kSingleRadio; radio <= kMultiCodeRadio; ++radio)
    if (Checked(page, radio)) {
      r.ReadMode = static_cast<std::uint16_t>(radio - kSingleRadio);
      break;
    }
}

void OnCommand(HWND page, int id, UINT code) {
  if (id >= kSingleRadio && id <= kMultiCodeRadio && code == BN_CLICKED) SetDecodeWindowControls(page, id);
}

}  // namespace

INT_PTR ReadingPageProc(HWND page, UINT msg, WPARAM wp, LPARAM lp) {
  static const OptionPage handlers{InitPage, Apply, OnCommand};
  return RunOptionPage(handlers, page, msg, wp, lp);
}

}  // namespace kxset
