// The sheet of ten pages, or the running KXSet brought forward.
#include <cstdint>

#include "ce/dialog.h"
#include "ce/property_sheet.h"
#include "kxset.h"
#include "readerapps/instance_check.h"

namespace kxset {

using namespace ce;

namespace {

// Held from the look for a running sheet until this one's sheet exists, so
// that two starts at the same moment cannot both find none.
constexpr char16_t kInstanceMutexName[] = u"KXSet instance check";

readerapps::InstanceCheck* g_instance_check = nullptr;

struct PageEntry {
  int template_id;
  DLGPROC procedure;
};
constexpr PageEntry kPageTable[] = {
    {kPage1D, OneDimensionalPageProc}, {kPage2D, TwoDimensionalPageProc}, {kPagePostal, PostalPageProc},
    {kPageDetails, DetailsPageProc},   {kPageOcr, OcrPageProc},           {kPageDecode, DecodePageProc},
    {kPageExposure, ExposurePageProc}, {kPageReading, ReadingPageProc},   {kPageSystem, SystemPageProc},
    {kPageVersion, VersionPageProc},
};
constexpr UINT kPageCount = std::size(kPageTable);

int SheetCallback(HWND, UINT msg, LPARAM lp) {
  // The sheet is a top-level window of its own, not a pop-up.
  if (msg == PSCB_PRECREATE) reinterpret_cast<DialogTemplate*>(lp)->style &= ~WS_POPUP;
  // It can be found now: a second start brings it forward.
  if (msg == PSCB_INITIALIZED && g_instance_check) g_instance_check->Release();
  return 0;
}

}  // namespace

int RunSettingsSheet() {
  const Program& p = State();
  readerapps::InstanceCheck check(kInstanceMutexName);
  g_instance_check = &check;
  if (HWND running = FindWindow(kDialogClass, kProgramName)) {
    // Its owned windows (an open message box) come forward with it.
    SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<std::uintptr_t>(running) | 1));
    g_instance_check = nullptr;
    return 0;
  }
  PROPSHEETPAGE pages[kPageCount];
  for (UINT i = 0; i < kPageCount; ++i)
    pages[i] = PROPSHEETPAGE{sizeof(PROPSHEETPAGE), PSP_DEFAULT,     p.instance, kPageTable[i].template_id,
                             nullptr,                nullptr,         kPageTable[i].procedure, 0};
  PROPSHEETHEADER header{sizeof(PROPSHEETHEADER),
                         PSH_PROPSHEETPAGE | PSH_USEICONID | PSH_USECALLBACK,
                         nullptr,
                         p.instance,
                         kIconId,
                         kProgramName,
                         kPageCount,
                         0,
                         pages,
                         SheetCallback};
  PropertySheet(&header);
  g_instance_check = nullptr;
  return 0;
}

}  // namespace kxset
