// The automatic dimming and switch-off page (tab 3): whether the backlight
// dims by itself after an idle time on battery, whether it switches off by
// itself on battery and on external power, and after how long. Every change
// is written at once and committed; the display driver reads the values from
// its registry key.
#include "ce/controls.h"
#include "ce/gdi.h"
#include "ce/message.h"
#include "contrast_ids.h"
#include "display_settings.h"
#include "page_support.h"
#include "pages.h"

namespace contrast {

namespace {

using namespace ce;

constexpr DWORD kComboStyle = 0x50200003;  // drop-down list with a vertical scroll bar
// An auto check box flips its own mark before it notifies the page, so Changed reads the new state
// and never sets it.
constexpr DWORD kAutoCheckStyle = 0x50000003;

// Owned by the page and shared by its two bold labels. WM_SETFONT hands over only the handle, so
// the font has to live as long as the labels use it.
HFONT g_bold_font = nullptr;

// Copies the system font's description and changes only the weight, so face and height match. The
// caller owns the returned font.
HFONT MakeBoldFont() {
  LOGFONT lf{};
  GetObject(GetStockObject(SYSTEM_FONT), sizeof lf, &lf);
  lf.lfWeight = FW_BOLD;
  return CreateFontIndirect(&lf);
}

// The entries go in unsorted, because their position is the index into a row of TimeoutTable:
// entry 4, one minute, goes with the 60 seconds of TimeoutTable[1][4]. A new order here needs the
// same order there.
void FillCombo(HWND combo, int selected) {
  for (UINT id : kTimeoutStrings) {
    const std::u16string text = Text(id);
    SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

// The combo boxes start empty and are filled later in WM_CREATE. Their height of 100 includes the
// dropped list. The two idle labels share one id, so GetDlgItem cannot tell them apart.
void CreateControls(HWND page) {
  Child(page, WC_STATIC, u"Reduce01", kCentredBitmap, 14, 13, 31, 34, kPictureId);
  HWND dim_label = Child(page, WC_STATIC, Text(kDimBoldString), kLeftText, 22, 62, 218, 16, kDimBoldLabelId);
  Child(page, WC_STATIC, Text(kReduceTextString), kLeftText, 55, 10, 180, 50, kReduceTextId);
  Child(page, WC_COMBOBOX, u"", kComboStyle, 43, 98, 75, 100, kDimComboId);
  Child(page, WC_STATIC, Text(kIdleString), kLeftText, 124, 106, 110, 20, kIdleLabelId);
  Child(page, WC_COMBOBOX, u"", kComboStyle, 43, 191, 75, 100, kOffComboId);
  Child(page, WC_STATIC, Text(kIdleString), kLeftText, 124, 198, 110, 20, kIdleLabelId);
  Child(page, kDimCheckboxClass, Text(kDimCheckboxString), 0, 20, 82, 218, 32, kDimCheckboxId);
  Child(page, kOffCheckboxClass, Text(kOffCheckboxString), 0, 20, 153, 218, 16, kOffCheckboxId);
  HWND off_label = Child(page, WC_STATIC, Text(kOffBoldString), kLeftText, 22, 134, 218, 16, kOffBoldLabelId);
  Child(page, WC_BUTTON, Text(kOffExternalString), kAutoCheckStyle, 20, 173, 218, 16, kOffExternalCheckId);
  g_bold_font = MakeBoldFont();
  for (HWND label : {dim_label, off_label}) SendMessage(label, WM_SETFONT, reinterpret_cast<WPARAM>(g_bold_font), 1);
}

void Enable(HWND page, int id, bool on) { EnableWindow(GetDlgItem(page, id), on); }
// The program's own checkbox classes must answer BM_GETCHECK as a system button does, since this
// asks both kinds.
bool Checked(HWND page, int id) { return SendMessage(GetDlgItem(page, id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
// No selection (CB_ERR, which is -1) and an index past the table both become -1, so a result of 0
// or more can index TimeoutTable.
int Selection(HWND page, int id) {
  const auto index = static_cast<int>(SendMessage(GetDlgItem(page, id), CB_GETCURSEL, 0, 0));
  return index >= 0 && index < kTimeoutCount ? index : -1;
}

// One of the five controls changed; false for any other id.
bool Changed(HWND page, int id) {
  switch (id) {
    case kDimCheckboxId:
      if (Checked(page, id)) {
        // Row 0 of the table holds dimming times, row 1 switch-off times. Ticking the box takes
        // the listed time and so replaces a stored one outside the table: 45 seconds has index 0
        // and becomes the first entry.
        SetDimTimeout(TimeoutTable[0][DimIndex()]);
        Enable(page, kDimComboId, true);
      } else {
        SetDimTimeout(DimTimeout());
        Enable(page, kDimComboId, false);
      }
      return true;
    // Switch-off on battery and on external power share one time and one combo box. The combo box
    // is therefore disabled only when both are off, which is why each branch that clears one asks
    // about the other.
    case kOffCheckboxId:
      if (Checked(page, id)) {
        SetOffTime(TimeoutTable[1][OffIndex()]);
        Enable(page, kOffComboId, true);
      } else {
        SetOffTime(OffTime());
        if (!OffOnExternal()) Enable(page, kOffComboId, false);
      }
      return true;
    case kDimComboId:
      if (const int index = Selection(page, id); index >= 0) {
        // The choice is remembered even while dimming is off; the time follows only when it is on.
        // Ticking the box later takes the time from this index.
        SetDimIndex(index);
        if (DimEnabled()) SetDimTimeout(TimeoutTable[0][index]);
      }
      return true;
    case kOffComboId:
      if (const int index = Selection(page, id); index >= 0) {
        SetOffIndex(index);
        if (OffOnBattery() || OffOnExternal()) SetOffTime(TimeoutTable[1][index]);
      }
      return true;
    case kOffExternalCheckId:
      if (Checked(page, id)) {
        SetOffOnExternal(true);
        // A switch-off with no time would switch the backlight off at once:
        // the chosen time goes with it. A stored time stays as it is.
        if (OffTime() == 0) SetOffTime(TimeoutTable[1][OffIndex()]);
        Enable(page, kOffComboId, true);
      } else {
        SetOffOnExternal(false);
        if (!OffOnBattery()) Enable(page, kOffComboId, false);
      }
      return true;
    default:
      return false;
  }
}

// On creation the stored settings are copied into the controls; after that each command copies one
// control back into the settings.
LRESULT ReducePageProc(HWND page, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE:
      CreateControls(page);
      FillCombo(GetDlgItem(page, kDimComboId), DimIndex());
      FillCombo(GetDlgItem(page, kOffComboId), OffIndex());
      SendMessage(GetDlgItem(page, kDimCheckboxId), BM_SETCHECK, DimEnabled() ? 1 : 0, 0);
      SetFocus(GetDlgItem(page, kDimCheckboxId));
      SendMessage(GetDlgItem(page, kOffCheckboxId), BM_SETCHECK, OffOnBattery() ? 1 : 0, 0);
      SendMessage(GetDlgItem(page, kOffExternalCheckId), BM_SETCHECK, OffOnExternal() ? 1 : 0, 0);
      return 0;
    case WM_DESTROY:
      if (g_bold_font) DeleteObject(g_bold_font);
      // Cleared so that no deleted handle stays behind; the next page creates its own font.
      g_bold_font = nullptr;
      return 0;
    case WM_KEYDOWN:
      // Both directions use the same moves: either checkbox leads to the tab control, and the tab
      // control to the dimming checkbox. The combo boxes and the external power box start no move,
      // so TAB leaves the focus on them.
      PageKey(page, wp, {{kDimCheckboxId, kTabStop}, {kOffCheckboxId, kTabStop}, {kTabStop, kDimCheckboxId}},
              {{kDimCheckboxId, kTabStop}, {kOffCheckboxId, kTabStop}, {kTabStop, kDimCheckboxId}});
      return 0;
    case WM_COMMAND:
      // The notification code in the high word is ignored; the control's current state is read
      // instead. Changed must run first, because the commit looks for differences in the settings
      // it updates.
      if (Changed(page, LOWORD(wp))) CommitSettings();
      return 0;
    case WM_CTLCOLORSTATIC:
      // A check box asks for its background through the static colour message too. The brush
      // matches the page class's background, so no differing rectangle shows behind its text.
      if (GetDlgCtrlID(reinterpret_cast<HWND>(lp)) == kOffExternalCheckId)
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_STATIC));
      return DefWindowProc(page, msg, wp, lp);
    default:
      return DefWindowProc(page, msg, wp, lp);
  }
}

}  // namespace

WNDPROC ReducePageProcedure() { return ReducePageProc; }

}  // namespace contrast
