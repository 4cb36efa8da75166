/*
 * Dispatches a page's dialog messages to its handlers and wraps the control messages those
 * handlers need. A page fills its controls on WM_INITDIALOG, reacts to WM_COMMAND in between, and
 * hands values back on PSN_APPLY. No state is kept here: the controls hold the edits until then.
 * Lists must be filled before an entry is selected, because selection checks the index against the
 * current count.
 */
#include "page_controls.h"

#include "ce/common_controls.h"
#include "ce/controls.h"
#include "ce/dialog.h"
#include "ce/property_sheet.h"
#include "ce/resource.h"
#include "readerapps/control_char_names.h"

namespace kxset {

using namespace ce;

namespace {

constexpr int kCharacterCount = 128;

LRESULT ToControl(HWND page, int id, UINT msg, WPARAM wp = 0, LPARAM lp = 0) {
  return SendDlgItemMessage(page, id, msg, wp, lp);
}

}  // namespace

UINT NotifyCode(LPARAM lp) { return reinterpret_cast<const NMHDR*>(lp)->code; }

INT_PTR RunOptionPage(const OptionPage& handlers, HWND page, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG:
      handlers.init(page);
      return 1;
    case WM_COMMAND:
      if (handlers.command) handlers.command(page, LOWORD(wp), HIWORD(wp));
      return 0;
    case WM_NOTIFY:
      if (NotifyCode(lp) == PSN_APPLY) handlers.apply(page);
      // 0 is also PSNRET_NOERROR, so the sheet accepts the page's apply.
      return 0;
    default:
      return 0;
  }
}

void SetUpDown(HWND page, int id, int lowest, int highest, int step, int position) {
  ToControl(page, id, UDM_SETRANGE32, static_cast<WPARAM>(lowest), highest);
  // One entry starting at 0 seconds: the step stays the same however long the arrow is held.
  const UDACCEL accel{0, static_cast<UINT>(step)};
  ToControl(page, id, UDM_SETACCEL, 1, reinterpret_cast<LPARAM>(&accel));
  SetUpDownPosition(page, id, position);
}

void SetUpDownPosition(HWND page, int id, int position) { ToControl(page, id, UDM_SETPOS32, 0, position); }

std::uint16_t UpDownPosition(HWND page, int id) {
  // The high word of UDM_GETPOS is an error flag, so only the low word is the position.
  return LOWORD(static_cast<std::uintptr_t>(ToControl(page, id, UDM_GETPOS)));
}

void FillFromStrings(HWND page, int id, UINT first_string, int count) {
  HINSTANCE instance = ProgramInstance();
  for (int i = 0; i < count; ++i) {
    const std::u16string text = LoadString(instance, first_string + static_cast<UINT>(i));
    ToControl(page, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
}

void FillCharacterList(HWND page, int id) {
  for (int code = 0; code < kCharacterCount; ++code) {
    const std::u16string name = readerapps::SuffixDisplayName(static_cast<char16_t>(code));
    ToControl(page, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  }
}

void SelectEntry(HWND page, int id, std::uint32_t index) {
  const auto count = static_cast<std::uint32_t>(ToControl(page, id, CB_GETCOUNT));
  // With 6 entries, index 5 is selected and 6 becomes -1, which clears the selection.
  ToControl(page, id, CB_SETCURSEL, index < count ? static_cast<WPARAM>(index) : static_cast<WPARAM>(-1));
}

template <typename T>
void TakeSelection(HWND page, int id, T* value) {
  const LRESULT selected = ToControl(page, id, CB_GETCURSEL);
  // CB_ERR is -1; stored unchecked, it would turn a 16-bit value into 65535.
  if (selected != CB_ERR) *value = static_cast<T>(selected);
}
// The template's body is visible only here, so every type the pages use needs its instantiation.
template void TakeSelection<std::uint16_t>(HWND, int, std::uint16_t*);
template void TakeSelection<std::uint32_t>(HWND, int, std::uint32_t*);

std::uint32_t Checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED ? 1 : 0; }

void SetChecked(HWND page, int id, std::uint32_t checked) {
  CheckDlgButton(page, id, checked ? BST_CHECKED : BST_UNCHECKED);
}

void EnableControls(HWND page, int first, int last, bool enable) {
  // Ids missing from the page are skipped, so a run may have gaps.
  for (int id = first; id <= last; ++id)
    if (HWND control = GetDlgItem(page, id)) EnableWindow(control, enable ? 1 : 0);
}

}  // namespace kxset
