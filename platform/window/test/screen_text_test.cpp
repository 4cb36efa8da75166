// Screens a person can read: Japanese text drawn from the font file's glyphs
// (each character its own ink, measured as wide as it is drawn), a multi-line
// edit box that scrolls by keys and by its bar, windows with scroll bars, and
// a row of ten tabs reached tab by tab through its arrows. Pictures are
// judged by their properties, never against stored images.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ce/common_controls.h"
#include "ce/controls.h"
#include "ce/dialog.h"
#include "ce/gdi.h"
#include "ce/keyboard.h"
#include "ce/menu.h"
#include "ce/message.h"
#include "ce/operate.h"
#include "ce/testing/wait_until.h"
#include "ce/window.h"
#include "operator_dialog.h"

namespace {

using namespace ce;

constexpr int kTabs = 108, kNotes = 1001, kList = 1002, kSendCheck = 1003, kTimeCombo = 1004, kDigits = 1005;
constexpr int kFirstLabel = 1200;

// Labels with every kind of character a program shows: kanji, kana,
// half-width katakana with their sound marks, full-width forms and ASCII.
const std::vector<std::u16string>& Labels() {
  static const std::vector<std::u16string> labels = {u"読み取りメッセージ", u"ﾊﾞｯｸﾗｲﾄを自動的に減光:",
                                                     u"バーコード数 ＡＢＣ１２３", u"OCR 無効 (Font) 1/2",
                                                     u"左から右。上から下"};
  return labels;
}

const std::vector<std::u16string>& TabTitles() {
  static const std::vector<std::u16string> titles = {u"一般",    u"読み取り", u"Code 39", u"Code 128", u"UPC/EAN",
                                                     u"ﾊﾞｰｺｰﾄﾞ", u"QR ｺｰﾄﾞ",  u"PDF417",  u"OCR",      u"ｲﾒｰｼﾞｬ"};
  return titles;
}

constexpr int kBoldLabel = kFirstLabel + 1;
HFONT g_bold = nullptr;

INT_PTR ScreenProc(HWND h, UINT msg, WPARAM wp, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG: {
      // A label in bold, made from the system font as a settings page makes it.
      LOGFONT lf;
      GetObject(GetStockObject(SYSTEM_FONT), sizeof lf, &lf);
      lf.lfWeight = FW_BOLD;
      g_bold = CreateFontIndirect(&lf);
      SendDlgItemMessage(h, kBoldLabel, WM_SETFONT, reinterpret_cast<WPARAM>(g_bold), 1);
      for (const auto& t : TabTitles()) {
        TCITEM item{TCIF_TEXT, 0, 0, t.c_str(), 0, -1, 0};
        SendDlgItemMessage(h, kTabs, TCM_INSERTITEM, 99, reinterpret_cast<LPARAM>(&item));
      }
      for (const char16_t* t : {u"5秒", u"10秒", u"30秒"})
        SendDlgItemMessage(h, kTimeCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
      SendDlgItemMessage(h, kTimeCombo, CB_SETCURSEL, 1, 0);
      SetDlgItemText(h, kDigits, u"3000");
      for (int i = 1; i <= 30; ++i) {
        std::string n = std::to_string(i);
        std::u16string row = u"項目 " + std::u16string(n.begin(), n.end());
        SendDlgItemMessage(h, kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str()));
      }
      return 1;
    }
    case WM_DESTROY:
      DeleteObject(g_bold);
      return 0;
    case WM_COMMAND:
      if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) EndDialog(h, LOWORD(wp));
      return 1;
    default:
      return 0;
  }
}

const DialogTemplate& ScreenDialog() {
  static const DialogTemplate t = [] {
    DialogTemplate d{.style = WS_POPUP | WS_CAPTION | WS_SYSMENU, .cx = 156, .cy = 180, .caption = u"画面"};
    d.items.push_back(Control(u"", kTabs, WC_TABCONTROL, WS_VISIBLE | WS_TABSTOP, 0, 0, 156, 20));
    for (std::size_t i = 0; i < Labels().size(); ++i)
      d.items.push_back(
          LText(Labels()[i], static_cast<int>(kFirstLabel + i), 4, static_cast<short>(24 + 10 * i), 150, 8));
    d.items.push_back(EditText(kNotes, 4, 76, 100, 40, ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL));
    d.items.push_back(Control(u"", kList, WC_LISTBOX, WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | WS_TABSTOP, 4,
                              122, 100, 40));
    // An 18-pixel check box, a drop-down list and a number, as settings
    // pages show them.
    d.items.push_back(AutoCheckBox(u"送信", kSendCheck, 108, 76, 46, 12));
    d.items.push_back(
        Control(u"", kTimeCombo, WC_COMBOBOX, WS_VISIBLE | CBS_DROPDOWNLIST | WS_TABSTOP, 108, 92, 46, 60));
    d.items.push_back(EditText(kDigits, 108, 110, 40, 12, ES_NUMBER));
    d.items.push_back(DefPushButton(u"OK", IDOK, 110, 164, 40, 14));
    return d;
  }();
  return t;
}

