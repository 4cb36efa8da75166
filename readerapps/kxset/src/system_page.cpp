// The system page: KXRead's time limit and suffix, the good-read LED and
// buzzer, and whether the trigger keys switch the terminal on.
#include "ce/dialog.h"
#include "ce/property_sheet.h"
#include "kxset.h"
#include "page_controls.h"

namespace kxset {

using namespace ce;

namespace {

constexpr int kTimeoutUpDown = 1701;
constexpr int kLedBox = 1703;
constexpr int kBuzzerBox = 1704;
constexpr int kTriggerStartUpBox = 1706;
constexpr int kSuffixList = 1709;

void InitPage(HWND page) {
  const WorkingCopy& w = State().settings;
  // The list needs its entries before one can be selected.
  FillCharacterList(page, kSuffixList);
  // The suffix is held in 32 bits but selected by its low 16, so 0x1000D would select entry
  // 0x000D.
  SelectEntry(page, kSuffixList, w.program.add_suffix & 0xFFFF);
  // The time limit is in milliseconds, from 250 to 10000.
  SetUpDown(page, kTimeoutUpDown, 250, 10000, 250, static_cast<int>(w.program.timeout));
  SetChecked(page, kTriggerStartUpBox, w.program.trigger_start_up);
  SetChecked(page, kLedBox, w.led_flag);
  SetChecked(page, kBuzzerBox, w.buzzer_flag);
}

// Mirrors InitPage, control for control, and changes only the working copy; a control added to one
// must be added to the other. The exposure mode has no control here and keeps its value.
void Apply(HWND page) {
  WorkingCopy& w = State().settings;
  w.program.timeout = UpDownPosition(page, kTimeoutUpDown);
  TakeSelection(page, kSuffixList, &w.program.add_suffix);
  w.program.trigger_start_up = Checked(page, kTriggerStartUpBox);
  w.led_flag = static_cast<std::uint16_t>(Checked(page, kLedBox));
  w.buzzer_flag = static_cast<std::uint16_t>(Checked(page, kBuzzerBox));
}

}  // namespace

INT_PTR SystemPageProc(HWND page, UINT msg, WPARAM wp, LPARAM lp) {
  // Static, so the handlers outlive any single message.
  static const OptionPage handlers{InitPage, Apply};
  return RunOptionPage(handlers, page, msg, wp, lp);
}

}  // namespace kxset
