// The 1D, 2D and postal pages: one check box per symbology, check box k for
// entry k of the page's list. They show the working copy each time they
// become the current page and take it back each time they are left, so that
// the details page and they agree. An apply reaches every page made so far;
// only the page in front takes its boxes back then: the others took theirs
// when they were left, and the details page may have changed a symbology
// since.
#include "ce/dialog.h"
#include "ce/property_sheet.h"
#include "kxset.h"
#include "page_controls.h"

namespace kxset {

using namespace ce;

namespace {

constexpr int k1DFirstBox = 1400;
constexpr int k2DFirstBox = 1450;
constexpr int kPostalFirstBox = 1500;

void ShowEnables(HWND page, std::span<const int> ids, int first_box) {
  const WorkingCopy& w = State().settings;
  for (std::size_t k = 0; k < ids.size(); ++k)
    SetChecked(page, first_box + static_cast<int>(k), w.symbology[static_cast<std::size_t>(ids[k])].Enable);
}

void TakeEnables(HWND page, std::span<const int> ids, int first_box) {
  WorkingCopy& w = State().settings;
  for (std::size_t k = 0; k < ids.size(); ++k)
    w.symbology[static_cast<std::size_t>(ids[k])].Enable = Checked(page, first_box + static_cast<int>(k));
}

INT_PTR EnablePage(HWND page, UINT msg, LPARAM lp, std::span<const int> ids, int first_box) {
  if (msg == WM_INITDIALOG) return 1;
  if (msg != WM_NOTIFY) return 0;
  switch (NotifyCode(lp)) {
    case PSN_SETACTIVE:
      ShowEnables(page, ids, first_box);
      return 1;
    case PSN_KILLACTIVE:
      TakeEnables(page, ids, first_box);
      return 1;
    case PSN_APPLY:
      if (IsWindowVisible(page)) TakeEnables(page, ids, first_box);
      return 1;
    default:
      return 0;
  }
}

}  // namespace

INT_PTR OneDimensionalPageProc(HWND page, UINT msg, WPARAM, LPARAM lp) {
  // The first page: the sheet always makes it, so it always hears the apply.
  if (msg == WM_NOTIFY && NotifyCode(lp) == PSN_APPLY) State().apply_seen = true;
  return EnablePage(page, msg, lp, OneDimensionalIds(), k1DFirstBox);
}

INT_PTR TwoDimensionalPageProc(HWND page, UINT msg, WPARAM, LPARAM lp) {
  return EnablePage(page, msg, lp, TwoDimensionalIds(), k2DFirstBox);
}

INT_PTR PostalPageProc(HWND page, UINT msg, WPARAM, LPARAM lp) {
  return EnablePage(page, msg, lp, PostalIds(), kPostalFirstBox);
}

}  // namespace kxset