void WithScreen(const std::function<void(HWND)>& script) {
  test::RunDialogWithOperator(u"画面", ScreenDialog(), ScreenProc, script);
}

operate::ControlInfo Info(HWND d, int id) { return test::ControlOf(d, id); }

void PressKey(BYTE vk) {
  keybd_event(vk, 0, 0, 0);
  keybd_event(vk, 0, KEYEVENTF_KEYUP, 0);
}

int FirstLine(HWND d) { return static_cast<int>(SendDlgItemMessage(d, kNotes, EM_GETFIRSTVISIBLELINE, 0, 0)); }

// Saves the screen for a person to look at when ORVIK_KEEP_SCREENS names a
// folder (the tests judge properties only).
void KeepScreen(const operate::Image& screen, const char* name) {
  if (const char* keep = std::getenv("ORVIK_KEEP_SCREENS")) {
    std::string error;
    EXPECT_TRUE(operate::SavePng(screen, std::filesystem::path(keep) / name, &error)) << error;
  }
}

// The ink of a part of the picture: the pixels that differ from `paper`.
std::vector<bool> Ink(const operate::Image& img, const RECT& r, std::uint32_t paper) {
  std::vector<bool> ink;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) ink.push_back(img.At(x, y) != paper);
  return ink;
}

std::uint32_t Rgb(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

// The screen once two pictures in a row agree and `ready` holds for it (a
// window shows what it last painted, and its owner paints on its own time).
operate::Image SettledScreen(const std::function<bool(const operate::Image&)>& ready, const char* what) {
  operate::Image screen;
  EXPECT_TRUE(test::WaitUntil(
      [&] {
        operate::Image now = operate::CaptureScreen();
        bool settled = now.pixels == screen.pixels;
        screen = std::move(now);
        return settled && ready(screen);
      },
      what));
  return screen;
}

// How many pixels of a part of the picture have a colour.
int Count(const operate::Image& img, const RECT& r, std::uint32_t colour) {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) n += img.At(x, y) == colour;
  return n;
}

// A control's place on the screen, moved into its client area by `inset`.
RECT Inside(HWND d, int id, int inset = 0) {
  RECT r = Info(d, id).rect;
  InflateRect(&r, -inset, -inset);
  return r;
}

TEST(ScreenText, EveryJapaneseCharacterDrawsItsOwnGlyphAsWideAsItIsMeasured) {
  EXPECT_EQ(operate::ScreenTextNote(), "") << "the screen draws from a font file";
  WithScreen([](HWND d) {
    // What the labels measure, each in the font it is drawn in (a context
    // on a control starts with the control's font).
    std::vector<std::vector<int>> offsets;  // each label's pen positions
    std::vector<SIZE> extents;
    for (std::size_t l = 0; l < Labels().size(); ++l) {
      const std::u16string& label = Labels()[l];
      HWND control = GetDlgItem(d, static_cast<int>(kFirstLabel + l));
      HDC dc = GetDC(control);
      TEXTMETRIC tm;
      ASSERT_TRUE(GetTextMetrics(dc, &tm));
      EXPECT_EQ(tm.tmHeight, 12) << "the system font is 12 pixels high, as its dialog units assume";
      EXPECT_EQ(tm.tmWeight, kFirstLabel + static_cast<int>(l) == kBoldLabel ? FW_BOLD : FW_NORMAL);
      std::vector<int> at{0};
      for (std::size_t i = 1; i <= label.size(); ++i) {
        SIZE s;
        GetTextExtentPoint32(dc, std::u16string_view(label).substr(0, i), &s);
        at.push_back(s.cx);
      }
      offsets.push_back(at);
      extents.push_back(SIZE{at.back(), tm.tmHeight});
      ReleaseDC(control, dc);
    }
    ASSERT_TRUE(test::WaitUntil([&] { return Info(d, kNotes).visible; }, "the dialog is shown"));
    const std::uint32_t paper = Rgb(GetSysColor(COLOR_STATIC));
    // The screen shows what each window last painted: a shown dialog may not
    // have painted every label yet. Take the picture once every label has
    // ink and two pictures in a row agree.
    operate::Image screen = SettledScreen(
        [&](const operate::Image& img) {
          for (std::size_t l = 0; l < Labels().size(); ++l) {
            auto ink = Ink(img, Info(d, static_cast<int>(kFirstLabel + l)).rect, paper);
            if (std::find(ink.begin(), ink.end(), true) == ink.end()) return false;
          }
          return true;
        },
        "every label painted");
    ASSERT_FALSE(::testing::Test::HasFailure());

    std::map<std::pair<char16_t, bool>, std::vector<bool>> glyphs;  // by character and boldness
    for (std::size_t l = 0; l < Labels().size(); ++l) {
      const std::u16string& label = Labels()[l];
      RECT place = Info(d, static_cast<int>(kFirstLabel + l)).rect;
      // The whole label's ink lies within what it measures, and fills it but
      // for the side bearings of its first and last glyphs.
      RECT measured{place.left, place.top, place.left + extents[l].cx, place.top + extents[l].cy};
      int left = 1 << 20, right = -1, top = 1 << 20, bottom = -1;
      for (int y = place.top; y < place.bottom; ++y)
        for (int x = place.left; x < place.right; ++x)
          if (screen.At(x, y) != paper) {
            left = std::min(left, x), right = std::max(right, x + 1);
            top = std::min(top, y), bottom = std::max(bottom, y + 1);
          }
      ASSERT_GE(right, 0) << "label " << l << " left ink";
      EXPECT_GE(left, measured.left) << "label " << l;
      EXPECT_LE(right, measured.right) << "label " << l;
      EXPECT_LE(left - measured.left, 2) << "label " << l;
      EXPECT_LE(measured.right - right, 3) << "label " << l;
      EXPECT_GE(top, measured.top) << "label " << l;
      EXPECT_LE(bottom, measured.bottom) << "label " << l;
      // Each character's cell: ink for every character but the blank.
      for (std::size_t i = 0; i < label.size(); ++i) {
        RECT cell{place.left + offsets[l][i], place.top, place.left + offsets[l][i + 1], place.top + extents[l].cy};
        EXPECT_GT(cell.right, cell.left) << "character " << i << " of label " << l << " takes room";
        auto ink = Ink(screen, cell, paper);
        bool any = std::find(ink.begin(), ink.end(), true) != ink.end();
        if (label[i] == u' ') continue;
        EXPECT_TRUE(any) << "character " << i << " of label " << l << " left no ink";
        bool bold = kFirstLabel + static_cast<int>(l) == kBoldLabel;
        auto [it, fresh] = glyphs.emplace(std::make_pair(label[i], bold), ink);
        if (!fresh) {
          EXPECT_EQ(it->second, ink) << "the same character draws the same glyph";
        }
      }
    }
    // Different characters, different ink.
    std::set<std::vector<bool>> distinct;
    for (auto& [c, ink] : glyphs) distinct.insert(ink);
    EXPECT_EQ(distinct.size(), glyphs.size());
    EXPECT_GT(glyphs.size(), 40u);

    KeepScreen(screen, "japanese_dialog.png");
  });
}

