// Property sheets: the sheet dialog, its tab control and its pages.
#include "ce/property_sheet.h"

#include <algorithm>
#include <vector>

#include "ce/common_controls.h"
#include "ce/controls.h"
#include "ce/gdi.h"
#include "ce/last_error.h"
#include "ce/message.h"
#include "dialog_internal.h"
#include "gdi_internal.h"
#include "tab_geometry.h"
#include "window_system.h"

namespace ce {

using namespace win;

namespace {

// The gap in pixels between the sheet's client edge and the tab control; sizes count it twice,
// once for each side.
constexpr int kMargin = 2;

// State of one sheet, living on PropertySheet's stack and reached by the dialog through the
// pointer in DWL_USER. pages, templates and windows run in parallel: one index names the same page
// in all three and also its tab.
struct Sheet {
  PROPSHEETHEADER header{};
  std::vector<PROPSHEETPAGE> pages;
  std::vector<const DialogTemplate*> templates;
  std::vector<HWND> windows;  // null until the page is first shown
  // Stays -1 until a page window has been made, so code that uses it as an index tests it first.
  int current = -1;
  HWND hwnd = nullptr;
  HWND tab = nullptr;
  // The page area in the sheet's client coordinates. WM_INITDIALOG must work it out before the
  // first Activate, because MakePage places pages by it.
  RECT display{};
};

// A page's own title needs both the flag and a non-null pointer; otherwise its template's caption
// names the tab.
std::u16string TitleOf(const PROPSHEETPAGE& p, const DialogTemplate& t) {
  return (p.dwFlags & PSP_USETITLE) && p.pszTitle ? std::u16string(p.pszTitle) : t.caption;
}

// Sends a page one notification and returns its answer. A page that was never made answers 0,
// which callers take as consent, so unseen pages cannot block leaving or cancelling.
LRESULT NotifyPage(const Sheet& s, int index, UINT code, LPARAM l) {
  HWND page = s.windows[static_cast<std::size_t>(index)];
  if (!page) return 0;
  PSHNOTIFY n{{s.hwnd, 0, code}, l};
  // The result slot outlives a message, so it is cleared lest a page that sets no answer seem to
  // repeat its previous one.
  SetWindowLongPtr(page, DWL_MSGRESULT, 0);
  return SendMessage(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
}

HWND MakePage(Sheet& s, int index) {
  // A reference into the vector, so the window made below is remembered and later calls return it
  // at once.
  HWND& slot = s.windows[static_cast<std::size_t>(index)];
  if (slot) return slot;
  // Work on a copy: the template belongs to the program and may serve other dialogs, so the style
  // changes must not reach it.
  DialogTemplate t = *s.templates[static_cast<std::size_t>(index)];
  // The page becomes a frameless child of the sheet. Dropping WS_VISIBLE keeps it hidden until
  // Activate has sent PSN_SETACTIVE.
  t.style = (t.style & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_BORDER | WS_VISIBLE | DS_MODALFRAME | DS_CENTER)) |
            WS_CHILD | DS_CONTROL;
  t.ex_style = 0;
  t.x = t.y = 0;
  t.caption.clear();
  PROPSHEETPAGE& p = s.pages[static_cast<std::size_t>(index)];
  // The page's instance goes before the sheet's. The dialog procedure gets a pointer to the
  // sheet's own copy of the page, which stays valid because the vector no longer grows once the
  // sheet exists.
  slot = CreateDialogFromTemplate(p.hInstance ? p.hInstance : s.header.hInstance, t, s.hwnd, p.pfnDlgProc,
                                  reinterpret_cast<LPARAM>(&p), false, false);
  if (slot)
    MoveWindow(slot, s.display.left, s.display.top, s.display.right - s.display.left,
               s.display.bottom - s.display.top, 1);
  return slot;
}

// Shows page `index` (made when first wanted) and tells it so.
void Activate(Sheet& s, int index) {
  // Also turns away the -1 a tab control gives when no tab is selected.
  if (index < 0 || index >= static_cast<int>(s.pages.size())) return;
  if (s.current >= 0 && s.current != index && s.windows[static_cast<std::size_t>(s.current)])
    ShowWindow(s.windows[static_cast<std::size_t>(s.current)], SW_HIDE);
  HWND page = MakePage(s, index);
  if (!page) return;
  // Set before the notification, so a page that asks for the current page while handling
  // PSN_SETACTIVE is given itself.
  s.current = index;
  // Sent while a newly made page is still hidden, which lets it fill its controls before they are
  // seen.
  NotifyPage(s, index, PSN_SETACTIVE, 0);
  ShowWindow(page, SW_SHOWNA);
  HWND first = DialogFirstTabStop(page);
  // Focus moves only if the sheet is already the active window; a page change in a background
  // sheet leaves the user's focus alone.
  if (first && GetActiveWindow() == s.hwnd) SetFocus(first);
}

// The current page may refuse to be left (its data is not right).
bool LeaveCurrent(Sheet& s) {
  // A nonzero answer to PSN_KILLACTIVE means the page wants to stay. With no current page there is
  // nobody to ask.
  return s.current < 0 || NotifyPage(s, s.current, PSN_KILLACTIVE, 0) == 0;
}

// Applies every page made so far; false when one refuses (it is shown).
bool ApplyAll(Sheet& s, LPARAM ok) {
  for (int i = 0; i < static_cast<int>(s.pages.size()); ++i) {
    // A page never shown has no window and so no edits to apply.
    if (!s.windows[static_cast<std::size_t>(i)]) continue;
    LRESULT r = NotifyPage(s, i, PSN_APPLY, ok);
    // Only these two answers refuse. The loop stops at the first refusal, and pages before it have
    // by then applied their data.
    if (r == PSNRET_INVALID || r == PSNRET_INVALID_NOCHANGEPAGE) {
      // The refusing page is brought up so the user can see what to correct; the tab and the page
      // windows are moved by separate steps.
      if (i != s.current) {
        SendMessage(s.tab, TCM_SETCURSEL, static_cast<WPARAM>(i), 0);
        Activate(s, i);
      }
      return false;
    }
  }
  return true;
}

// Dialog procedure of the sheet. The return value says only whether a message was handled; answers
// for the sender go into DWL_MSGRESULT. The state pointer is null for messages that come before
// WM_INITDIALOG, hence the tests of it below.
INT_PTR SheetProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto* s = reinterpret_cast<Sheet*>(GetWindowLongPtr(h, DWL_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      s = reinterpret_cast<Sheet*>(lp);
      SetWindowLongPtr(h, DWL_USER, lp);
      // MakePage uses this as the parent window, so it must be set before Activate at the end of
      // this case.
      s->hwnd = h;
      RECT client;
      GetClientRect(h, &client);
      s->tab = CreateWindowEx(0, WC_TABCONTROL, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, kMargin, kMargin,
                              client.right - 2 * kMargin, client.bottom - 2 * kMargin, h,
                              reinterpret_cast<HMENU>(static_cast<std::intptr_t>(kPropertySheetTabId)), nullptr,
                              nullptr);
      // Tabs are inserted at the page's own index, which lets tab and page numbers be used
      // interchangeably.
      for (std::size_t i = 0; i < s->pages.size(); ++i) {
        std::u16string title = TitleOf(s->pages[i], *s->templates[i]);
        TCITEM item{TCIF_TEXT, 0, 0, title.c_str(), 0, -1, 0};
        SendMessage(s->tab, TCM_INSERTITEM, i, reinterpret_cast<LPARAM>(&item));
      }
      // Begins as the tab control's whole area from (0, 0): a 200 x 150 client gives 196 x 146.
      // TCM_ADJUSTRECT cuts it down to the part below the tabs, and the offset then turns tab
      // coordinates into sheet coordinates.
      s->display = RECT{0, 0, client.right - 2 * kMargin, client.bottom - 2 * kMargin};
      SendMessage(s->tab, TCM_ADJUSTRECT, 0, reinterpret_cast<LPARAM>(&s->display));
      OffsetRect(&s->display, kMargin, kMargin);
      // A start page past the end becomes the last one: 5 with three pages gives 2. PropertySheet
      // has already refused a sheet without pages.
      int start = std::min<int>(static_cast<int>(s->header.nStartPage), static_cast<int>(s->pages.size()) - 1);
      SendMessage(s->tab, TCM_SETCURSEL, static_cast<WPARAM>(start), 0);
      Activate(*s, start);
      return 1;
    }
    case WM_NOTIFY: {
      const auto* nm = reinterpret_cast<const NMHDR*>(lp);
      if (!s || nm->hwndFrom != s->tab) return 0;
      if (nm->code == TCN_SELCHANGING) {
        // The answer is inverted: nonzero tells the tab control to stay on the old tab, so a
        // page's refusal becomes 1.
        SetWindowLongPtr(h, DWL_MSGRESULT, LeaveCurrent(*s) ? 0 : 1);
        return 1;
      }
      // By now the tab control has changed its selection, so the new index is read back from it.
      if (nm->code == TCN_SELCHANGE) Activate(*s, static_cast<int>(SendMessage(s->tab, TCM_GETCURSEL, 0, 0)));
      return 0;
    }
    case WM_COMMAND:
      if (!s) return 0;
      if (LOWORD(wp) == IDOK) {
        // The current page is checked before any page applies. Either refusal leaves the sheet
        // open. The 1 passed on marks OK, where PSM_APPLY passes 0.
        if (LeaveCurrent(*s) && ApplyAll(*s, 1)) EndDialog(h, 1);
        return 1;
      }
      if (LOWORD(wp) == IDCANCEL) {
        // Only the current page can veto the cancel, by answering nonzero; after that each page
        // made so far is told to reset.
        if (s->current >= 0 && NotifyPage(*s, s->current, PSN_QUERYCANCEL, 0)) return 1;
        for (int i = 0; i < static_cast<int>(s->pages.size()); ++i) NotifyPage(*s, i, PSN_RESET, 0);
        EndDialog(h, 0);
        return 1;
      }
      return 0;
    case PSM_SETCURSEL: {
      int to = static_cast<int>(wp);
      if (!s || to < 0 || to >= static_cast<int>(s->pages.size()) || !LeaveCurrent(*s)) return 1;
      SendMessage(s->tab, TCM_SETCURSEL, wp, 0);
      Activate(*s, to);
      SetWindowLongPtr(h, DWL_MSGRESULT, 1);
      return 1;
    }
    case PSM_APPLY:
      SetWindowLongPtr(h, DWL_MSGRESULT, s && LeaveCurrent(*s) && ApplyAll(*s, 0) ? 1 : 0);
      return 1;
    case PSM_GETCURRENTPAGEHWND:
      SetWindowLongPtr(h, DWL_MSGRESULT,
                       reinterpret_cast<LONG_PTR>(s && s->current >= 0 ? s->windows[static_cast<std::size_t>(s->current)]
                                                                       : nullptr));
      return 1;
    default:
      return 0;
  }
}

}  // namespace

