// What the sheet's pages do with their controls: up-downs with their buddy
// edit boxes, lists of choices, check boxes, runs of controls enabled
// together.
#pragma once
#include <cstdint>

#include "ce/window.h"

namespace kxset {

// The notification code of a WM_NOTIFY (PSN_SETACTIVE, PSN_APPLY, ...).
ce::UINT NotifyCode(ce::LPARAM lp);

// An option page: its controls are filled once, when the page is made, and
// read back into the working copy only when the sheet is applied; between
// the two, its controls' notifications (a control's id and code) may change
// what the page shows.
struct OptionPage {
  void (*init)(ce::HWND page);
  void (*apply)(ce::HWND page);
  void (*command)(ce::HWND page, int id, ce::UINT code) = nullptr;
};
ce::INT_PTR RunOptionPage(const OptionPage& handlers, ce::HWND page, ce::UINT msg, ce::WPARAM wp, ce::LPARAM lp);

// Up-down `id` of `page`: its range, its step, and its position (shown in its
// buddy edit box).
void SetUpDown(ce::HWND page, int id, int lowest, int highest, int step, int position);
void SetUpDownPosition(ce::HWND page, int id, int position);
// Its position (the buddy's number within the range), low 16 bits.
std::uint16_t UpDownPosition(ce::HWND page, int id);

// Fills combo box `id` with strings `first_string` and the `count` after it.
void FillFromStrings(ce::HWND page, int id, ce::UINT first_string, int count);
// Fills combo box `id` with the 128 characters 0..127 by their names
// ("<NULL>" .. "<SP>", the character itself, "<DEL>"), entry n for code n.
void FillCharacterList(ce::HWND page, int id);
// Selects entry `index` of combo box `id`; a value with no entry shows no
// selection.
void SelectEntry(ce::HWND page, int id, std::uint32_t index);
// The selected entry of combo box `id` into `*value`; with nothing selected
// (a stored value the list has no entry for) `*value` keeps what it holds.
template <typename T>
void TakeSelection(ce::HWND page, int id, T* value);

// 1 when check box (or radio button) `id` is checked, else 0.
std::uint32_t Checked(ce::HWND page, int id);
void SetChecked(ce::HWND page, int id, std::uint32_t checked);

// Enables or disables controls `first` to `last` (those the page has).
void EnableControls(ce::HWND page, int first, int last, bool enable);

}  // namespace kxset
