// Contrast's four pages, one at a time in the main window's tab control.
#pragma once
#include "ce/window.h"

namespace contrast {

// The window procedures of the pages' classes.
ce::WNDPROC ContrastPageProcedure();
ce::WNDPROC BatteryPageProcedure();
ce::WNDPROC ExternalPageProcedure();
ce::WNDPROC ReducePageProcedure();

void RegisterPageClasses(ce::HINSTANCE instance);

// Creates the page of tab `index` (0, 1, 2; any other index gives the
// dimming page) as a child of the tab control, filling its display area.
ce::HWND CreatePage(ce::HWND tab_control, int index);

}  // namespace contrast