TEST(ScreenText, FontsFollowHeightAndWeightAndMeasureWhatTheyDraw) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateCompatibleBitmap(dc, 200, 40);
  HGDIOBJ old_bmp = SelectObject(dc, bmp);
  struct Case {
    LONG height;
    LONG weight;
    LONG expect_line;
  };
  const std::u16string text = u"明るさ Bold";
  int normal_width = 0, normal_ink = 0;
  for (Case c : {Case{0, FW_NORMAL, 12}, Case{-16, FW_NORMAL, 16}, Case{16, FW_NORMAL, 16}, Case{0, FW_BOLD, 12}}) {
    LOGFONT lf{};
    lf.lfHeight = c.height;
    lf.lfWeight = c.weight;
    HFONT f = CreateFontIndirect(&lf);
    HGDIOBJ old = SelectObject(dc, f);
    TEXTMETRIC tm;
    ASSERT_TRUE(GetTextMetrics(dc, &tm));
    EXPECT_EQ(tm.tmHeight, c.expect_line) << "height " << c.height;
    EXPECT_EQ(tm.tmWeight, c.weight >= FW_BOLD ? FW_BOLD : FW_NORMAL);
    SIZE s;
    GetTextExtentPoint32(dc, text, &s);
    if (c.height == 0 && c.weight == FW_NORMAL) normal_width = s.cx;
    if (c.weight == FW_BOLD) {
      EXPECT_EQ(s.cx, normal_width) << "the bold strike keeps the dialog's cells";
    }
    if (c.height != 0) {
      EXPECT_GT(s.cx, normal_width) << "a larger font is wider";
    }
    // DT_CALCRECT measures the same, and the ink stays inside it.
    RECT r{0, 0, 200, 40};
    DrawText(dc, text, &r, DT_SINGLELINE | DT_CALCRECT);
    EXPECT_EQ(r.right, s.cx);
    EXPECT_EQ(r.bottom, tm.tmHeight);
    RECT all{0, 0, 200, 40};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    TextOut(dc, 0, 0, text);
    int right = 0, ink = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 200; ++x)
        if (GetPixel(dc, x, y) != RGB(255, 255, 255)) {
          right = std::max(right, x + 1);
          ++ink;
          EXPECT_LT(y, tm.tmHeight + 2);
        }
    if (c.height == 0 && c.weight == FW_NORMAL) normal_ink = ink;
    if (c.weight == FW_BOLD) {
      EXPECT_GT(ink, normal_ink * 5 / 4) << "bold strokes are heavier";
    }
    EXPECT_LE(right, s.cx);
    EXPECT_GE(right, s.cx - 3);
    SelectObject(dc, old);
    DeleteObject(f);
  }
  // Word break: a long Japanese line wraps within the width asked for.
  RECT narrow{0, 0, 60, 0};
  int h = DrawText(dc, u"ﾊﾞｯｸﾗｲﾄを自動的に減光します", &narrow, DT_WORDBREAK | DT_CALCRECT);
  EXPECT_GE(h, 36);
  EXPECT_LE(narrow.right, 60);
  SelectObject(dc, old_bmp);
  DeleteObject(bmp);
  DeleteDC(dc);
}

