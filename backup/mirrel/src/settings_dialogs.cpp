// The send and receive settings dialogs. The send dialog's boxes stand for
// the items; Reg.ALL takes in the user and system parts, which are then shown
// checked and cannot be changed; Start is enabled while any item is chosen.
#include "ce/controls.h"
#include "ce/dialog.h"
#include "ce/window.h"
#include "shell.h"

namespace mirrel::shell {

namespace {

using namespace ce;

// Runs the two modal dialogs that come before a transfer and tells the caller whether to go on.
// The send dialog edits the caller's SelectionFlags in place, reached through a SendDialogState
// whose address is kept in DWL_USER. A click on a box first changes the flags, and ShowBoxes then
// sets every box from them through the pairs in kBoxes, so the flags lead and the boxes follow.
constexpr std::pair<int, int> kBoxes[] = {
    {kBoxRamDisk, kRamDisk},         {kBoxFlashDisk, kFlashDisk},         {kBoxDateAndTime, kDateAndTime},
    {kBoxRegistryAll, kRegistryAll}, {kBoxRegistryUser, kRegistryUser}, {kBoxRegistrySystem, kRegistrySystem},
    {kBoxDatabases, kDatabases},
};

// Lives on the stack of RunSendSettingsDialog, which works because DialogBoxParam returns only
// once the dialog has ended.
struct SendDialogState {
  SelectionFlags* selection;
  bool accepted = false;
};

bool Checked(HWND dialog, int box) { return IsDlgButtonChecked(dialog, box) == BST_CHECKED; }

void ShowBoxes(HWND dialog, const SelectionFlags& s) {
  for (const auto& [box, index] : kBoxes) CheckDlgButton(dialog, box, s[index] ? BST_CHECKED : BST_UNCHECKED);
  // Comes after the loop above to override it: with Reg.ALL on, both parts show checked whatever
  // their own flags say. The flags stay unchanged.
  for (int box : {kBoxRegistryUser, kBoxRegistrySystem}) {
    EnableWindow(GetDlgItem(dialog, box), !s[kRegistryAll]);
    if (s[kRegistryAll]) CheckDlgButton(dialog, box, BST_CHECKED);
  }
  // Looks at the whole array, so a flag that no box shows would enable Start too.
  bool any = false;
  for (bool flag : s) any = any || flag;
  EnableWindow(GetDlgItem(dialog, kStartButton), any);
}

INT_PTR SendSettingsProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp) {
  auto* state = reinterpret_cast<SendDialogState*>(GetWindowLongPtr(dialog, DWL_USER));
  switch (msg) {
    case WM_INITDIALOG:
      SetWindowLongPtr(dialog, DWL_USER, lp);
      state = reinterpret_cast<SendDialogState*>(lp);
      EnableWindow(GetDlgItem(dialog, kStartButton), 0);
      state->accepted = false;
      ShowBoxes(dialog, *state->selection);
      return 1;
    case WM_COMMAND: {
      if (HIWORD(wp) != BN_CLICKED) return 0;
      SelectionFlags& s = *state->selection;
      switch (LOWORD(wp)) {
        case kBoxRamDisk:
        case kBoxFlashDisk:
        case kBoxDateAndTime:
        case kBoxDatabases:
          // A click on one of the four rereads them all; the registry choices keep their flags.
          s[kRamDisk] = Checked(dialog, kBoxRamDisk);
          s[kFlashDisk] = Checked(dialog, kBoxFlashDisk);
          s[kDateAndTime] = Checked(dialog, kBoxDateAndTime);
          s[kDatabases] = Checked(dialog, kBoxDatabases);
          s[1] = s[2] = s[8] = false;
          break;
        case kBoxRegistryAll:
          // Clearing Reg.ALL clears both parts as well, so neither stays chosen from before.
          s[kRegistryAll] = s[kRegistryUser] = s[kRegistrySystem] = Checked(dialog, kBoxRegistryAll);
          break;
        case kBoxRegistryUser:
          s[kRegistryUser] = Checked(dialog, kBoxRegistryUser);
          // The two parts exclude each other, as both together are Reg.ALL: with System on, a tap
          // on User turns System off.
          if (s[kRegistryUser]) s[kRegistrySystem] = false;
          break;
        case kBoxRegistrySystem:
          s[kRegistrySystem] = Checked(dialog, kBoxRegistrySystem);
          if (s[kRegistrySystem]) s[kRegistryUser] = false;
          break;
        case kStartButton:
          state->accepted = true;
          EndDialog(dialog, kStartButton);
          return 1;
        case IDCANCEL:
          EndDialog(dialog, IDCANCEL);
          return 1;
        default:
          return 0;
      }
      // Reached only from the box cases; the buttons have returned by now.
      ShowBoxes(dialog, s);
      return 1;
    }
    default:
      return 0;
  }
}

// Needs no state, since the id of the button is itself the dialog's result.
INT_PTR ReceiveSettingsProc(HWND dialog, UINT msg, WPARAM wp, LPARAM) {
  if (msg == WM_INITDIALOG) return 1;
  if (msg == WM_COMMAND && (LOWORD(wp) == kStartButton || LOWORD(wp) == IDCANCEL)) {
    EndDialog(dialog, LOWORD(wp));
    return 1;
  }
  return 0;
}

}  // namespace

// The answer comes from state.accepted; r serves only to detect failure. After Cancel the flags
// keep the changes made so far, so a caller must not use them then.
std::optional<bool> RunSendSettingsDialog(HWND owner, SelectionFlags* selection) {
  SendDialogState state{selection};
  const INT_PTR r = DialogBoxParam(Shell().instance, kSendSettingsDialog, owner, SendSettingsProc,
                                   reinterpret_cast<LPARAM>(&state));
  if (r == -1) return std::nullopt;
  return state.accepted;
}

std::optional<bool> RunReceiveSettingsDialog(HWND owner) {
  const INT_PTR r = DialogBoxParam(Shell().instance, kReceiveSettingsDialog, owner, ReceiveSettingsProc, 0);
  if (r == -1) return std::nullopt;
  // Start ends the dialog with 3 and gives true; IDCANCEL gives false.
  return r == kStartButton;
}

}  // namespace mirrel::shell
