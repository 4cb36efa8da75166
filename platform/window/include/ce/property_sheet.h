// Property sheets: a modal dialog with a tab control and one page (a child
// dialog from a template) per tab, OK in the caption and the close button for
// Cancel. Pages are made when their tab is first chosen; each page's
// procedure hears WM_NOTIFY with PSN_SETACTIVE, PSN_KILLACTIVE, PSN_APPLY,
// PSN_RESET and answers through DWL_MSGRESULT.
//
// The operator chooses a page with ce::operate::Select(sheet, kPropertySheetTabId,
// title), taps a page's controls by their ids, and ends the sheet with "ok" or
// "close".
#pragma once
#include "ce/dialog.h"
#include "ce/resource.h"

namespace ce {

inline constexpr int kPropertySheetTabId = 0x3020;

inline constexpr DWORD PSP_DEFAULT = 0x0000;
inline constexpr DWORD PSP_DLGINDIRECT = 0x0001;  // pResource holds the template
inline constexpr DWORD PSP_USETITLE = 0x0008;     // pszTitle names the tab

struct PROPSHEETPAGE {
  DWORD dwSize;
  DWORD dwFlags;
  HINSTANCE hInstance;
  ResourceId pszTemplate = 0;
  const DialogTemplate* pResource = nullptr;
  const char16_t* pszTitle = nullptr;
  DLGPROC pfnDlgProc = nullptr;
  LPARAM lParam = 0;
};

inline constexpr DWORD PSH_DEFAULT = 0x0000;
inline constexpr DWORD PSH_USEICONID = 0x0004;
inline constexpr DWORD PSH_PROPSHEETPAGE = 0x0008;
inline constexpr DWORD PSH_NOAPPLYNOW = 0x0080;
inline constexpr DWORD PSH_USECALLBACK = 0x0100;

// The sheet callback: PSCB_PRECREATE with lParam pointing to the sheet's
// DialogTemplate (which the callback may change), PSCB_INITIALIZED once the
// sheet exists.
inline constexpr UINT PSCB_INITIALIZED = 1;
inline constexpr UINT PSCB_PRECREATE = 2;
using PFNPROPSHEETCALLBACK = int (*)(HWND, UINT, LPARAM);

struct PROPSHEETHEADER {
  DWORD dwSize;
  DWORD dwFlags;
  HWND hwndParent;
  HINSTANCE hInstance;
  ResourceId pszIcon = 0;
  const char16_t* pszCaption = nullptr;
  UINT nPages = 0;
  UINT nStartPage = 0;
  const PROPSHEETPAGE* ppsp = nullptr;
  PFNPROPSHEETCALLBACK pfnCallback = nullptr;
};

// Notifications to the pages (WM_NOTIFY, lParam points to a PSHNOTIFY).
inline constexpr UINT PSN_FIRST = 0u - 200u;
inline constexpr UINT PSN_SETACTIVE = PSN_FIRST - 0;
inline constexpr UINT PSN_KILLACTIVE = PSN_FIRST - 1;
inline constexpr UINT PSN_APPLY = PSN_FIRST - 2;
inline constexpr UINT PSN_RESET = PSN_FIRST - 3;
inline constexpr UINT PSN_QUERYCANCEL = PSN_FIRST - 9;
struct PSHNOTIFY {
  NMHDR hdr;
  LPARAM lParam;  // PSN_APPLY: 1 when OK ended the sheet
};
inline constexpr LONG_PTR PSNRET_NOERROR = 0;
inline constexpr LONG_PTR PSNRET_INVALID = 1;
inline constexpr LONG_PTR PSNRET_INVALID_NOCHANGEPAGE = 2;

// Messages to the sheet.
inline constexpr UINT PSM_SETCURSEL = WM_USER + 101;  // wParam: the page's index
inline constexpr UINT PSM_APPLY = WM_USER + 110;
inline constexpr UINT PSM_GETCURRENTPAGEHWND = WM_USER + 118;

// Runs the sheet modally; 1 when it ended with OK, 0 with Cancel, -1 when it
// could not be made.
INT_PTR PropertySheet(const PROPSHEETHEADER* header);

}  // namespace ce