TEST(ScreenText, MultiLineEditScrollsByKeysAndByItsBar) {
  WithScreen([](HWND d) {
    HWND edit = GetDlgItem(d, kNotes);
    // Text comes in below the box: the caret, and the view, follow it.
    for (int i = 1; i <= 20; ++i) {
      std::string n = std::to_string(i);
      std::u16string line = (i > 1 ? u"\r\n" : u"") + std::u16string(u"読み取り ") + std::u16string(n.begin(), n.end());
      SendMessage(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(line.c_str()));
    }
    EXPECT_EQ(SendMessage(edit, EM_GETLINECOUNT, 0, 0), 20);
    int rows = 0;
    {
      SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
      ASSERT_TRUE(GetScrollInfo(edit, SB_VERT, &si));
      rows = static_cast<int>(si.nPage);
      EXPECT_EQ(si.nMax, 19);
      EXPECT_EQ(si.nPos, FirstLine(d));
    }
    ASSERT_GT(rows, 1);
    ASSERT_LT(rows, 20);
    EXPECT_EQ(FirstLine(d), 20 - rows) << "the last line is in view";
    EXPECT_TRUE(GetWindowLong(edit, GWL_STYLE) & WS_VSCROLL);

    // The bar: its up arrow, its page area, its down arrow.
    ASSERT_TRUE(operate::Click(d, u"1001:up"));
    EXPECT_TRUE(test::WaitUntil([&] { return FirstLine(d) == 20 - rows - 1; }, "the first line in view: 20 - rows - 1"))
        << FirstLine(d);
    ASSERT_TRUE(operate::Click(d, u"1001:page-up"));
    EXPECT_TRUE(test::WaitUntil([&] { return FirstLine(d) == 20 - rows - 1 - (rows - 1); },
                                "the first line in view: 20 - rows - 1 - (rows - 1)"))
        << FirstLine(d);
    ASSERT_TRUE(operate::Click(d, u"1001:down"));
    EXPECT_TRUE(
        test::WaitUntil([&] { return FirstLine(d) == 20 - 2 * rows + 1; }, "the first line in view: 20 - 2 * rows + 1"))
        << FirstLine(d);
    // A place on the bar (right of the client area) is a tap on the bar: its
    // top arrow is at the top of the box.
    RECT c;
    GetClientRect(edit, &c);
    std::string at = "1001@" + std::to_string(c.right + 6) + ",3";
    ASSERT_TRUE(operate::Click(d, std::u16string(at.begin(), at.end())));
    EXPECT_TRUE(test::WaitUntil([&] { return FirstLine(d) == 20 - 2 * rows; }, "the first line in view: 20 - 2 * rows"))
        << FirstLine(d);
    auto wrong = operate::Click(d, u"1001:sideways");
    EXPECT_FALSE(wrong);
    EXPECT_NE(wrong.error.find("no scroll part"), std::string::npos);

    // The keys: the caret goes to the top and the view with it, then down
    // a page.
    ASSERT_TRUE(operate::Click(d, u"1001@2,2"));
    ASSERT_TRUE(test::WaitUntil([&] { return Info(d, kNotes).focused; }, "the notes have the focus"));
    for (int i = 0; i < 20; ++i) PressKey(VK_UP);
    EXPECT_TRUE(test::WaitUntil([&] { return FirstLine(d) == 0; }, "the first line in view: 0")) << FirstLine(d);
    PressKey(VK_NEXT);
    EXPECT_TRUE(test::WaitUntil([&] { return FirstLine(d) == rows; }, "the first line in view: rows")) << FirstLine(d);
    DWORD from = 0;
    SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), 0);
    EXPECT_EQ(SendMessage(edit, EM_LINEFROMCHAR, from, 0), rows);
    // EM_LINESCROLL moves the view and leaves the caret; EM_SCROLLCARET
    // brings the view back.
    SendMessage(edit, EM_LINESCROLL, 0, -3);
    EXPECT_EQ(FirstLine(d), rows - 3);
    SendMessage(edit, EM_SCROLLCARET, 0, 0);
    EXPECT_EQ(FirstLine(d), 1);
    ASSERT_TRUE(operate::Select(d, kTabs, u"ｲﾒｰｼﾞｬ"));
    ASSERT_TRUE(test::WaitUntil([&] { return Info(d, kTabs).state == u"selected: ｲﾒｰｼﾞｬ"; }, "the last tab is chosen"));
    KeepScreen(operate::CaptureScreen(), "scrolled_notes.png");
  });
}

