// The details page: one symbology at a time, chosen in a list, with its
// enable, its length limits and its options (labels set from the
// symbology's row).
#include <algorithm>

#include "ce/controls.h"
#include "ce/dialog.h"
#include "ce/property_sheet.h"
#include "ce/resource.h"
#include "kxset.h"
#include "page_controls.h"

namespace kxset {

using namespace ce;

namespace {

constexpr int kEnableBox = 1200;
// Option i uses box 1201 + i, which leaves room for seven options; an eighth would land on the
// symbology list, 1208.
constexpr int kFirstOptionBox = 1201;
constexpr int kLastOptionBox = 1207;
constexpr int kSymbologyList = 1208;
constexpr int kLengthLabel = 1250;
constexpr int kMinUpDown = 1252;
constexpr int kMaxUpDown = 1254;
constexpr int kLastLengthControl = 1254;

// Identifiers with no control are passed over, so a range may have gaps. A range whose first is
// above its last does nothing, as when all seven option boxes are in use (1208 to 1207).
void ShowControls(HWND page, int first, int last, bool show) {
  for (int id = first; id <= last; ++id)
    if (HWND control = GetDlgItem(page, id)) ShowWindow(control, show ? SW_SHOW : SW_HIDE);
}

void ShowSymbologyDetails(HWND page, int id) {
  const SymbologyRow& row = SymbologyOptionRow(id);
  const SymbologySettings& s = State().settings.symbology[static_cast<std::size_t>(id)];
  const int options = static_cast<int>(row.options.size());
  for (int i = 0; i < options; ++i) {
    const int box = kFirstOptionBox + i;
    SetDlgItemText(page, box, LoadString(ProgramInstance(), row.options[static_cast<std::size_t>(i)]));
    SetChecked(page, box, s.Option[i] != 0);
    ShowControls(page, box, box, true);
  }
  // Boxes left over from a symbology with more options are hidden: with three options, 1201 to
  // 1203 show and 1204 to 1207 go.
  ShowControls(page, kFirstOptionBox + options, kLastOptionBox, false);
  // The limits are set even for a row without lengths, whose controls are hidden below, because
  // ReadSymbologyDetails reads them back for every symbology.
  SetUpDown(page, kMinUpDown, row.lowest, row.highest, 1, s.Min);
  SetUpDown(page, kMaxUpDown, row.lowest, row.highest, 1, s.Max);
  SetChecked(page, kEnableBox, s.Enable);
  ShowControls(page, kLengthLabel, kLastLengthControl, row.lengths);
}

// The counterpart of ShowSymbologyDetails: id must be the symbology the controls now show, or its
// values would go into another's settings. Options past the row's count keep what they hold.
void ReadSymbologyDetails(HWND page, int id) {
  const SymbologyRow& row = SymbologyOptionRow(id);
  SymbologySettings& s = State().settings.symbology[static_cast<std::size_t>(id)];
  for (std::size_t i = 0; i < row.options.size(); ++i)
    s.Option[i] = Checked(page, kFirstOptionBox + static_cast<int>(i));
  s.Enable = Checked(page, kEnableBox);
  // A minimum above the maximum is taken as the maximum.
  s.Max = UpDownPosition(page, kMaxUpDown);
  // Needs the new s.Max, stored just before: a minimum of 20 with a maximum of 10 becomes 10.
  s.Min = std::min(UpDownPosition(page, kMinUpDown), s.Max);
}

// Entry k stands for ids[k], and ShowChosenSymbology turns the position back into an identifier
// that way, so the list must keep the order in which the names are added.
void FillSymbologyList(HWND page) {
  const auto ids = DetailsIds();
  int shown_entry = 0;
  for (std::size_t k = 0; k < ids.size(); ++k) {
    const std::u16string name(SymbologyOptionRow(ids[k]).name);
    SendDlgItemMessage(page, kSymbologyList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    if (ids[k] == State().details_id) shown_entry = static_cast<int>(k);
  }
  // Selecting by message sends no CBN_SELCHANGE, so the details are not read back from controls
  // that have not been filled yet.
  SendDlgItemMessage(page, kSymbologyList, CB_SETCURSEL, static_cast<WPARAM>(shown_entry), 0);
}

void ShowChosenSymbology(HWND page) {
  const LRESULT entry = SendDlgItemMessage(page, kSymbologyList, CB_GETCURSEL, 0, 0);
  const auto ids = DetailsIds();
  // With nothing selected the list answers CB_ERR, which is negative; the page then stays as it
  // is.
  if (entry < 0 || static_cast<std::size_t>(entry) >= ids.size()) return;
  Program& p = State();
  // The old symbology's controls are saved before details_id moves on; after the switch, they
  // would be stored under the new one.
  ReadSymbologyDetails(page, p.details_id);
  p.details_id = ids[static_cast<std::size_t>(entry)];
  ShowSymbologyDetails(page, p.details_id);
}

}  // namespace

INT_PTR DetailsPageProc(HWND page, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG:
      FillSymbologyList(page);
      ShowSymbologyDetails(page, State().details_id);
      return 1;
    case WM_COMMAND:
      if (LOWORD(wp) == kSymbologyList && HIWORD(wp) == CBN_SELCHANGE) ShowChosenSymbology(page);
      return 0;
    case WM_NOTIFY:
      switch (NotifyCode(lp)) {
        case PSN_SETACTIVE:  // the enable pages may have changed the enable
          ShowSymbologyDetails(page, State().details_id);
          return 1;
        case PSN_KILLACTIVE:
          // Leaving stores the boxes, so that an enable page opened next shows the enable chosen
          // here.
          ReadSymbologyDetails(page, State().details_id);
          return 1;
        case PSN_APPLY:  // only the page in front: see enable_pages.cpp
          if (IsWindowVisible(page)) ReadSymbologyDetails(page, State().details_id);
          return 1;
        default:
          return 0;
      }
    default:
      return 0;
  }
}

}  // namespace kxset
