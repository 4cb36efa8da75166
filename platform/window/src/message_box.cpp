// Message boxes: a dialog made for the text, the icon and the buttons that
// the flags ask for, run modally over the owner.
#include "ce/message_box.h"

#include <algorithm>
#include <vector>

#include "ce/controls.h"
#include "ce/dialog.h"
#include "ce/gdi.h"
#include "ce/locale.h"
#include "ce/message.h"
#include "ce/resource.h"
#include "dialog_internal.h"
#include "gdi_internal.h"
#include "screen_font.h"
#include "window_system.h"

namespace ce {

using namespace win;

namespace {

// A button's text in English and in Japanese.
struct ButtonDef {
  int id;
  const char16_t* english;
  const char16_t* japanese;
};

constexpr ButtonDef kOk{IDOK, u"OK", u"OK"};
constexpr ButtonDef kCancel{IDCANCEL, u"Cancel", u"キャンセル"};
constexpr ButtonDef kAbort{IDABORT, u"Abort", u"中止"};
constexpr ButtonDef kRetry{IDRETRY, u"Retry", u"再試行"};
constexpr ButtonDef kIgnore{IDIGNORE, u"Ignore", u"無視"};
constexpr ButtonDef kYes{IDYES, u"Yes", u"はい"};
constexpr ButtonDef kNo{IDNO, u"No", u"いいえ"};

// The order here is both the left-to-right order on screen and the order in which the
// default-button flags count. Unknown types fall back to a lone OK, so the result is never empty;
// MessageBoxProc and MessageBox both compute buttons.size() - 1 and depend on that.
std::vector<ButtonDef> ButtonsOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {kOk, kCancel};
    case MB_ABORTRETRYIGNORE: return {kAbort, kRetry, kIgnore};
    case MB_YESNOCANCEL: return {kYes, kNo, kCancel};
    case MB_YESNO: return {kYes, kNo};
    case MB_RETRYCANCEL: return {kRetry, kCancel};
    default: return {kOk};
  }
}

}  // namespace

// Compares whole names and folds only A to Z, so "CANCEL" gives IDCANCEL while "Can" gives 0. Zero
// means no standard answer has that name, and callers must test for it before comparing it with a
// control's id.
int win::MessageBoxAnswerId(std::u16string_view english) {
  auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; };
  for (const ButtonDef& b : {kOk, kCancel, kAbort, kRetry, kIgnore, kYes, kNo}) {
    std::u16string_view name(b.english);
    if (name.size() == english.size() && std::equal(name.begin(), name.end(), english.begin(),
                                                    [&](char16_t a, char16_t c) { return lower(a) == lower(c); }))
      return b.id;
  }
  return 0;
}

namespace {

constexpr int kIconId = 20;
constexpr int kTextId = 0xFFFF;

// Both conversions round up, so a control never gets fewer units than its pixels need. Were a cell
// 8 pixels wide, 50 pixels would become (200 + 7) / 8 = 25 units.
int PixelsToDluX(int px) { return (px * 4 + kCellWidth - 1) / kCellWidth; }
int PixelsToDluY(int px) { return (px * 8 + kCellHeight - 1) / kCellHeight; }

// The only or the cancelling button answers a close; a box with Yes and No
// and nothing else cannot be closed that way.
int CloseAnswer(UINT type) {
  auto buttons = ButtonsOf(type);
  for (auto& b : buttons)
    if (b.id == IDCANCEL) return IDCANCEL;
  if (buttons.size() == 1) return buttons[0].id;
  // Abort/Retry/Ignore ends here as well as Yes/No. Zero tells the WM_COMMAND branch to swallow
  // the close and leave the box open.
  return 0;
}

INT_PTR MessageBoxProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG: {
      // The flags arrive only with this message, so they are kept in the window; WM_COMMAND reads
      // them back to work out what a close should answer.
      SetWindowLongPtr(h, DWL_USER, lp);
      UINT type = static_cast<UINT>(lp);
      UINT icon = type & MB_ICONMASK;
      if (icon) {
        int which = icon == MB_ICONHAND       ? IDI_HAND
                    : icon == MB_ICONQUESTION ? IDI_QUESTION
                    : icon == MB_ICONEXCLAMATION ? IDI_EXCLAMATION
                                                 : IDI_ASTERISK;
        SendDlgItemMessage(h, kIconId, STM_SETICON, reinterpret_cast<WPARAM>(LoadIcon(nullptr, which)), 0);
      }
      auto buttons = ButtonsOf(type);
      // The default-button bits shifted down by 8 give an index, held to the last button there is.
      // MB_DEFBUTTON3 on a Yes/No box gives 2, cut to 1, so No becomes the default.
      std::size_t def = std::min<std::size_t>((type & MB_DEFMASK) >> 8, buttons.size() - 1);
      SendMessage(h, DM_SETDEFID, static_cast<WPARAM>(buttons[def].id), 0);
      SetFocus(GetDlgItem(h, buttons[def].id));
      MessageBeep(type);
      // By the Windows dialog convention, zero says that the procedure has set the focus itself; a
      // nonzero answer would ask for the focus to go to the first control instead of the default
      // button.
      return 0;
    }
    case WM_COMMAND: {
      int id = LOWORD(wp);
      UINT type = static_cast<UINT>(GetWindowLongPtr(h, DWL_USER));
      // A close comes in as IDCANCEL even when the box has no such button. It is translated to a
      // button that does exist: on a box with only OK, the caller gets IDOK.
      if (id == IDCANCEL && !GetDlgItem(h, IDCANCEL)) {
        id = CloseAnswer(type);
        if (id == 0) return 1;
      }
      if (GetDlgItem(h, id)) EndDialog(h, id);
      return 1;
    }
    default:
      return 0;
  }
}

}  // namespace