TEST(ScreenText, ListBoxShowsItsBarAndReachesRowsBelow) {
  WithScreen([](HWND d) {
    HWND list = GetDlgItem(d, kList);
    EXPECT_TRUE(GetWindowLong(list, GWL_STYLE) & WS_VSCROLL) << "30 rows do not fit";
    auto shown = Info(d, kList);
    ASSERT_FALSE(shown.items.empty());
    EXPECT_EQ(shown.items.front(), u"項目 1");
    EXPECT_EQ(shown.item_rects.size(), shown.items.size());
    EXPECT_TRUE(operate::Select(d, kList, u"項目 27"));
    EXPECT_TRUE(test::WaitUntil([&] { return Info(d, kList).state == u"selected: 項目 27"; }, "row 27 is chosen"));
    EXPECT_GT(SendMessage(list, LB_GETTOPINDEX, 0, 0), 0);
    EXPECT_TRUE(operate::Select(d, kList, u"項目 2"));
    EXPECT_TRUE(test::WaitUntil([&] { return Info(d, kList).state == u"selected: 項目 2"; }, "row 2 is chosen"));
    auto none = operate::Select(d, kList, u"項目 31");
    EXPECT_FALSE(none);
    EXPECT_NE(none.error.find("shows no"), std::string::npos) << none.error;
  });
}

TEST(ScreenText, TenTabsAreReachedOneByOneThroughTheRowsArrows) {
  WithScreen([](HWND d) {
    auto tabs = Info(d, kTabs);
    ASSERT_EQ(tabs.items.size(), 10u);
    ASSERT_EQ(tabs.item_rects.size(), 10u);
    EXPECT_TRUE(IsRectEmpty(&tabs.item_rects[9])) << "the last tab is out of view at first";
    // The arrows move the row, not the choice.
    ASSERT_TRUE(operate::Click(d, u"108:right"));
    EXPECT_TRUE(
        test::WaitUntil([&] { return IsRectEmpty(&Info(d, kTabs).item_rects[0]); }, "the first tab left the view"));
    EXPECT_EQ(Info(d, kTabs).state, u"selected: 一般");
    ASSERT_TRUE(operate::Click(d, u"108:left"));
    EXPECT_TRUE(
        test::WaitUntil([&] { return !IsRectEmpty(&Info(d, kTabs).item_rects[0]); }, "the first tab is back in view"));
    // Every tab in turn, there and back.
    std::vector<std::u16string> order = TabTitles();
    for (int pass = 0; pass < 2; ++pass) {
      for (const auto& title : order) {
        ASSERT_TRUE(operate::Select(d, kTabs, title)) << pass;
        EXPECT_TRUE(test::WaitUntil([&] { return Info(d, kTabs).state == u"selected: " + title; }, "the tab is chosen"))
            << pass;
        auto now = Info(d, kTabs);
        std::size_t k =
            static_cast<std::size_t>(std::find(now.items.begin(), now.items.end(), title) - now.items.begin());
        EXPECT_FALSE(IsRectEmpty(&now.item_rects[k])) << "the chosen tab is in view";
      }
      std::reverse(order.begin(), order.end());
    }
    EXPECT_FALSE(operate::Select(d, kTabs, u"無い"));
  });
}

LRESULT ScrollingProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  static std::vector<WORD>* seen = nullptr;
  if (msg == WM_USER) seen = reinterpret_cast<std::vector<WORD>*>(lp);
  if (msg == WM_VSCROLL && seen) seen->push_back(LOWORD(wp));
  return DefWindowProc(h, msg, wp, lp);
}

TEST(ScreenText, WindowScrollBarsComeWithSomethingToScrollAndReportTaps) {
  WNDCLASS wc{};
  wc.lpfnWndProc = ScrollingProc;
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = u"Scrolling";
  ASSERT_NE(RegisterClass(&wc), 0);
  HWND w = CreateWindowEx(0, u"Scrolling", u"Scrolling", WS_POPUP | WS_VISIBLE | WS_BORDER, 0, 0, 120, 100, nullptr,
                          nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  std::vector<WORD> seen;
  SendMessage(w, WM_USER, 0, reinterpret_cast<LPARAM>(&seen));
  RECT before;
  GetClientRect(w, &before);
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 9, 10, 0, 0};
  SetScrollInfo(w, SB_VERT, &si, 1);
  EXPECT_FALSE(GetWindowLong(w, GWL_STYLE) & WS_VSCROLL) << "nothing to scroll: no bar";
  si.nMax = 49;
  EXPECT_EQ(SetScrollInfo(w, SB_VERT, &si, 1), 0);
  EXPECT_TRUE(GetWindowLong(w, GWL_STYLE) & WS_VSCROLL);
  RECT after;
  GetClientRect(w, &after);
  EXPECT_EQ(after.right, before.right - GetSystemMetrics(SM_CXVSCROLL));
  EXPECT_EQ(SetScrollPos(w, SB_VERT, 100, 1), 0);
  EXPECT_EQ(GetScrollPos(w, SB_VERT), 40) << "held at the last page";
  SetScrollPos(w, SB_VERT, 20, 1);
  for (const char16_t* part : {u":down", u":page-up", u":page-down", u":up"}) ASSERT_TRUE(operate::Click(w, part));
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  EXPECT_EQ(seen, (std::vector<WORD>{SB_LINEDOWN, SB_ENDSCROLL, SB_PAGEUP, SB_ENDSCROLL, SB_PAGEDOWN, SB_ENDSCROLL,
                                     SB_LINEUP, SB_ENDSCROLL}));
  EXPECT_FALSE(operate::Click(w, u":left")) << "no horizontal bar";
  // The bar is on the screen: its arrows drawn at the right edge.
  operate::Image screen = operate::CaptureScreen();
  EXPECT_NE(screen.At(120 - 7, 6), 0xFFFFFFu);
  DestroyWindow(w);
}

