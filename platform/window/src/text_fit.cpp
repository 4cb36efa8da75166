// Cut texts: where the text a control draws lies, against the part of the
// control that can be seen, and the record of those that do not fit.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <mutex>
#include <set>
#include <tuple>

#include "ce/cut_texts.h"
#include "ce/terminal.h"
#include "ce/text.h"
#include "gdi_internal.h"
#include "screen_font.h"
#include "text_fit.h"
#include "window_system.h"

namespace ce {

namespace {

constexpr const char* kRecordName = "cut-texts";

}  // namespace

bool CutTextsRecorded() {
#ifdef CE_TEXT_FIT_CHECK
  return true;
#else
  return false;
#endif
}

std::vector<std::string> RecordedCutTexts() {
  std::vector<std::string> lines;
  if (!Terminal::HasCurrent()) return lines;
  std::ifstream in(Terminal::Current().Run() / kRecordName);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

#ifdef CE_TEXT_FIT_CHECK
namespace win {

namespace {

int Width(const RECT& r) { return std::max(0L, static_cast<long>(r.right - r.left)); }
int Height(const RECT& r) { return std::max(0L, static_cast<long>(r.bottom - r.top)); }

bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// The part of `room` (the control's client coordinates) that can be seen:
// within the client areas of the control's parents and the screen.
RECT SeenPart(HWND control, RECT room) {
  POINT origin{0, 0};
  ClientToScreen(control, &origin);
  OffsetRect(&room, origin.x, origin.y);
  RECT seen = room;
  for (HWND w = control; w; w = GetParent(w)) {
    const bool child = (static_cast<DWORD>(GetWindowLong(w, GWL_STYLE)) & WS_CHILD) != 0;
    if (!child) break;
    HWND parent = GetParent(w);
    RECT client;
    if (!parent || !GetClientRect(parent, &client)) break;
    POINT p{0, 0};
    ClientToScreen(parent, &p);
    OffsetRect(&client, p.x, p.y);
    IntersectRect(&seen, &seen, &client);
  }
  const SIZE screen = ScreenSize();
  const RECT whole{0, 0, screen.cx, screen.cy};
  IntersectRect(&seen, &seen, &whole);
  OffsetRect(&seen, -origin.x, -origin.y);
  return seen;
}

bool IsLatinLetterOrDigit(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// Whether wrapping to the room's width puts a line break inside a word of
// Latin letters or digits (a break at a blank or a line end is none).
bool BreaksAWord(ScreenFont& font, std::u16string_view text, int width) {
  const auto runs = WrapRuns(font, text, width, true);
  for (std::size_t i = 0; i + 1 < runs.size(); ++i) {
    const std::size_t end = runs[i].end;
    if (end == 0 || end >= text.size() || runs[i + 1].start != end) continue;
    if (IsLatinLetterOrDigit(text[end - 1]) && IsLatinLetterOrDigit(text[end])) return true;
  }
  return false;
}

std::string Quoted(std::u16string_view text) {
  std::string out = "\"";
  for (char c : Utf16ToUtf8(text)) {
    if (c == '\r')
      out += "\\r";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\t')
      out += "\\t";
    else if (c == '"')
      out += "\\\"";
    else
      out.push_back(c);
  }
  return out + "\"";
}

void Record(const std::string& line) {
  if (!Terminal::HasCurrent()) return;
  const auto path = Terminal::Current().Run() / kRecordName;
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const std::string text = line + "\n";
  // One write: lines of several processes never mix.
  while (::write(fd, text.data(), text.size()) < 0 && errno == EINTR) {
  }
  ::close(fd);
}

}  // namespace

void CheckTextFits(HWND control, HDC hdc, std::u16string_view text, const RECT& room, UINT format) {
  auto dc = FindDC(hdc);
  if (!dc || text.empty()) return;
  std::u16string shown(text);
  if (!(format & DT_NOPREFIX)) shown.erase(std::remove(shown.begin(), shown.end(), u'&'), shown.end());
  if (shown.find_first_not_of(u" \r\n") == std::u16string::npos) return;
  auto font = FontOf(*dc);

  RECT needed = room;
  DrawText(hdc, text, &needed, (format & ~(DT_CENTER | DT_RIGHT | DT_VCENTER | DT_BOTTOM)) | DT_CALCRECT);
  const int w = Width(needed), h = Height(needed);
  // Where the text lands, as DrawText places it.
  RECT lands{room.left, room.top, room.left + w, room.top + h};
  if (format & DT_CENTER) OffsetRect(&lands, (Width(room) - w) / 2, 0);
  if (format & DT_RIGHT) OffsetRect(&lands, Width(room) - w, 0);
  if ((format & DT_SINGLELINE) && (format & DT_VCENTER)) OffsetRect(&lands, 0, (Height(room) - h) / 2);
  if ((format & DT_SINGLELINE) && (format & DT_BOTTOM)) OffsetRect(&lands, 0, Height(room) - h);
  const RECT seen = SeenPart(control, room);
  const bool broken = !(format & DT_SINGLELINE) && (format & DT_WORDBREAK) && BreaksAWord(*font, shown, Width(room));
  if (Inside(lands, seen) && !broken) return;

  static std::mutex mutex;
  static std::set<std::tuple<HWND, std::u16string, int, int>> recorded;
  {
    std::lock_guard lock(mutex);
    if (!recorded.insert({control, std::u16string(text), Width(seen), Height(seen)}).second) return;
  }
  HWND top = TopLevelOf(control);
  std::string line = std::string(program_invocation_short_name) + " " + Quoted(GetWindowText(top)) + " " +
                     std::to_string(GetDlgCtrlID(control)) + " " + Utf16ToUtf8(GetClassName(control)) + " " +
                     Quoted(text) + ": needs " + std::to_string(w) + " x " + std::to_string(h) + ", has " +
                     std::to_string(Width(seen)) + " x " + std::to_string(Height(seen));
  if (broken) line += ", a word broken across lines";
  Record(line);
}

}  // namespace win
#endif

}  // namespace ce