// Runs a modal sheet. Returns -1 when the header is unusable, a template is missing or the window
// cannot be made, otherwise the result of the modal loop.
INT_PTR PropertySheet(const PROPSHEETHEADER* header) {
  if (!header || header->nPages == 0 || !header->ppsp) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  // A local is enough because RunModalDialog does not return until the sheet is done, but the
  // dialog holds a pointer to it all that time.
  Sheet s;
  s.header = *header;
  int width = 0, height = 0;
  for (UINT i = 0; i < header->nPages; ++i) {
    const PROPSHEETPAGE& p = header->ppsp[i];
    // The template is either given directly by the page or looked up in the page's instance,
    // falling back to the header's. Every page is resolved before any window exists, so a failure
    // here has nothing to undo.
    const DialogTemplate* t = (p.dwFlags & PSP_DLGINDIRECT)
                                  ? p.pResource
                                  : FindDialogTemplate(p.hInstance ? p.hInstance : header->hInstance, p.pszTemplate);
    if (!t) {
      SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
      return -1;
    }
    s.pages.push_back(p);
    s.templates.push_back(t);
    width = std::max(width, DluToPixelsX(t->cx));
    height = std::max(height, DluToPixelsY(t->cy));
  }
  s.windows.assign(s.pages.size(), nullptr);
  // The sheet: room for the largest page inside the tab control.
  int client_w = width + 2 * kMargin + 4, client_h = height + 2 * kMargin + TabRowHeight(*SystemFont()) + 3;
  DialogTemplate sheet;
  sheet.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
  sheet.ex_style = WS_EX_CAPTIONOKBTN;
  // Pixels back to dialog units, rounded up so the largest page is not cut. With a cell width of
  // 7, 100 pixels give (400 + 6) / 7 = 58 units, where plain division would give 57.
  sheet.cx = static_cast<short>((client_w * 4 + kCellWidth - 1) / kCellWidth);
  sheet.cy = static_cast<short>((client_h * 8 + kCellHeight - 1) / kCellHeight);
  sheet.caption = header->pszCaption ? header->pszCaption : u"";
  // The callback gets the template itself before creation and may change it; there is no window
  // yet, hence the null handle.
  if ((header->dwFlags & PSH_USECALLBACK) && header->pfnCallback)
    header->pfnCallback(nullptr, PSCB_PRECREATE, reinterpret_cast<LPARAM>(&sheet));
  HWND hwnd = CreateDialogFromTemplate(header->hInstance, sheet, header->hwndParent, SheetProc,
                                       reinterpret_cast<LPARAM>(&s), false, false);
  if (!hwnd) return -1;
  HICON icon = nullptr;
  if (header->dwFlags & PSH_USEICONID) {
    icon = LoadImage(header->hInstance, header->pszIcon, IMAGE_ICON, 16, 16, 0);
    if (icon) SendMessage(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
  }
  if ((header->dwFlags & PSH_USECALLBACK) && header->pfnCallback) header->pfnCallback(hwnd, PSCB_INITIALIZED, 0);
  INT_PTR result = RunModalDialog(hwnd, header->hwndParent);
  // Destroyed only after the modal loop, as the window uses the icon until then.
  if (icon) DestroyIcon(icon);
  return result;
}

}  // namespace ce