int TextWidth(std::u16string_view text) {
  HDC dc = CreateCompatibleDC(nullptr);
  SIZE size{};
  GetTextExtentPoint32(dc, text, &size);
  DeleteDC(dc);
  return size.cx;
}

// The ink a text leaves drawn alone in the system font: how many pixels.
int InkOfText(std::u16string_view text) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateCompatibleBitmap(dc, 200, 20);
  HGDIOBJ old = SelectObject(dc, bmp);
  RECT all{0, 0, 200, 20};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  TextOut(dc, 0, 0, text);
  int n = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 200; ++x) n += GetPixel(dc, x, y) == RGB(0, 0, 0);
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
  return n;
}

TEST(ScreenText, TabLabelsShowWholeInFrontAndBehind) {
  WithScreen([](HWND d) {
    auto tabs = Info(d, kTabs);
    ASSERT_EQ(tabs.state, u"selected: 一般");
    // Each tab in view: its label's ink, between its side edges, is all the
    // ink the label leaves drawn alone (no row lost under an edge).
    auto label_ink = [&](const operate::Image& screen, std::size_t i) {
      RECT t = tabs.item_rects[i];
      RECT on_screen{tabs.rect.left + t.left + 2, tabs.rect.top + t.top, tabs.rect.left + t.right - 2,
                     tabs.rect.top + t.bottom};
      return Count(screen, on_screen, 0x000000);
    };
    std::vector<std::size_t> shown;  // the tabs wholly in view
    for (std::size_t i = 0; i < tabs.items.size(); ++i)
      if (tabs.item_rects[i].right - tabs.item_rects[i].left == TextWidth(tabs.items[i]) + 12) shown.push_back(i);
    ASSERT_GE(shown.size(), 3u) << "the first tabs are in view";
    operate::Image screen =
        SettledScreen([&](const operate::Image& img) { return label_ink(img, 0) > 0; }, "the tabs are painted");
    for (std::size_t i : shown)
      EXPECT_EQ(label_ink(screen, i), InkOfText(tabs.items[i]))
          << "tab " << i << (i == 0 ? " (in front)" : " (behind)");
    KeepScreen(screen, "tabs.png");
  });
}

TEST(ScreenText, AFocusedCheckBoxHasItsFocusRectangleRoundItsText) {
  WithScreen([](HWND d) {
    const RECT box = Inside(d, kSendCheck);
    // The text's ink, unfocused: right of the 13-pixel box.
    RECT text_part{box.left + 14, box.top, box.right, box.bottom};
    auto text_ink = [&](const operate::Image& img) { return Count(img, text_part, 0x000000); };
    const int whole = InkOfText(u"送信");
    operate::Image before =
        SettledScreen([&](const operate::Image& img) { return text_ink(img) == whole; }, "the check box is painted");
    int top = box.bottom, bottom = box.top;
    for (int y = text_part.top; y < text_part.bottom; ++y)
      for (int x = text_part.left; x < text_part.right; ++x)
        if (before.At(x, y) == 0) top = std::min(top, y), bottom = std::max(bottom, y + 1);
    ASSERT_LT(top, bottom);

    ASSERT_TRUE(operate::Click(d, kSendCheck));
    ASSERT_TRUE(test::WaitUntil([&] { return Info(d, kSendCheck).focused; }, "the check box has the focus"));
    operate::Image after = SettledScreen(
        [&](const operate::Image& img) {
          for (int y = text_part.top; y < text_part.bottom; ++y)
            for (int x = text_part.left; x < text_part.right; ++x)
              if ((y < top || y >= bottom) && img.At(x, y) != before.At(x, y)) return true;
          return false;
        },
        "the focus rectangle shows above and below the text");
    // The rows of the text are as they were, but for the rectangle's sides.
    int changed_in_text = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = text_part.left; x < text_part.right; ++x)
        if (before.At(x, y) == 0 && after.At(x, y) != 0) ++changed_in_text;
    EXPECT_EQ(changed_in_text, 0) << "the focus rectangle crosses the text";
    EXPECT_EQ(text_ink(after) >= whole, true);
    KeepScreen(after, "focused_check_box.png");
  });
}

