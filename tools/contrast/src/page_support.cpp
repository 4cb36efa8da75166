/*
 * Registers window classes, creates child controls and handles the keyboard and gauge messages on
 * behalf of the pages. An arrow button carries the name of its bitmap as its window text, which
 * the drawing code reads back when the button has to be painted. Nothing is stored here between
 * calls; the state stays in the windows.
 */
#include "page_support.h"

#include "ce/gdi.h"
#include "ce/keyboard.h"
#include "ce/message.h"
#include "ce/resource.h"
#include "contrast_ids.h"
#include "resource_bitmap.h"

namespace contrast {

using namespace ce;

ATOM RegisterProgramClass(HINSTANCE instance, const char16_t* name, WNDPROC proc, UINT style) {
  WNDCLASS wc{};
  wc.style = style;
  wc.lpfnWndProc = proc;
  wc.hInstance = instance;
  // A system colour index plus one stands in for a brush, so there is no brush object to delete.
  wc.hbrBackground = reinterpret_cast<HBRUSH>((COLOR_STATIC + 1) | SYS_COLOR_INDEX_FLAG);
  wc.lpszClassName = name;
  return RegisterClass(&wc);
}

std::u16string Text(UINT id) { return LoadString(ProgramInstance(), id); }

HWND Child(HWND page, const char16_t* class_name, std::u16string_view text, DWORD style, int x, int y, int width,
           int height, int id) {
  return CreateWindowEx(0, class_name, text, style | WS_CHILD | WS_VISIBLE, x, y, width, height, page,
                        reinterpret_cast<HMENU>(static_cast<std::intptr_t>(id)), ProgramInstance(), nullptr);
}

HWND LeftArrow(HWND page, int x, int y, int width, int height, int id) {
  return Child(page, WC_BUTTON, u"LEFTARROW", kArrowButton, x, y, width, height, id);
}

HWND RightArrow(HWND page, int x, int y, int width, int height, int id) {
  return Child(page, WC_BUTTON, u"RIGHTARROW", kArrowButton, x, y, width, height, id);
}

void DrawArrowButton(const DRAWITEMSTRUCT* item) {
  RECT r = item->rcItem;
  const bool pushed = (item->itemState & ODS_SELECTED) != 0;
  DrawFrameControl(item->hDC, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));
  if (item->itemState & ODS_FOCUS) {
    RECT focus = item->rcItem;
    InflateRect(&focus, -3, -3);
    DrawFocusRect(item->hDC, &focus);
  }
  char16_t name[81] = {};
  GetWindowText(item->hwndItem, name, 81);
  const SIZE size = ResourceBitmapSize(name);
  // Centres the bitmap: 10 pixels wide in a button of 30, it starts 10 from the left, or 11 while
  // pushed, so it moves with the button.
  const int x = item->rcItem.left + (item->rcItem.right - item->rcItem.left - size.cx) / 2 + (pushed ? 1 : 0);
  const int y = item->rcItem.top + (item->rcItem.bottom - item->rcItem.top - size.cy) / 2 + (pushed ? 1 : 0);
  DrawResourceBitmap(item->hDC, name, x, y);
}

void PageKey(HWND page, WPARAM key, std::initializer_list<FocusMove> forward, std::initializer_list<FocusMove> backward) {
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  if (key == VK_RETURN && !shift) {
    DestroyWindow(page);
    PostQuitMessage(0);
    return;
  }
  if (key != VK_TAB) return;
  HWND tab = GetParent(page);
  HWND focus = GetFocus();
  // Focus on neither the tab control nor a direct child of the page gives -1; unless a move names
  // that, the focus stays put.
  const int from = focus == tab ? kTabStop : GetParent(focus) == page ? GetDlgCtrlID(focus) : -1;
  for (const FocusMove& m : shift ? backward : forward) {
    if (m.from != from) continue;
    SetFocus(m.to == kTabStop ? tab : GetDlgItem(page, m.to));
    return;
  }
}

// The id and member must belong to the same gauge, because each member answers its own message
// number.
int GaugeStep(HWND page, int id, int member) {
  return static_cast<int>(SendMessage(GetDlgItem(page, id), GaugeGetMessage(member), 0, 0));
}

void SetGaugeStep(HWND page, int id, int member, int step) {
  // Widening through intptr_t keeps the sign, so kUnknownLevel arrives at the gauge as -1.
  SendMessage(GetDlgItem(page, id), GaugeSetMessage(member), static_cast<WPARAM>(static_cast<std::intptr_t>(step)), 0);
}

}  // namespace contrast
