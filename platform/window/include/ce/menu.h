// Menus: menu bars (in a command bar) and popup menus, made in code or loaded
// from resources (resource.h), and the popup menu loop. A popup menu shows as
// a top-level window of class "Menu" whose items are controls with the
// items' ids, so the operator can choose one like any other control; a tap
// elsewhere (or ESC) closes it without a choice.
#pragma once
#include <string>
#include <string_view>

#include "ce/resource.h"
#include "ce/window_types.h"

namespace ce {

inline constexpr char16_t kMenuClass[] = u"Menu";

inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_ENABLED = 0x0000;
inline constexpr UINT MF_UNCHECKED = 0x0000;
inline constexpr UINT MF_BYCOMMAND = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_DISABLED = 0x0002;
inline constexpr UINT MF_CHECKED = 0x0008;
inline constexpr UINT MF_POPUP = 0x0010;
inline constexpr UINT MF_BYPOSITION = 0x0400;
inline constexpr UINT MF_SEPARATOR = 0x0800;

HMENU CreateMenu();
HMENU CreatePopupMenu();
BOOL DestroyMenu(HMENU menu);
// `id` is the command id, or the popup's HMENU with MF_POPUP.
BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR id, std::u16string_view text);
BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR id, std::u16string_view text);
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
HMENU LoadMenu(HINSTANCE instance, const ResourceId& id);
HMENU GetSubMenu(HMENU menu, int position);
int GetMenuItemCount(HMENU menu);
UINT GetMenuItemID(HMENU menu, int position);  // 0xFFFFFFFF for a popup
DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags);   // the previous check state, or 0xFFFFFFFF
BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags);   // the previous state, or 0xFFFFFFFF
std::u16string GetMenuItemText(HMENU menu, UINT item, UINT flags);
UINT GetMenuState(HMENU menu, UINT item, UINT flags);

inline constexpr UINT TPM_LEFTALIGN = 0x0000;
inline constexpr UINT TPM_TOPALIGN = 0x0000;
inline constexpr UINT TPM_CENTERALIGN = 0x0004;
inline constexpr UINT TPM_RIGHTALIGN = 0x0008;
inline constexpr UINT TPM_VCENTERALIGN = 0x0010;
inline constexpr UINT TPM_BOTTOMALIGN = 0x0020;
inline constexpr UINT TPM_NONOTIFY = 0x0080;
inline constexpr UINT TPM_RETURNCMD = 0x0100;
// Shows the popup at (x, y) in screen coordinates and runs its loop. The
// chosen item is posted to `owner` as WM_COMMAND, or returned with
// TPM_RETURNCMD (0 when nothing was chosen).
BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, const void* params);
inline BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  return TrackPopupMenuEx(menu, flags, x, y, owner, nullptr);
}

}  // namespace ce