TEST(ScreenText, ADropDownListShowsItsFocusAndEscapeClosesOnlyItsList) {
  WithScreen([](HWND d) {
    const RECT face = Inside(d, kTimeCombo, 1);
    const std::uint32_t highlight = Rgb(GetSysColor(COLOR_HIGHLIGHT));
    SettledScreen([&](const operate::Image& img) { return Count(img, face, 0x000000) > 0; }, "the list is painted");
    EXPECT_EQ(Count(operate::CaptureScreen(), face, highlight), 0) << "no focus, no highlight";
    // A tap opens the list; ESC closes the list, and only the list.
    ASSERT_TRUE(operate::Click(d, kTimeCombo));
    HWND combo = GetDlgItem(d, kTimeCombo);
    ASSERT_TRUE(test::WaitUntil([&] { return SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0) == 1; }, "the list opens"));
    PressKey(VK_ESCAPE);
    ASSERT_TRUE(test::WaitUntil([&] { return SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0) == 0; }, "the list closes"));
    EXPECT_TRUE(IsWindowVisible(d)) << "the dialog stays";
    EXPECT_EQ(Info(d, kTimeCombo).state, u"selected: 10秒") << "the choice stays";
    EXPECT_TRUE(Info(d, kTimeCombo).focused);
    operate::Image focused =
        SettledScreen([&](const operate::Image& img) { return Count(img, face, highlight) > 0; }, "the focus shows");
    KeepScreen(focused, "focused_combo.png");
    // The focus moves on: the highlight goes.
    PressKey(VK_TAB);
    ASSERT_TRUE(test::WaitUntil([&] { return !Info(d, kTimeCombo).focused; }, "the focus moves on"));
    SettledScreen([&](const operate::Image& img) { return Count(img, face, highlight) == 0; }, "the focus is gone");
  });
}

TEST(ScreenText, TheCaretAtTheStartStandsClearOfTheFirstDigit) {
  WithScreen([](HWND d) {
    const RECT field = Inside(d, kDigits, 1);
    const int whole = InkOfText(u"3000");
    operate::Image before = SettledScreen(
        [&](const operate::Image& img) { return Count(img, field, 0x000000) == whole; }, "the number is painted");
    ASSERT_TRUE(operate::Click(d, kDigits));
    ASSERT_TRUE(test::WaitUntil([&] { return Info(d, kDigits).focused; }, "the number has the focus"));
    PressKey(VK_HOME);
    HWND edit = GetDlgItem(d, kDigits);
    ASSERT_TRUE(test::WaitUntil(
        [&] {
          DWORD from = 1, to = 1;
          SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
          return from == 0 && to == 0;
        },
        "the caret is at the start"));
    operate::Image after = SettledScreen([&](const operate::Image& img) { return Count(img, field, 0x000000) > whole; },
                                         "the caret shows");
    // The caret's columns: where the picture gained ink. Each has a blank
    // column between it and the digits' ink, and the digits are untouched.
    int caret_right = -1, ink_left = 1 << 20;
    for (int y = field.top; y < field.bottom; ++y)
      for (int x = field.left; x < field.right; ++x) {
        if (before.At(x, y) == 0) ink_left = std::min(ink_left, x);
        if (before.At(x, y) != 0 && after.At(x, y) == 0) caret_right = std::max(caret_right, x);
        EXPECT_FALSE(before.At(x, y) == 0 && after.At(x, y) != 0) << "a digit lost ink at " << x << "," << y;
      }
    ASSERT_GE(caret_right, 0);
    EXPECT_LE(caret_right, ink_left - 2) << "the caret touches the first digit";
    KeepScreen(after, "caret.png");
  });
}