int MessageBox(HWND owner, std::u16string_view text, std::u16string_view caption, UINT type) {
  auto buttons = ButtonsOf(type);
  const bool japanese = SystemSpeaksJapanese();  // the buttons speak the terminal's language
  bool has_icon = (type & MB_ICONMASK) != 0;
  SIZE screen = ScreenSize();
  constexpr int kMargin = 8, kButtonH = 20, kGap = 6, kIcon = 32;
  // The text may use what is left of the screen after both margins, 8 spare pixels and the icon
  // column. On a screen 240 wide with an icon that is 240 - 16 - 8 - 40 = 176 pixels.
  int max_text = screen.cx - 2 * kMargin - 8 - (has_icon ? kIcon + kMargin : 0);
  auto font = SystemFont();
  // Every button as wide as the widest text needs, at least 50 pixels.
  int button_w = 50;
  for (auto& b : buttons) button_w = std::max(button_w, font->Width(japanese ? b.japanese : b.english) + 12);
  auto lines = WrapText(*font, text, max_text, true);
  int text_w = 0;
  for (auto& l : lines) text_w = std::max(text_w, font->Width(l));
  int text_h = static_cast<int>(lines.size()) * font->Height();
  int buttons_w = static_cast<int>(buttons.size()) * button_w + static_cast<int>(buttons.size() - 1) * kGap;
  int body_w = (has_icon ? kIcon + kMargin : 0) + text_w;
  int caption_w = font->Width(caption) + 30;
  // The widest of body, button row, caption and 80 pixels decides, plus the margins. With an icon
  // and 100 pixels of text the body is 140; one 50-pixel button and a 90-pixel caption need less,
  // so the client area is 156 wide. The screen's width less 8 caps it.
  int client_w = std::min<int>(screen.cx - 8, std::max({body_w, buttons_w, caption_w, 80}) + 2 * kMargin);
  int body_h = std::max(text_h, has_icon ? kIcon : 0);
  int client_h = kMargin + body_h + kMargin + kButtonH + kMargin;

  DialogTemplate t;
  t.style = DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU;
  t.ex_style = (type & MB_TOPMOST) ? WS_EX_TOPMOST : 0;
  t.cx = static_cast<short>(PixelsToDluX(client_w));
  t.cy = static_cast<short>(PixelsToDluY(client_h));
  t.caption = std::u16string(caption);
  int text_x = kMargin + (has_icon ? kIcon + kMargin : 0);
  if (has_icon)
    t.items.push_back(Control(u"", kIconId, WC_STATIC, SS_ICON | WS_VISIBLE, static_cast<short>(PixelsToDluX(kMargin)),
                              static_cast<short>(PixelsToDluY(kMargin)), static_cast<short>(PixelsToDluX(kIcon)),
                              static_cast<short>(PixelsToDluY(kIcon))));
  // SS_NOPREFIX keeps an ampersand in the message as a plain character instead of an underline
  // mark. The width runs to the right margin plus one more cell, so the control is a little wider
  // than the measured text.
  t.items.push_back(Control(text, kTextId, WC_STATIC, SS_LEFT | SS_NOPREFIX | WS_VISIBLE,
                            static_cast<short>(PixelsToDluX(text_x)), static_cast<short>(PixelsToDluY(kMargin)),
                            static_cast<short>(PixelsToDluX(client_w - text_x - kMargin + kCellWidth)),
                            static_cast<short>(PixelsToDluY(body_h))));
  int bx = (client_w - buttons_w) / 2, by = kMargin + body_h + kMargin;
  for (auto& b : buttons) {
    t.items.push_back(PushButton(japanese ? b.japanese : b.english, b.id, static_cast<short>(PixelsToDluX(bx)),
                                 static_cast<short>(PixelsToDluY(by)), static_cast<short>(PixelsToDluX(button_w)),
                                 static_cast<short>(PixelsToDluY(kButtonH))));
    bx += button_w + kGap;
  }
  HWND dlg = CreateDialogFromTemplate(nullptr, t, owner, MessageBoxProc, static_cast<LPARAM>(type), false, true);
  // Zero is none of the button ids, so a caller can tell a box that could not be made from an
  // answered one.
  if (!dlg) return 0;
  return static_cast<int>(RunModalDialog(dlg, owner));
}

BOOL MessageBeep(UINT) { return 1; }

}  // namespace ce
