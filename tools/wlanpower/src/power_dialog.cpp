// Dialog 104: the power-save level (written as the NETWLAN driver's
// `PowerIndex` and the GWCF driver's `PSMode`) and the card's use (the card
// keys under Drivers\PCMCIA, and the card in slot 0 taken out of service and
// back through the system library).
#include <algorithm>

#include "ce/clock.h"
#include "ce/controls.h"
#include "ce/dialog.h"
#include "ce/message_box.h"
#include "ce/registry.h"
#include "ce/window.h"
#include "qms_client.h"
#include "wlan_card_key.h"
#include "wlan_card_keys.h"
#include "wlan_power.h"

namespace wlanpower {
namespace {

using namespace ce;

constexpr DWORD kWlanSlot = 0;
constexpr DWORD kLevelWhenNoneChosen = 1;
constexpr DWORD kPsModeOff = 1;  // level 0: power saving off
constexpr DWORD kPsModeOn = 2;
// How long the card stays out of service before it is put back: after a card
// that was in use, and after keys that were just written.
constexpr DWORD kPauseAfterUseMs = 500;
constexpr DWORD kPauseAfterKeysMs = 100;

// The dialog's state from its start to OK or Cancel.
struct DialogState {
  HKEY netwlan_parms = nullptr;  // "Comm\NETWLAN1\Parms", open all along
  bool enabled = false;          // the card in service and its Intel key enabled, at dialog start
};
DialogState g_state;

bool CardInService() { return QMSCardDetectGet(kWlanSlot) == 1; }

// Over the owner's client area, never left of or above it.
void CentreOverOwner(HWND dialog) {
  HWND owner = GetParent(dialog);
  RECT client{}, box{};
  if (!owner || !GetClientRect(owner, &client) || !GetWindowRect(dialog, &box)) return;
  POINT origin{0, 0};
  ClientToScreen(owner, &origin);
  const int width = box.right - box.left, height = box.bottom - box.top;
  const int x = origin.x + std::max(0, (static_cast<int>(client.right) - width) / 2);
  const int y = origin.y + std::max(0, (static_cast<int>(client.bottom) - height) / 2);
  SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

// `PowerIndex` as the DWORD it must be; false when it is missing or holds
// anything else.
bool ReadPowerIndex(HKEY key, DWORD* level) {
  DWORD type = 0, size = sizeof *level;
  return key && RegQueryValueEx(key, kPowerIndexValue, &type, level, &size) == 0 && type == REG_DWORD &&
         size == sizeof *level;
}

void WriteDword(HKEY key, const char16_t* name, DWORD value) {
  if (key) RegSetValueEx(key, name, REG_DWORD, &value, sizeof value);
}

void CloseNetwlanParms() {
  if (g_state.netwlan_parms) RegCloseKey(g_state.netwlan_parms);
  g_state.netwlan_parms = nullptr;
}

void Start(HWND dialog) {
  CentreOverOwner(dialog);
  g_state = DialogState{};
  if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, kNetwlanParmsKey, KEY_ALL_ACCESS, &g_state.netwlan_parms, nullptr) != 0)
    g_state.netwlan_parms = nullptr;
  if (CardInService()) {
    const WlanCardKeyHandle intel(kWlanIntelKey);
    bool enabled = false;
    if (intel.Opened() && intel.PrefixReads(&enabled) && enabled) {
      g_state.enabled = true;
      CheckDlgButton(dialog, kUseCardBox, BST_CHECKED);
    }
  }
  DWORD level = 0;
  if (!ReadPowerIndex(g_state.netwlan_parms, &level)) {
    MessageBox(nullptr, u"Reg", u"Error", MB_OK);
  } else if (level <= kHighestLevel) {
    CheckRadioButton(dialog, kLevelButton0, kLevelButton5, kLevelButton0 + static_cast<int>(level));
  }
}

DWORD ChosenLevel(HWND dialog) {
  for (DWORD level = 0; level <= kHighestLevel; ++level) {
    if (IsDlgButtonChecked(dialog, kLevelButton0 + static_cast<int>(level)) == BST_CHECKED) return level;
  }
  return kLevelWhenNoneChosen;
}

// The three card keys, Intel, TICO-TICO, TICO-GIGAWAVE; a key that does not
// open is passed over.
template <class Write>
void ForEachCardKey(Write write) {
  for (const WlanCardKey* k : {&kWlanIntelKey, &kWlanTicoKey, &kWlanGigawaveKey}) {
    const WlanCardKeyHandle key(*k);
    if (key.Opened()) write(key);
  }
}

void Apply(HWND dialog) {
  const DWORD level = ChosenLevel(dialog);
  const bool use_wanted = IsDlgButtonChecked(dialog, kUseCardBox) == BST_CHECKED;

  WriteDword(g_state.netwlan_parms, kPowerIndexValue, level);
  CloseNetwlanParms();
  HKEY gwcf = nullptr;
  if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, kGwcfParmsKey, KEY_ALL_ACCESS, &gwcf, nullptr) == 0) {
    WriteDword(gwcf, kPsModeValue, level == 0 ? kPsModeOff : kPsModeOn);
    RegCloseKey(gwcf);
  }

  if (CardInService() && g_state.enabled) {
    // The card in use: out of service, and back with the new level, or left
    // out with its keys blanked.
    QMSCardDetectDisable(kWlanSlot);
    Sleep(kPauseAfterUseMs);
    if (use_wanted) {
      QMSCardDetectEnable(kWlanSlot);
    } else {
      ForEachCardKey([](const WlanCardKeyHandle& key) { key.WriteBlank(); });
    }
  } else if (use_wanted) {
    // Not in use: the keys name the drivers again, and the card is detected anew.
    ForEachCardKey([](const WlanCardKeyHandle& key) { key.WriteEnabled(); });
    QMSCardDetectDisable(kWlanSlot);
    Sleep(kPauseAfterKeysMs);
    QMSCardDetectEnable(kWlanSlot);
  }
}

}  // namespace

INT_PTR PowerDlgProc(HWND dialog, UINT msg, WPARAM wp, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG: Start(dialog); return 1;
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case IDOK:
          Apply(dialog);
          EndDialog(dialog, IDOK);
          return 1;
        case IDCANCEL:
          CloseNetwlanParms();
          EndDialog(dialog, IDCANCEL);
          return 1;
        default: break;
      }
      break;
    default: break;
  }
  return 0;
}

}  // namespace wlanpower
