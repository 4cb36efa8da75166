// The edit control: single- and multi-line text entry with a caret and a
// selection, a text limit, clipboard commands and change notifications. Its
// text is the window text. A multi-line box wraps its lines to its width
// (unless it scrolls sideways), keeps the caret in view as text comes in,
// and scrolls by keys, by its scroll bars and by EM_LINESCROLL. Lines,
// caret places and taps are measured in the glyphs that are drawn.
#include <algorithm>
#include <cwctype>
#include <string>

#include "ce/clipboard.h"
#include "ce/controls.h"
#include "ce/keyboard.h"
#include "ce/message.h"
#include "ce/message_box.h"
#include "control_support.h"
#include "gdi_internal.h"
#include "screen_font.h"
#include "window_system.h"

namespace ce::win {

namespace {

// Runs the text box: EditProc receives the messages and hands them to helpers that share one
// EditState, made at WM_NCCREATE and freed at WM_NCDESTROY. The text itself stays in the window
// record. Typing, pasting and deleting end in ReplaceSelection, which stores the new text and
// calls Changed to scroll, repaint and notify the parent. No layout is kept between messages:
// Measure builds a View from the current text, font and size, and SettleView then brings the
// scroll positions back within it.
struct EditState {
  std::size_t limit = kDefaultEditLimit;
  std::size_t sel_start = 0;  // anchor
  std::size_t sel_end = 0;    // caret
  bool modified = false;
  bool focus = false;
  // 0 shows the text as it is; another value is drawn in place of each character of a single-line
  // box.
  char16_t password = 0;
  int scroll_x = 0;   // pixels scrolled left (single-line, and lines that do not wrap)
  int top_line = 0;   // multi-line: the first line in view
  // Negative means that no column is held, and the next vertical move takes it from the caret.
  int goal_x = -1;    // multi-line: the caret's column kept while it moves up and down
  bool vbar = false;  // made with WS_VSCROLL / WS_HSCROLL
  bool hbar = false;
};

DWORD Style(HWND h) { return static_cast<DWORD>(GetWindowLong(h, GWL_STYLE)); }
bool Multi(HWND h) { return (Style(h) & ES_MULTILINE) != 0; }

// Returns a copy made under the lock, so a caller works on a snapshot and must use StoreText to
// put a change back.
std::u16string Text(HWND h) {
  auto w = Find(h);
  if (!w) return {};
  Guard g(Lock());
  return w->text;
}

void StoreText(HWND h, std::u16string text) {
  auto w = Find(h);
  if (!w) return;
  Guard g(Lock());
  w->text = std::move(text);
}

// The anchor lies after the caret when a selection was extended backwards, so code that needs a
// range asks these two instead of reading the ends directly.
std::size_t SelLow(const EditState& s) { return std::min(s.sel_start, s.sel_end); }
std::size_t SelHigh(const EditState& s) { return std::max(s.sel_start, s.sel_end); }

void KeepCaretInView(HWND h, EditState* s);

// Expects the new text and selection to be stored already: the view is measured from them, and the
// parent may read the text while it handles the notifications.
void Changed(HWND h, EditState* s) {
  s->modified = true;
  KeepCaretInView(h, s);
  InvalidateRect(h, nullptr, 1);
  NotifyParent(h, EN_UPDATE);
  NotifyParent(h, EN_CHANGE);
}

// What a person can put in: the control's rules applied to the text.
std::u16string Filter(HWND h, std::u16string_view in) {
  DWORD style = Style(h);
  std::u16string out;
  for (std::size_t i = 0; i < in.size(); ++i) {
    char16_t c = in[i];
    if (!Multi(h) && (c == u'\r' || c == u'\n')) break;  // one line only
    // A bare line feed gets a carriage return in front, so "a\nb" becomes "a\r\nb"; an existing
    // pair is kept as it is. The caret and deletion code counts on line breaks being pairs.
    if (Multi(h) && c == u'\n' && (out.empty() || out.back() != u'\r')) out.push_back(u'\r');
    if (style & ES_NUMBER && !(c >= u'0' && c <= u'9')) continue;
    // Only the ASCII letters change case; their two cases lie 0x20 apart, so 0x61 becomes 0x41.
    if (style & ES_UPPERCASE && c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 0x20);
    if (style & ES_LOWERCASE && c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 0x20);
    out.push_back(c);
  }
  return out;
}

// Replaces the selection. `limited` applies the text limit (what the person
// types or pastes); returns false when nothing could be put in.
bool ReplaceSelection(HWND h, EditState* s, std::u16string_view insert, bool limited) {
  std::u16string text = Text(h);
  // Both ends are clamped because substr throws for a start beyond the end of the text.
  std::size_t lo = std::min(SelLow(*s), text.size()), hi = std::min(SelHigh(*s), text.size());
  std::u16string add(insert);
  if (limited) {
    // Only the text that stays counts against the limit: with limit 10, 8 characters and 3 of them
    // selected, 5 stay and room is 5. The comparison comes first because the unsigned subtraction
    // would wrap for text already over the limit, which WM_SETTEXT can store.
    std::size_t room = text.size() - (hi - lo) >= s->limit ? 0 : s->limit - (text.size() - (hi - lo));
    if (add.size() > room) {
      add.resize(room);
      NotifyParent(h, EN_MAXTEXT);
      // Whatever fits is still put in after EN_MAXTEXT. Only when nothing fits does the call stop
      // here, leaving the selected text in place.
      if (add.empty() && !insert.empty()) {
        MessageBeep(MB_OK);
        return false;
      }
    }
  }
  text = text.substr(0, lo) + add + text.substr(hi);
  StoreText(h, text);
  s->sel_start = s->sel_end = lo + add.size();
  Changed(h, s);
  return true;
}

std::u16string SelectedText(HWND h, const EditState& s) {
  std::u16string text = Text(h);
  std::size_t lo = std::min(SelLow(s), text.size()), hi = std::min(SelHigh(s), text.size());
  return text.substr(lo, hi - lo);
}

void Copy(HWND h, const EditState& s) {
  if (Style(h) & ES_PASSWORD) return;
  std::u16string sel = SelectedText(h, s);
  if (sel.empty() || !OpenClipboard(h)) return;
  EmptyClipboard();
  // LPTR memory is zeroed, so the one extra character is already the terminator.
  HLOCAL block = LocalAlloc(LPTR, (sel.size() + 1) * sizeof(char16_t));
  if (block) {
    std::copy(sel.begin(), sel.end(), static_cast<char16_t*>(block));
    // The clipboard owns the block once it has accepted it; after a failure it still has to be
    // freed here.
    if (!SetClipboardData(CF_UNICODETEXT, block)) LocalFree(block);
  }
  CloseClipboard();
}

void Paste(HWND h, EditState* s) {
  if (Style(h) & ES_READONLY) return;
  if (!OpenClipboard(h)) return;
  std::u16string text;
  if (HLOCAL block = GetClipboardData(CF_UNICODETEXT)) {
    const auto* p = static_cast<const char16_t*>(block);
    // The block's size bounds the loop, so data without a terminating zero is not read past its
    // end.
    std::size_t n = LocalSize(block) / sizeof(char16_t);
    for (std::size_t i = 0; i < n && p[i]; ++i) text.push_back(p[i]);
  }
  // Closed before the text goes in, because ReplaceSelection notifies the parent, which may want
  // the clipboard itself.
  CloseClipboard();
  if (!text.empty()) ReplaceSelection(h, s, Filter(h, text), true);
}

// ---- where the text goes ----

// The text as laid out in the box: its lines (one for a single-line box)
// in the control's font.
struct View {
  std::shared_ptr<ScreenFont> font;
  std::u16string text;  // as shown: a password box shows its mask
  RECT area{};          // the text's room, in client coordinates
  std::vector<TextRun> lines;
  int line_height = 1;
  int rows = 1;  // whole lines in view
  bool multi = false;
  bool wrap = false;
};

View Measure(HWND h, const EditState& s) {
  View v;
  v.font = FontFor(reinterpret_cast<HFONT>(SendMessage(h, WM_GETFONT, 0, 0)));
  v.text = Text(h);
  v.multi = Multi(h);
  // The mask keeps the length, so an index into the shown text is also an index into the real one.
  if (s.password && !v.multi) v.text.assign(v.text.size(), s.password);
  GetClientRect(h, &v.area);
  InflateRect(&v.area, -1, -1);
  v.area.left += 2;  // room for the caret before the first character
  v.area.right -= 1;
  v.line_height = std::max(1, v.font->Height());
  // Lines cut off at the bottom do not count: 50 pixels with 16-pixel lines make 3 rows. The
  // minimum of 1 keeps paging and scrolling going in a box lower than a line.
  v.rows = std::max<int>(1, (v.area.bottom - v.area.top) / v.line_height);
  // A multi-line box wraps only when it has neither of the two sideways styles.
  v.wrap = v.multi && !(Style(h) & (ES_AUTOHSCROLL | WS_HSCROLL));
  if (v.multi)
    v.lines = WrapRuns(*v.font, v.text, v.area.right - v.area.left, v.wrap);
  else
    v.lines = {TextRun{0, v.text.size()}};
  return v;
}

std::u16string_view LineText(const View& v, std::size_t line) {
  const TextRun& r = v.lines[line];
  return std::u16string_view(v.text).substr(r.start, r.end - r.start);
}

// The line the caret is on: the last that starts at or before it.
std::size_t LineOf(const View& v, std::size_t index) {
  std::size_t line = 0;
  for (std::size_t i = 0; i < v.lines.size() && v.lines[i].start <= index; ++i) line = i;
  return line;
}

int XOf(const View& v, std::size_t line, std::size_t index) {
  const TextRun& r = v.lines[line];
  // An index outside the line moves to its nearer edge, which also keeps the unsigned length below
  // from wrapping.
  index = std::clamp(index, r.start, r.end);
  return v.font->Width(std::u16string_view(v.text).substr(r.start, index - r.start));
}

// The caret place on a line nearest to x pixels from its start.
std::size_t IndexAt(const View& v, std::size_t line, int x) {
  auto offsets = v.font->Offsets(LineText(v, line));
  std::size_t best = 0;
  // The strict comparison leaves a tie with the earlier place: with offsets 0, 8 and 16, x 12
  // gives place 1 and x 13 gives place 2.
  for (std::size_t i = 1; i < offsets.size(); ++i)
    if (std::abs(offsets[i] - x) < std::abs(offsets[best] - x)) best = i;
  return v.lines[line].start + best;
}

int WidestLine(const View& v) {
  int w = 0;
  for (std::size_t i = 0; i < v.lines.size(); ++i) w = std::max(w, v.font->Width(LineText(v, i)));
  return w;
}

// Keeps the view within the text and shows it on the scroll bars.
void SettleView(HWND h, EditState* s, const View& v) {
  int lines = static_cast<int>(v.lines.size());
  // The last allowed top line still fills the box: 10 lines in 4 rows allow 0 to 6, and fewer
  // lines than rows allow only 0.
  s->top_line = v.multi ? std::clamp(s->top_line, 0, std::max(0, lines - v.rows)) : 0;
  int room = v.area.right - v.area.left;
  if (v.wrap) s->scroll_x = 0;
  // The extra pixel leaves a column for the caret after the last character of the widest line.
  s->scroll_x = std::clamp(s->scroll_x, 0, std::max(0, WidestLine(v) + 1 - room));
  if (!v.multi) return;
  if (s->vbar) {
    // The range ends at the last line's index and the page is the number of rows.
    // SIF_DISABLENOSCROLL keeps the bar in place, disabled, when all lines fit, so the text's
    // width does not change with it.
    SCROLLINFO si{
        sizeof si, SIF_ALL | SIF_DISABLENOSCROLL, 0, std::max(0, lines - 1), static_cast<UINT>(v.rows), s->top_line, 0};
    SetScrollInfo(h, SB_VERT, &si, 1);
  }
  if (s->hbar) {
    SCROLLINFO si{sizeof si,
                  SIF_ALL | SIF_DISABLENOSCROLL,
                  0,
                  std::max(0, WidestLine(v)),
                  static_cast<UINT>(std::max(1, room)),
                  s->scroll_x,
                  0};
    SetScrollInfo(h, SB_HORZ, &si, 1);
  }
}

// Scrolls just far enough to show the caret, then has SettleView limit the positions and update
// the bars.
void KeepCaretInView(HWND h, EditState* s) {
  View v = Measure(h, *s);
  std::size_t caret = std::min(s->sel_end, v.text.size());
  std::size_t line = LineOf(v, caret);
  int room = v.area.right - v.area.left;
  int x = XOf(v, line, caret);
  // Puts the caret on the last column of the room: with room 100 and x 130, scroll_x becomes 31
  // and the caret stands at 99.
  if (x - s->scroll_x > room - 1) s->scroll_x = x - room + 1;
  if (x < s->scroll_x) s->scroll_x = x;
  if (v.multi) {
    int l = static_cast<int>(line);
    if (l < s->top_line) s->top_line = l;
    if (l >= s->top_line + v.rows) s->top_line = l - v.rows + 1;
  }
  SettleView(h, s, v);
}

// Takes positions past the end and cuts them to it, so callers may simply add a step. Without
// extend the anchor follows and the selection is empty. The held column is not cleared here;
// callers that move sideways do that themselves.
void MoveCaret(HWND h, EditState* s, std::size_t to, bool extend) {
  std::size_t n = Text(h).size();
  to = std::min(to, n);
  s->sel_end = to;
  if (!extend) s->sel_start = to;
  KeepCaretInView(h, s);
  InvalidateRect(h, nullptr, 1);
}

// Scrolls a multi-line box by lines, leaving the caret where it is.
void ScrollLines(HWND h, EditState* s, int lines, int pixels) {
  // Both sums may overshoot, since SettleView brings them back into range.
  s->top_line += lines;
  s->scroll_x += pixels;
  SettleView(h, s, Measure(h, *s));
  InvalidateRect(h, nullptr, 1);
}

// WM_VSCROLL / WM_HSCROLL and EM_SCROLL: the bar's requests.
void OnScroll(HWND h, EditState* s, int bar, WORD request, int thumb) {
  View v = Measure(h, *s);
  bool vertical = bar == SB_VERT;
  int line = vertical ? 1 : std::max(1, v.font->AverageWidth());
  // One line of the old page stays in view: 8 rows scroll by 7. Sideways a page is three quarters
  // of the width.
  int page = vertical ? std::max(1, v.rows - 1) : std::max(1, (v.area.right - v.area.left) * 3 / 4);
  // A reference into the state, so the cases below change the position in place; SettleView must
  // follow to limit it.
  int& at = vertical ? s->top_line : s->scroll_x;
  switch (request) {
    case SB_LINEUP:
      at -= line;
      break;
    case SB_LINEDOWN:
      at += line;
      break;
    case SB_PAGEUP:
      at -= page;
      break;
    case SB_PAGEDOWN:
      at += page;
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      at = thumb;
      break;
    case SB_TOP:
      at = 0;
      break;
    case SB_BOTTOM:
      // Lies far past the end; SettleView cuts it down to the last valid position.
      at = 1 << 30;
      break;
    default:
      return;
  }
  SettleView(h, s, v);
  InvalidateRect(h, nullptr, 1);
}

void OnChar(HWND h, EditState* s, char16_t c) {
  DWORD style = Style(h);
  // Handled before the read-only test so that copying works in a read-only box. Cut and paste go
  // out as messages, and their handlers test the style themselves.
  switch (c) {
    case 0x03:  // Ctrl+C
      Copy(h, *s);
      return;
    case 0x16:  // Ctrl+V
      SendMessage(h, WM_PASTE, 0, 0);
      return;
    case 0x18:  // Ctrl+X
      SendMessage(h, WM_CUT, 0, 0);
      return;
    default:
      break;
  }
  if (style & ES_READONLY) {
    MessageBeep(MB_OK);
    return;
  }
  if (c == u'\b') {
    if (SelLow(*s) == SelHigh(*s)) {
      if (s->sel_end == 0) return;
      std::u16string text = Text(h);
      std::size_t back = 1;
      // A line break is a pair and goes as one, so no lone carriage return is left behind.
      if (s->sel_end >= 2 && text[s->sel_end - 1] == u'\n' && text[s->sel_end - 2] == u'\r') back = 2;
      // Selects what is to be deleted, so that ReplaceSelection serves this case and an existing
      // selection alike.
      s->sel_start = s->sel_end - back;
    }
    ReplaceSelection(h, s, u"", false);
    return;
  }
  if (c == u'\r') {
    if (Multi(h)) ReplaceSelection(h, s, u"\r\n", true);
    return;
  }
  // A tab goes into a multi-line edit's text (in a dialog the dialog takes
  // TAB before the edit sees it); other control characters never do.
  if ((c == u'\t' && !Multi(h)) || (c < 0x20 && c != u'\t')) return;
  // An empty result means that the control's rules refuse the character, such as a letter in an
  // ES_NUMBER box.
  std::u16string one = Filter(h, std::u16string(1, c));
  if (one.empty()) {
    MessageBeep(MB_OK);
    return;
  }
  ReplaceSelection(h, s, one, true);
}

// Up and down a multi-line box: the caret keeps its column.
void MoveLines(HWND h, EditState* s, int delta, bool extend) {
  View v = Measure(h, *s);
  std::size_t caret = std::min(s->sel_end, v.text.size());
  std::size_t line = LineOf(v, caret);
  // Taken once at the first vertical move and then kept, so that a caret passing through a short
  // line returns to its old column on a longer one.
  if (s->goal_x < 0) s->goal_x = XOf(v, line, caret);
  int to = std::clamp(static_cast<int>(line) + delta, 0, static_cast<int>(v.lines.size()) - 1);
  int goal = s->goal_x;
  // The view moves by the lines really travelled, which are fewer than a page near either end, so
  // the caret tends to keep its row.
  if (std::abs(delta) > 1) s->top_line += to - static_cast<int>(line);  // a page: the view goes along
  MoveCaret(h, s, IndexAt(v, static_cast<std::size_t>(to), goal), extend);
  s->goal_x = goal;
}

void OnKeyDown(HWND h, EditState* s, WPARAM vk) {
  bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  std::u16string text = Text(h);
  bool multi = Multi(h);
  if (multi && (vk == VK_UP || vk == VK_DOWN || vk == VK_PRIOR || vk == VK_NEXT)) {
    int rows = Measure(h, *s).rows;
    int delta = vk == VK_UP ? -1 : vk == VK_DOWN ? 1 : vk == VK_PRIOR ? -rows : rows;
    MoveLines(h, s, delta, shift);
    return;
  }
  // The vertical keys of a multi-line box have returned above with their column kept; the keys
  // that reach this point give it up.
  s->goal_x = -1;
  switch (vk) {
    case VK_LEFT:
      // A line break is stepped over as two characters, so the caret does not stop between them.
      // VK_RIGHT does the same in the other direction.
      if (s->sel_end > 0)
        MoveCaret(h, s, s->sel_end - ((s->sel_end >= 2 && text[s->sel_end - 1] == u'\n') ? 2 : 1), shift);
      else
        MoveCaret(h, s, 0, shift);
      break;
    case VK_RIGHT:
      MoveCaret(h, s, s->sel_end + ((s->sel_end < text.size() && text[s->sel_end] == u'\r') ? 2 : 1), shift);
      break;
    case VK_HOME:
    case VK_END: {
      // In a multi-line box HOME and END stay on the line as wrapped, and Ctrl takes them to the
      // ends of the text. A single line has only the ends of the text.
      if (!multi || ctrl) {
        MoveCaret(h, s, vk == VK_HOME ? 0 : text.size(), shift);
        break;
      }
      View v = Measure(h, *s);
      const TextRun& line = v.lines[LineOf(v, std::min(s->sel_end, text.size()))];
      MoveCaret(h, s, vk == VK_HOME ? line.start : line.end, shift);
      break;
    }
    case VK_DELETE:
      if (Style(h) & ES_READONLY) return;
      if (SelLow(*s) == SelHigh(*s)) {
        if (s->sel_end >= text.size()) return;
        // Deletes forward by selecting first, as backspace does, and takes a line break whole.
        s->sel_start = s->sel_end + ((text[s->sel_end] == u'\r' && s->sel_end + 1 < text.size()) ? 2 : 1);
      }
      ReplaceSelection(h, s, u"", false);
      break;
    default:
      break;
  }
}

// A tap puts the caret where it lands.
void OnTap(HWND h, EditState* s, POINT p) {
  SetFocus(h);
  View v = Measure(h, *s);
  std::size_t line = 0;
  int y0 = v.area.top;
  if (v.multi) {
    // Integer division rounds towards zero, so a point just above the text would count as row 0.
    // The test makes it -1, which leads to the line before the first one in view.
    int row = p.y < y0 ? -1 : (p.y - y0) / v.line_height;
    line = static_cast<std::size_t>(std::clamp(s->top_line + row, 0, static_cast<int>(v.lines.size()) - 1));
  }
  int x = p.x - v.area.left + s->scroll_x;
  if (!v.multi) {
    DWORD style = Style(h);
    int w = v.font->Width(v.text), room = v.area.right - v.area.left;
    // Paint places centred and right-aligned text without the scroll offset, so x is measured from
    // the same start: text 40 wide in a room of 100 begins at 30.
    if (style & ES_CENTER) x = p.x - v.area.left - (room - w) / 2;
    if (style & ES_RIGHT) x = p.x - (v.area.right - w);
  }
  s->goal_x = -1;
  MoveCaret(h, s, IndexAt(v, line, x), false);
}

void Paint(HWND h, EditState* s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  DWORD style = Style(h);
  bool grey = (style & (ES_READONLY | WS_DISABLED)) != 0;
  PaintControlBackground(h, dc, grey ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
  // Must follow PaintControlBackground, which sets the text colour the parent chose and would
  // replace the grey.
  if (style & WS_DISABLED) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  // Remembered because the highlighted piece of each line changes the text colour and has to put
  // it back.
  COLORREF ink = GetTextColor(dc);
  SetBkMode(dc, TRANSPARENT);
  View v = Measure(h, *s);
  std::size_t caret = std::min(s->sel_end, v.text.size());
  std::size_t lo = std::min(SelLow(*s), v.text.size()), hi = std::min(SelHigh(*s), v.text.size());
  // Without the focus a selection is drawn only when the box has ES_NOHIDESEL; it remains set
  // either way.
  bool show_selection = (s->focus || (style & ES_NOHIDESEL)) && lo < hi;
  // caret_x stays -1 when the caret's line is not among those drawn, and the range test after the
  // loop then draws no caret.
  int caret_x = -1, caret_y = 0;
  int first = v.multi ? s->top_line : 0;
  int y = v.area.top;
  if (!v.multi) y += std::max(0, (v.area.bottom - v.area.top - v.line_height) / 2);
  for (int line = first; line < static_cast<int>(v.lines.size()) && y < v.area.bottom; ++line, y += v.line_height) {
    const TextRun& r = v.lines[static_cast<std::size_t>(line)];
    std::u16string_view piece = LineText(v, static_cast<std::size_t>(line));
    int x = v.area.left - s->scroll_x;
    if (!v.multi) {
      int w = v.font->Width(piece);
      if (style & ES_CENTER) x = v.area.left + (v.area.right - v.area.left - w) / 2;
      if (style & ES_RIGHT) x = v.area.right - w;
    }
    ExtTextOut(dc, x, y, ETO_CLIPPED, &v.area, piece, nullptr);
    // Cuts the selection to this line: 3 to 12 on a line from 5 to 10 gives 5 to 10. A line
    // outside the selection gets a equal to b and no highlight.
    std::size_t a = std::clamp(lo, r.start, r.end), b = std::clamp(hi, r.start, r.end);
    if (show_selection && a < b) {
      int xa = x + XOf(v, static_cast<std::size_t>(line), a), xb = x + XOf(v, static_cast<std::size_t>(line), b);
      RECT sel{xa, y, xb, y + v.line_height}, shown;
      IntersectRect(&shown, &sel, &v.area);
      // The selected piece is painted over the line already drawn, clipped to the highlight, so
      // the text outside it is left as it was.
      FillRect(dc, &shown, GetSysColorBrush(COLOR_HIGHLIGHT));
      SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
      ExtTextOut(dc, xa, y, ETO_CLIPPED, &shown, std::u16string_view(v.text).substr(a, b - a), nullptr);
      SetTextColor(dc, ink);
    }
    if (static_cast<std::size_t>(line) == LineOf(v, caret)) {
      // The caret stands in the blank column before a character; at the
      // line's start, left of it, so that it never reads as part of the
      // first character's strokes.
      caret_x = x + XOf(v, static_cast<std::size_t>(line), caret) - (caret == r.start ? 1 : 0);
      caret_y = y;
    }
  }
  // One pixel wider on the left, because a caret at the start of a line stands just before the
  // text's room.
  RECT caret_room = v.area;
  caret_room.left -= 1;
  if (s->focus && !(style & ES_READONLY) && caret_x >= caret_room.left && caret_x <= v.area.right) {
    RECT c{caret_x, caret_y + 1, caret_x + 1, caret_y + v.line_height - 1}, shown;
    IntersectRect(&shown, &c, &caret_room);
    FillRect(dc, &shown, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  }
  EndPaint(h, &ps);
}

LRESULT EditProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto* s = ControlState<EditState>(h);
  switch (msg) {
    case WM_NCCREATE: {
      s = MakeControlState<EditState>(h);
      if (Style(h) & ES_PASSWORD) s->password = u'*';
      // The creation text obeys the control's line rule.
      StoreText(h, Multi(h) ? Text(h) : Filter(h, Text(h)));
      // Only a multi-line box drives its bars, so both flags stay false for a single line whatever
      // its styles say.
      s->vbar = Multi(h) && (Style(h) & WS_VSCROLL);
      s->hbar = Multi(h) && (Style(h) & WS_HSCROLL);
      return DefWindowProc(h, msg, wp, lp);
    }
    case WM_CREATE:
    case WM_SIZE:
      // A new width can wrap the text into a different number of lines, so the positions and bars
      // have to be settled again.
      SettleView(h, s, Measure(h, *s));
      return 0;
    case WM_SETFONT:
      // The default handler stores the font first, because Measure asks for it through WM_GETFONT.
      DefWindowProc(h, msg, wp, lp);
      KeepCaretInView(h, s);
      return 0;
    case WM_NCDESTROY:
      DropControlState<EditState>(h);
      return 0;
    case WM_SETTEXT: {
      const auto* p = reinterpret_cast<const char16_t*>(lp);
      StoreText(h, p ? std::u16string(p) : std::u16string());
      s->sel_start = s->sel_end = 0;
      s->scroll_x = 0;
      s->top_line = 0;
      s->goal_x = -1;
      s->modified = false;
      SettleView(h, s, Measure(h, *s));
      InvalidateRect(h, nullptr, 1);
      // Changed is not used here, since it would mark the text as modified. Only a single-line box
      // tells its parent about text set this way.
      if (!Multi(h)) {
        NotifyParent(h, EN_UPDATE);
        NotifyParent(h, EN_CHANGE);
      }
      return 1;
    }
    case WM_PAINT:
      Paint(h, s);
      return 0;
    case WM_SETFOCUS:
      s->focus = true;
      InvalidateRect(h, nullptr, 1);
      NotifyParent(h, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s->focus = false;
      InvalidateRect(h, nullptr, 1);
      NotifyParent(h, EN_KILLFOCUS);
      return 0;
    case WM_ENABLE:
      InvalidateRect(h, nullptr, 1);
      return 0;
    case WM_LBUTTONDOWN:
      OnTap(h, s, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
      return 0;
    case WM_VSCROLL:
    case WM_HSCROLL:
      if (Multi(h)) OnScroll(h, s, msg == WM_VSCROLL ? SB_VERT : SB_HORZ, LOWORD(wp), static_cast<short>(HIWORD(wp)));
      return 0;
    case WM_CHAR:
      OnChar(h, s, static_cast<char16_t>(wp));
      return 0;
    case WM_KEYDOWN:
      OnKeyDown(h, s, wp);
      return 0;
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      const auto* m = reinterpret_cast<const MSG*>(lp);
      // RETURN is claimed only when the query carries that very key and the box has ES_WANTRETURN,
      // so TAB and ESC still reach the dialog. A query with lp 0 gets the plain code.
      bool is_return =
          m && ((m->message == WM_KEYDOWN && m->wParam == VK_RETURN) || (m->message == WM_CHAR && m->wParam == u'\r'));
      if (Multi(h) && (Style(h) & ES_WANTRETURN) && is_return) code |= DLGC_WANTALLKEYS;
      return code;
    }
    case WM_COPY:
      Copy(h, *s);
      return 0;
    case WM_CUT:
      Copy(h, *s);
      if (!(Style(h) & ES_READONLY)) ReplaceSelection(h, s, u"", false);
      return 0;
    case WM_CLEAR:
      if (!(Style(h) & ES_READONLY)) ReplaceSelection(h, s, u"", false);
      return 0;
    case WM_PASTE:
      Paste(h, s);
      return 0;
    case EM_LIMITTEXT:
      // 0 restores the default limit. Text already longer than a new limit is not cut.
      s->limit = wp == 0 ? kDefaultEditLimit : static_cast<std::size_t>(wp);
      return 0;
    case EM_GETLIMITTEXT:
      return static_cast<LRESULT>(s->limit);
    case EM_SETSEL: {
      std::size_t n = Text(h).size();
      auto start = static_cast<std::intptr_t>(wp), end = static_cast<std::intptr_t>(lp);
      // Both ends are read as signed. A negative start drops the selection where the caret is, and
      // a negative end means the end of the text, so 0 and -1 select everything.
      if (start < 0) {
        s->sel_start = s->sel_end = std::min(s->sel_end, n);
      } else {
        s->sel_start = std::min<std::size_t>(static_cast<std::size_t>(start), n);
        s->sel_end = end < 0 ? n : std::min<std::size_t>(static_cast<std::size_t>(end), n);
      }
      s->goal_x = -1;
      KeepCaretInView(h, s);
      InvalidateRect(h, nullptr, 1);
      return 0;
    }
    case EM_GETSEL: {
      auto lo = static_cast<DWORD>(SelLow(*s)), hi = static_cast<DWORD>(SelHigh(*s));
      if (wp) *reinterpret_cast<DWORD*>(wp) = lo;
      if (lp) *reinterpret_cast<DWORD*>(lp) = hi;
      return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(lo), static_cast<WORD>(hi)));
    }
    case EM_REPLACESEL: {
      const auto* p = reinterpret_cast<const char16_t*>(lp);
      // Text inserted by the program obeys the same rules and limit as typed text, and a null
      // pointer deletes the selection.
      ReplaceSelection(h, s, Filter(h, p ? std::u16string(p) : std::u16string()), true);
      return 0;
    }
    case EM_GETMODIFY:
      return s->modified ? 1 : 0;
    case EM_SETMODIFY:
      s->modified = wp != 0;
      return 0;
    case EM_SETREADONLY: {
      DWORD style = Style(h);
      SetWindowLong(h, GWL_STYLE, static_cast<LONG>(wp ? (style | ES_READONLY) : (style & ~ES_READONLY)));
      InvalidateRect(h, nullptr, 1);
      return 1;
    }
    case EM_SETPASSWORDCHAR:
      s->password = static_cast<char16_t>(wp);
      InvalidateRect(h, nullptr, 1);
      return 0;
    case EM_GETLINECOUNT:
      return static_cast<LRESULT>(Measure(h, *s).lines.size());
    case EM_LINEINDEX:
    case EM_LINELENGTH:
    case EM_LINEFROMCHAR:
    case EM_GETLINE: {
      // Lines are counted as wrapped, so the answers to these queries change with the box's width
      // and font.
      View v = Measure(h, *s);
      std::size_t caret_line = LineOf(v, std::min(s->sel_end, v.text.size()));
      if (msg == EM_LINEFROMCHAR)
        return static_cast<LRESULT>(
            wp == static_cast<WPARAM>(-1) ? caret_line : LineOf(v, std::min<std::size_t>(wp, v.text.size())));
      // Here wp is a character position rather than a line number, and the length is that of the
      // line holding it.
      if (msg == EM_LINELENGTH) {
        std::size_t line =
            wp == static_cast<WPARAM>(-1) ? caret_line : LineOf(v, std::min<std::size_t>(wp, v.text.size()));
        return static_cast<LRESULT>(v.lines[line].end - v.lines[line].start);
      }
      std::size_t line =
          msg == EM_LINEINDEX && wp == static_cast<WPARAM>(-1) ? caret_line : static_cast<std::size_t>(wp);
      // EM_LINEINDEX needs -1 for a line past the end, because 0 is a valid start; EM_GETLINE
      // reports that nothing was copied.
      if (line >= v.lines.size()) return msg == EM_LINEINDEX ? -1 : 0;
      if (msg == EM_LINEINDEX) return static_cast<LRESULT>(v.lines[line].start);
      auto* buf = reinterpret_cast<char16_t*>(lp);
      if (!buf) return 0;
      std::u16string_view text = LineText(v, line);
      // The buffer's first WORD holds its capacity on entry and must be read before the copy
      // overwrites it. No terminator is added, so the caller relies on the returned count.
      std::size_t n = std::min<std::size_t>(*reinterpret_cast<WORD*>(buf), text.size());
      std::copy_n(text.begin(), n, buf);
      return static_cast<LRESULT>(n);
    }
    case EM_GETFIRSTVISIBLELINE: {
      if (Multi(h)) return s->top_line;
      View v = Measure(h, *s);
      // A single-line box answers with the character place nearest to its left edge instead of a
      // line number.
      return static_cast<LRESULT>(IndexAt(v, 0, s->scroll_x));
    }
    case EM_LINESCROLL:
      if (!Multi(h)) return 0;
      // lp counts lines and wp counts characters, which become pixels through the font's average
      // width.
      ScrollLines(h, s, static_cast<int>(lp),
                  static_cast<int>(static_cast<std::intptr_t>(wp)) * Measure(h, *s).font->AverageWidth());
      return 1;
    case EM_SCROLL: {
      if (!Multi(h) || LOWORD(wp) > SB_PAGEDOWN) return 0;
      int before = s->top_line;
      OnScroll(h, s, SB_VERT, LOWORD(wp), 0);
      // Reports the lines really moved, which are fewer than asked for near an end and 0 when the
      // view is already there.
      return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(s->top_line - before), 1));
    }
    case EM_SCROLLCARET:
      KeepCaretInView(h, s);
      InvalidateRect(h, nullptr, 1);
      return 1;
    // No earlier text is kept, so there is nothing to undo and the answer is 0.
    case EM_CANUNDO:
    case EM_UNDO:
    case EM_EMPTYUNDOBUFFER:
      return 0;
    default:
      return DefWindowProc(h, msg, wp, lp);
  }
}

}  // namespace

void RegisterEditClass() { RegisterControlClass(WC_EDIT, EditProc); }

}  // namespace ce::win
