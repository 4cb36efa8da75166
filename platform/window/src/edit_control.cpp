// The edit control: single- and multi-line text entry with a caret and a
// selection, a text limit, clipboard commands and change notifications. Its
// text is the window text.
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
#include "window_system.h"

namespace ce::win {

namespace {

struct EditState {
  std::size_t limit = kDefaultEditLimit;
  std::size_t sel_start = 0;  // anchor
  std::size_t sel_end = 0;    // caret
  bool modified = false;
  bool focus = false;
  char16_t password = 0;
  int scroll_x = 0;  // single-line: pixels scrolled left
};

DWORD Style(HWND h) { return static_cast<DWORD>(GetWindowLong(h, GWL_STYLE)); }
bool Multi(HWND h) { return (Style(h) & ES_MULTILINE) != 0; }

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

std::size_t SelLow(const EditState& s) { return std::min(s.sel_start, s.sel_end); }
std::size_t SelHigh(const EditState& s) { return std::max(s.sel_start, s.sel_end); }

void Changed(HWND h, EditState* s) {
  s->modified = true;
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
    if (Multi(h) && c == u'\n' && (out.empty() || out.back() != u'\r')) out.push_back(u'\r');
    if (style & ES_NUMBER && !(c >= u'0' && c <= u'9')) continue;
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
  std::size_t lo = std::min(SelLow(*s), text.size()), hi = std::min(SelHigh(*s), text.size());
  std::u16string add(insert);
  if (limited) {
    std::size_t room = text.size() - (hi - lo) >= s->limit ? 0 : s->limit - (text.size() - (hi - lo));
    if (add.size() > room) {
      add.resize(room);
      NotifyParent(h, EN_MAXTEXT);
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
  HLOCAL block = LocalAlloc(LPTR, (sel.size() + 1) * sizeof(char16_t));
  if (block) {
    std::copy(sel.begin(), sel.end(), static_cast<char16_t*>(block));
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
    std::size_t n = LocalSize(block) / sizeof(char16_t);
    for (std::size_t i = 0; i < n && p[i]; ++i) text.push_back(p[i]);
  }
  CloseClipboard();
  if (!text.empty()) ReplaceSelection(h, s, Filter(h, text), true);
}

void MoveCaret(HWND h, EditState* s, std::size_t to, bool extend) {
  std::size_t n = Text(h).size();
  to = std::min(to, n);
  s->sel_end = to;
  if (!extend) s->sel_start = to;
  InvalidateRect(h, nullptr, 1);
}

void OnChar(HWND h, EditState* s, char16_t c) {
  DWORD style = Style(h);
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
      if (s->sel_end >= 2 && text[s->sel_end - 1] == u'\n' && text[s->sel_end - 2] == u'\r') back = 2;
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
  std::u16string one = Filter(h, std::u16string(1, c));
  if (one.empty()) {
    MessageBeep(MB_OK);
    return;
  }
  ReplaceSelection(h, s, one, true);
}

void OnKeyDown(HWND h, EditState* s, WPARAM vk) {
  bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  std::u16string text = Text(h);
  switch (vk) {
    case VK_LEFT:
      if (s->sel_end > 0) MoveCaret(h, s, s->sel_end - ((s->sel_end >= 2 && text[s->sel_end - 1] == u'\n') ? 2 : 1), shift);
      else MoveCaret(h, s, 0, shift);
      break;
    case VK_RIGHT:
      MoveCaret(h, s, s->sel_end + ((s->sel_end < text.size() && text[s->sel_end] == u'\r') ? 2 : 1), shift);
      break;
    case VK_HOME: {
      std::size_t start = Multi(h) ? text.rfind(u'\n', s->sel_end == 0 ? 0 : s->sel_end - 1) : std::u16string::npos;
      MoveCaret(h, s, start == std::u16string::npos || s->sel_end == 0 ? 0 : start + 1, shift);
      break;
    }
    case VK_END: {
      std::size_t end = Multi(h) ? text.find(u'\r', s->sel_end) : std::u16string::npos;
      MoveCaret(h, s, end == std::u16string::npos ? text.size() : end, shift);
      break;
    }
    case VK_DELETE:
      if (Style(h) & ES_READONLY) return;
      if (SelLow(*s) == SelHigh(*s)) {
        if (s->sel_end >= text.size()) return;
        s->sel_start = s->sel_end + ((text[s->sel_end] == u'\r' && s->sel_end + 1 < text.size()) ? 2 : 1);
      }
      ReplaceSelection(h, s, u"", false);
      break;
    default:
      break;
  }
}

std::vector<std::u16string> Lines(HWND h) {
  std::u16string text = Text(h);
  std::vector<std::u16string> lines;
  std::size_t start = 0;
  for (;;) {
    std::size_t cr = text.find(u"\r\n", start);
    if (cr == std::u16string::npos) {
      lines.push_back(text.substr(start));
      return lines;
    }
    lines.push_back(text.substr(start, cr - start));
    start = cr + 2;
  }
}

void Paint(HWND h, EditState* s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  DWORD style = Style(h);
  bool grey = (style & (ES_READONLY | WS_DISABLED)) != 0;
  PaintControlBackground(h, dc, grey ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
  if (style & WS_DISABLED) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  SetBkMode(dc, TRANSPARENT);
  RECT r;
  GetClientRect(h, &r);
  InflateRect(&r, -1, -1);
  std::u16string text = Text(h);
  if (s->password && !Multi(h)) text.assign(text.size(), s->password);
  int caret_x = r.left, caret_y = r.top;
  if (!Multi(h)) {
    std::size_t caret = std::min(s->sel_end, text.size());
    int caret_px = TextWidth(std::u16string_view(text).substr(0, caret), false);
    int width = r.right - r.left - 2;
    if (caret_px - s->scroll_x > width) s->scroll_x = caret_px - width;
    if (caret_px < s->scroll_x) s->scroll_x = caret_px;
    int x = r.left + 1 - s->scroll_x;
    int y = r.top + std::max(0, (r.bottom - r.top - kCellHeight) / 2);
    if (style & ES_CENTER) x = r.left + (r.right - r.left - TextWidth(text, false)) / 2;
    if (style & ES_RIGHT) x = r.right - 1 - TextWidth(text, false);
    std::size_t lo = SelLow(*s), hi = SelHigh(*s);
    if (s->focus && lo < hi && hi <= text.size()) {
      int a = x + TextWidth(std::u16string_view(text).substr(0, lo), false);
      int b = x + TextWidth(std::u16string_view(text).substr(0, hi), false);
      RECT sel{a, y, b, y + kCellHeight};
      FillRect(dc, &sel, GetSysColorBrush(COLOR_HIGHLIGHT));
    }
    RECT clip = r;
    ExtTextOut(dc, x, y, ETO_CLIPPED, &clip, text, nullptr);
    caret_x = x + caret_px;
    caret_y = y;
  } else {
    bool wrap = !(style & ES_AUTOHSCROLL);
    int y = r.top;
    std::size_t offset = 0;
    std::size_t caret = s->sel_end;
    for (auto& line : Lines(h)) {
      auto pieces = WrapText(line, r.right - r.left - 2, wrap, false);
      std::size_t in_line = 0;
      for (auto& piece : pieces) {
        TextOut(dc, r.left + 1, y, piece);
        if (caret >= offset + in_line && caret <= offset + in_line + piece.size()) {
          caret_x = r.left + 1 + TextWidth(std::u16string_view(piece).substr(0, caret - offset - in_line), false);
          caret_y = y;
        }
        in_line += piece.size();
        y += kCellHeight;
      }
      offset += line.size() + 2;
    }
  }
  if (s->focus && !(style & ES_READONLY)) {
    RECT c{caret_x, caret_y + 1, caret_x + 1, caret_y + kCellHeight - 1};
    FillRect(dc, &c, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  }
  EndPaint(h, &ps);
}

LRESULT LineIndex(HWND h, WPARAM line) {
  auto lines = Lines(h);
  std::size_t n = line == static_cast<WPARAM>(-1) ? 0 : line;
  if (n >= lines.size()) return -1;
  std::size_t index = 0;
  for (std::size_t i = 0; i < n; ++i) index += lines[i].size() + 2;
  return static_cast<LRESULT>(index);
}

LRESULT EditProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto* s = ControlState<EditState>(h);
  switch (msg) {
    case WM_NCCREATE: {
      s = MakeControlState<EditState>(h);
      if (Style(h) & ES_PASSWORD) s->password = u'*';
      // The creation text obeys the control's line rule.
      StoreText(h, Multi(h) ? Text(h) : Filter(h, Text(h)));
      return DefWindowProc(h, msg, wp, lp);
    }
    case WM_NCDESTROY:
      DropControlState<EditState>(h);
      return 0;
    case WM_SETTEXT: {
      const auto* p = reinterpret_cast<const char16_t*>(lp);
      StoreText(h, p ? std::u16string(p) : std::u16string());
      s->sel_start = s->sel_end = 0;
      s->scroll_x = 0;
      s->modified = false;
      InvalidateRect(h, nullptr, 1);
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
      SetFocus(h);
      MoveCaret(h, s, Text(h).size(), false);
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
      bool is_return = m && ((m->message == WM_KEYDOWN && m->wParam == VK_RETURN) ||
                             (m->message == WM_CHAR && m->wParam == u'\r'));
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
      s->limit = wp == 0 ? kDefaultEditLimit : static_cast<std::size_t>(wp);
      return 0;
    case EM_GETLIMITTEXT:
      return static_cast<LRESULT>(s->limit);
    case EM_SETSEL: {
      std::size_t n = Text(h).size();
      auto start = static_cast<std::intptr_t>(wp), end = static_cast<std::intptr_t>(lp);
      if (start < 0) {
        s->sel_start = s->sel_end = std::min(s->sel_end, n);
      } else {
        s->sel_start = std::min<std::size_t>(static_cast<std::size_t>(start), n);
        s->sel_end = end < 0 ? n : std::min<std::size_t>(static_cast<std::size_t>(end), n);
      }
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
      return static_cast<LRESULT>(Multi(h) ? Lines(h).size() : 1);
    case EM_LINEINDEX:
      return LineIndex(h, wp);
    case EM_LINELENGTH: {
      auto lines = Lines(h);
      std::size_t index = static_cast<std::size_t>(wp), offset = 0;
      for (auto& l : lines) {
        if (index <= offset + l.size()) return static_cast<LRESULT>(l.size());
        offset += l.size() + 2;
      }
      return 0;
    }
    case EM_GETLINE: {
      auto lines = Lines(h);
      auto* buf = reinterpret_cast<char16_t*>(lp);
      if (!buf || wp >= lines.size()) return 0;
      std::size_t cap = *reinterpret_cast<WORD*>(buf);
      std::size_t n = std::min(cap, lines[wp].size());
      std::copy_n(lines[wp].begin(), n, buf);
      return static_cast<LRESULT>(n);
    }
    case EM_CANUNDO:
    case EM_UNDO:
      return 0;
    case EM_SCROLLCARET:
    case EM_EMPTYUNDOBUFFER:
      return 0;
    default:
      return DefWindowProc(h, msg, wp, lp);
  }
}

}  // namespace

void RegisterEditClass() { RegisterControlClass(WC_EDIT, EditProc); }

}  // namespace ce::win