TEST(ScreenText, MenuSeparatorsShowAndEveryItemsTextStartsInOneColumn) {
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = u"MenuOwner";
  RegisterClass(&wc);
  HWND owner = CreateWindowEx(0, u"MenuOwner", u"MenuOwner", WS_POPUP | WS_VISIBLE, 0, 0, 240, 294, nullptr, nullptr,
                              nullptr, nullptr);
  ASSERT_NE(owner, nullptr);
  HMENU menu = CreatePopupMenu();
  AppendMenu(menu, MF_STRING, 11, u"3000 msec");
  AppendMenu(menu, MF_STRING | MF_CHECKED, 12, u"LED");
  AppendMenu(menu, MF_SEPARATOR, 0, u"");
  AppendMenu(menu, MF_STRING | MF_CHECKED, 13, u"ブザー");
  AppendMenu(menu, MF_STRING, 14, u"終了");
  std::thread op([] {
    HWND popup = operate::WaitForWindow(u"Menu", u"", 10000);
    ASSERT_NE(popup, nullptr);
    auto info = operate::DescribeWindow(popup);
    ASSERT_TRUE(info);
    std::map<int, operate::ControlInfo> items;
    for (const auto& c : info->controls) items[c.id] = c;
    ASSERT_EQ(items.size(), 4u) << "a separator is no item";
    // The listing: the item's text, its check as its state.
    EXPECT_EQ(items[12].text, u"LED");
    EXPECT_EQ(items[12].state, u"checked");
    EXPECT_EQ(items[11].state, u"");
    // Checked or not, every text starts at the same place; the marks stand
    // left of it, in the menu's text colour.
    for (int id : {12, 13, 14}) EXPECT_EQ(items[id].rect.left, items[11].rect.left) << id;
    const std::uint32_t text_colour = Rgb(GetSysColor(COLOR_MENUTEXT));
    operate::Image screen = SettledScreen(
        [&](const operate::Image& img) { return Count(img, items[14].rect, text_colour) > 0; }, "the menu is painted");
    auto mark_ink = [&](int id) {
      RECT r = items[id].rect;
      return Count(screen, RECT{info->rect.left + 1, r.top, r.left, r.bottom}, text_colour);
    };
    EXPECT_GT(mark_ink(12), 5);
    EXPECT_GT(mark_ink(13), 5);
    EXPECT_EQ(mark_ink(11), 0);
    EXPECT_EQ(mark_ink(14), 0);
    // Between LED and ブザー a line across the menu.
    const std::uint32_t shadow = Rgb(GetSysColor(COLOR_BTNSHADOW));
    int widest = 0;
    for (int y = items[12].rect.bottom; y < items[13].rect.top; ++y)
      widest = std::max(widest, Count(screen, RECT{info->rect.left, y, info->rect.right, y + 1}, shadow));
    EXPECT_GT(widest, (info->rect.right - info->rect.left) * 3 / 4) << "the separator shows";
    KeepScreen(screen, "menu.png");
    EXPECT_TRUE(operate::Click(popup, 14));
  });
  EXPECT_EQ(TrackPopupMenuEx(menu, TPM_RETURNCMD, 40, 60, owner, nullptr), 14);
  op.join();
  DestroyMenu(menu);
  DestroyWindow(owner);
}

// Where each line of a multi-line box starts, as the box reports it.
std::vector<std::u16string> BoxLines(HWND edit) {
  std::vector<std::u16string> lines;
  const std::u16string text = GetWindowText(edit);
  const int count = static_cast<int>(SendMessage(edit, EM_GETLINECOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    auto start = static_cast<std::size_t>(SendMessage(edit, EM_LINEINDEX, static_cast<WPARAM>(i), 0));
    auto length = static_cast<std::size_t>(SendMessage(edit, EM_LINELENGTH, start, 0));
    lines.push_back(text.substr(start, length));
  }
  return lines;
}

TEST(ScreenText, JapaneseLinesNeverStartWithClosingMarksNorEndWithOpeningOnes) {
  // Each text fills the box's width (13 full-width cells) so that the break
  // would fall just before a closing mark or just after an opening one.
  struct Case {
    const char16_t* text;
    const char16_t* second_line_starts;
  };
  const Case cases[] = {
      {u"受信したファイルを復元した。次に進みます", u"た。"},
      {u"送信先の端末を確認しますか、よろしいですか", u"か、"},
      {u"全データの送信が正常に終わったので", u"わっ"},
      {u"ﾊﾞｯｸﾗｲﾄの明るさを変更ｼﾏｼﾀﾖ｡次へ", u"ﾖ｡"},
      {u"キャプチャ画像の保存先は「\\My Documents」です", u"「\\My"},
  };
  HWND box = CreateWindowEx(0, WC_EDIT, u"", WS_POPUP | ES_MULTILINE | ES_READONLY, 0, 0, 13 * 12 + 6, 100, nullptr,
                            nullptr, nullptr, nullptr);
  ASSERT_NE(box, nullptr);
  for (const Case& c : cases) {
    SetWindowText(box, c.text);
    auto lines = BoxLines(box);
    ASSERT_GE(lines.size(), 2u) << "the text wraps";
    std::u16string all;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      all += lines[i];
      EXPECT_FALSE(lines[i].empty());
      if (i > 0) {
        EXPECT_EQ(std::u16string_view(u"、。」）ーっ｡").find(lines[i].front()), std::u16string_view::npos)
            << "line " << i << " starts with a closing mark";
      }
      if (i + 1 < lines.size()) {
        EXPECT_NE(lines[i].back(), u'「') << "line " << i << " ends with an opening mark";
      }
    }
    EXPECT_EQ(all, std::u16string(c.text)) << "no character lost";
    EXPECT_EQ(lines[1].substr(0, std::char_traits<char16_t>::length(c.second_line_starts)), c.second_line_starts);
  }
  DestroyWindow(box);
}

}  // namespace
