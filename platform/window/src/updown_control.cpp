// The up-down control: two arrows that step a number within a range, shown
// in a buddy window (usually an edit box) when asked to.
#include <algorithm>
#include <string>

#include "ce/common_controls.h"
#include "ce/controls.h"
#include "ce/keyboard.h"
#include "ce/message.h"
#include "control_support.h"
#include "window_system.h"

namespace ce::win {

namespace {

// Steps a number between two limits and keeps it in one UpDownState per window, made at
// WM_NCCREATE and dropped at WM_NCDESTROY. Arrow clicks and arrow keys go through Step, which asks
// the parent by WM_NOTIFY before it changes the number and sends a scroll message afterwards. With
// UDS_SETBUDDYINT the buddy's text counts as input too: it is read back before a step or a
// position query, and rewritten after a step or a set position.
constexpr int kArrowWidth = 13;

// low may lie above high. The limits are then the same, but the order turns the direction of a
// step round, so take min and max before comparing.
struct UpDownState {
  int low = 100;  // the platform's default range runs from 100 down to 0
  int high = 0;
  int pos = 0;
  HWND buddy = nullptr;
  std::vector<UDACCEL> accel{{0, 1}};
  int base = 10;
};

DWORD Style(HWND h) { return static_cast<DWORD>(GetWindowLong(h, GWL_STYLE)); }

// Base 16 gives at least four hex digits and ignores `thousands`: 255 becomes 0x00FF. Base 10
// groups by threes: 1234567 becomes 1,234,567.
std::u16string Format(int v, bool thousands, int base) {
  std::string digits;
  if (base == 16) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%04X", static_cast<unsigned>(v));
    digits = buf;
  } else {
    // Widened before the minus, as the lowest int has no positive int counterpart.
    digits = std::to_string(v < 0 ? -static_cast<long long>(v) : v);
    // Works from the right, so an insertion never shifts a place still to come: for 1234567 commas
    // go in at 4, then at 1. The sign is added afterwards, or -123 would become -,123.
    if (thousands)
      for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(static_cast<std::size_t>(i), ",");
    if (v < 0) digits.insert(0, "-");
  }
  return std::u16string(digits.begin(), digits.end());
}

// The buddy's number (separators skipped); false when it holds no number.
bool BuddyNumber(HWND buddy, int* out) {
  std::u16string t = GetWindowText(buddy);
  long long v = 0;
  bool neg = false, any = false;
  for (std::size_t i = 0; i < t.size(); ++i) {
    char16_t c = t[i];
    // Skips what Format puts in, so 1,234 reads as 1234.
    if (c == u',' || c == u' ') continue;
    if (c == u'-' && !any && !neg) {
      neg = true;
      continue;
    }
    if (c < u'0' || c > u'9') return false;
    v = v * 10 + (c - u'0');
    any = true;
    // Checked at each digit, so a long run of digits is refused before v itself can overflow.
    if (v > 0x7FFFFFFF) return false;
  }
  // Empty text or a lone minus ends here.
  if (!any) return false;
  *out = static_cast<int>(neg ? -v : v);
  return true;
}

void Publish(HWND h, const UpDownState& s) {
  std::string t = std::to_string(s.pos) + " of " + std::to_string(std::min(s.low, s.high)) + ".." +
                  std::to_string(std::max(s.low, s.high));
  SetVisibleState(h, std::u16string(t.begin(), t.end()));
}

void ShowInBuddy(HWND h, UpDownState* s) {
  Publish(h, *s);
  if (s->buddy && (Style(h) & UDS_SETBUDDYINT))
    SetWindowText(s->buddy, Format(s->pos, !(Style(h) & UDS_NOTHOUSANDS), s->base));
  InvalidateRect(h, nullptr, 1);
}

// std::clamp needs its lower bound first, hence the sorting: with low 100 and high 0, 150 becomes
// 100.
int Clamp(const UpDownState& s, int v) { return std::clamp(v, std::min(s.low, s.high), std::max(s.low, s.high)); }

// One step up (+1) or down (-1), as the arrows give it.
void Step(HWND h, UpDownState* s, int direction) {
  // The user may have typed since the last step, so the step starts from the buddy's number. Text
  // that is no number leaves pos as it was.
  if (s->buddy && (Style(h) & UDS_SETBUDDYINT)) {
    int v;
    if (BuddyNumber(s->buddy, &v)) s->pos = Clamp(*s, v);
  }
  int step = static_cast<int>(s->accel.empty() ? 1 : s->accel[0].nInc);
  // Up always moves towards high. In the default range, 100 down to 0, an up step of 1 is
  // therefore a delta of -1.
  int delta = direction * step * (s->low > s->high ? -1 : 1);
  // The parent gets the position before the step and may change iDelta; the value it leaves there
  // is the one applied below.
  NMUPDOWN nm{{h, static_cast<std::uintptr_t>(GetDlgCtrlID(h)), UDN_DELTAPOS}, s->pos, delta};
  HWND parent = GetParent(h);
  if (parent && SendMessage(parent, WM_NOTIFY, static_cast<WPARAM>(GetDlgCtrlID(h)), reinterpret_cast<LPARAM>(&nm)))
    return;  // the parent refused the change
  int lo = std::min(s->low, s->high), hi = std::max(s->low, s->high);
  int next = s->pos + nm.iDelta;
  // With limits 0 and 100, one step beyond 100 gives 0 under UDS_WRAP and 100 without it. Staying
  // at 100 is no change, so no scroll message follows.
  if (next > hi) next = (Style(h) & UDS_WRAP) ? lo : hi;
  if (next < lo) next = (Style(h) & UDS_WRAP) ? hi : lo;
  if (next == s->pos) return;
  s->pos = next;
  ShowInBuddy(h, s);
  // Sent after the buddy shows the new number. Only 16 bits of the position fit: 70000 arrives as
  // 4464, and UDM_GETPOS32 gives it in full.
  if (parent)
    SendMessage(parent, (Style(h) & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL,
                MAKEWPARAM(4 /* SB_THUMBPOSITION */, static_cast<WORD>(s->pos)), reinterpret_cast<LPARAM>(h));
}

void Attach(HWND h, UpDownState* s, HWND buddy) {
  s->buddy = buddy;
  if (!buddy) return;
  DWORD style = Style(h);
  if (style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)) {
    // Sits at the buddy's side, over its edge, as tall as the buddy.
    RECT b;
    GetWindowRect(buddy, &b);
    POINT tl{b.left, b.top};
    // MoveWindow places a child in its parent's client coordinates, while GetWindowRect answers in
    // screen ones.
    ScreenToClient(GetParent(h), &tl);
    int height = b.bottom - b.top, width = b.right - b.left;
    // The pair keeps the buddy's old outer edges and overlaps by one pixel. A buddy at x 10, 100
    // wide, becomes 88 wide and ends at 98, with the arrows from 97 to 110.
    if (style & UDS_ALIGNRIGHT) {
      MoveWindow(buddy, tl.x, tl.y, width - kArrowWidth + 1, height, 1);
      MoveWindow(h, tl.x + width - kArrowWidth, tl.y, kArrowWidth, height, 1);
    } else {
      MoveWindow(buddy, tl.x + kArrowWidth - 1, tl.y, width - kArrowWidth + 1, height, 1);
      MoveWindow(h, tl.x, tl.y, kArrowWidth, height, 1);
    }
  }
  if (style & UDS_SETBUDDYINT) ShowInBuddy(h, s);
}

LRESULT UpDownProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto* s = ControlState<UpDownState>(h);
  switch (msg) {
    case WM_NCCREATE:
      s = MakeControlState<UpDownState>(h);
      Publish(h, *s);
      return DefWindowProc(h, msg, wp, lp);
    case WM_CREATE:
      if (Style(h) & UDS_AUTOBUDDY) {
        // The buddy is the control made just before this one.
        HWND prev = nullptr;
        // This window is already in the parent's child list during WM_CREATE, so the walk stops at
        // it. A first child leaves prev null and gets no buddy.
        for (HWND k = GetWindow(GetParent(h), GW_CHILD); k && k != h; k = GetWindow(k, GW_HWNDNEXT)) prev = k;
        Attach(h, s, prev);
      }
      return 0;
    case WM_NCDESTROY:
      DropControlState<UpDownState>(h);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      RECT r;
      GetClientRect(h, &r);
      bool horz = (Style(h) & UDS_HORZ) != 0;
      RECT a = r, b = r;
      if (horz) {
        a.right = b.left = r.right / 2;
      } else {
        a.bottom = b.top = r.bottom / 2;
      }
      bool enabled = !(Style(h) & WS_DISABLED);
      DrawArrowButton(dc, a, horz ? Arrow::kLeft : Arrow::kUp, enabled);
      DrawArrowButton(dc, b, horz ? Arrow::kRight : Arrow::kDown, enabled);
      EndPaint(h, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN: {
      RECT r;
      GetClientRect(h, &r);
      // Splits at the same middle as WM_PAINT does; change both together.
      bool first = (Style(h) & UDS_HORZ) ? GET_X_LPARAM(lp) < r.right / 2 : GET_Y_LPARAM(lp) < r.bottom / 2;
      // Up (or left, for a horizontal one, the lower values) is the first half.
      int direction = (Style(h) & UDS_HORZ) ? (first ? -1 : 1) : (first ? 1 : -1);
      Step(h, s, direction);
      return 0;
    }
    case WM_KEYDOWN:
      if (wp == VK_UP || wp == VK_RIGHT) Step(h, s, 1);
      if (wp == VK_DOWN || wp == VK_LEFT) Step(h, s, -1);
      return 0;
    case WM_ENABLE:
      InvalidateRect(h, nullptr, 1);
      return 0;
    case UDM_SETRANGE:
      // The low word is high and the high word is low, each a signed 16-bit number: 0xFFFF means
      // -1.
      s->high = static_cast<short>(LOWORD(static_cast<std::uintptr_t>(lp)));
      s->low = static_cast<short>(HIWORD(static_cast<std::uintptr_t>(lp)));
      // The position is pulled into the new range, but the buddy's text stays until the next step
      // or set position.
      s->pos = Clamp(*s, s->pos);
      Publish(h, *s);
      return 0;
    case UDM_SETRANGE32:
      s->low = static_cast<int>(wp);
      s->high = static_cast<int>(lp);
      s->pos = Clamp(*s, s->pos);
      Publish(h, *s);
      return 0;
    case UDM_GETRANGE:
      return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(s->high), static_cast<WORD>(s->low)));
    case UDM_GETRANGE32:
      if (wp) *reinterpret_cast<int*>(wp) = s->low;
      if (lp) *reinterpret_cast<int*>(lp) = s->high;
      return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
      int old = s->pos;
      s->pos = Clamp(*s, msg == UDM_SETPOS ? static_cast<short>(LOWORD(static_cast<std::uintptr_t>(lp)))
                                            : static_cast<int>(lp));
      ShowInBuddy(h, s);
      return old;
    }
    case UDM_GETPOS:
    case UDM_GETPOS32: {
      bool error = false;
      // A query also stores the typed number, clamped: 150 in a range of 0 to 100 answers 100
      // without an error. Text that is no number answers the last position and sets the error
      // flag.
      if (s->buddy && (Style(h) & UDS_SETBUDDYINT)) {
        int v;
        if (BuddyNumber(s->buddy, &v))
          s->pos = Clamp(*s, v);
        else
          error = true;
      }
      if (msg == UDM_GETPOS32) {
        if (lp) *reinterpret_cast<BOOL*>(lp) = error ? 1 : 0;
        return s->pos;
      }
      return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(s->pos), error ? 1 : 0));
    }
    case UDM_SETBUDDY: {
      HWND old = s->buddy;
      Attach(h, s, reinterpret_cast<HWND>(wp));
      return reinterpret_cast<LRESULT>(old);
    }
    case UDM_GETBUDDY:
      return reinterpret_cast<LRESULT>(s->buddy);
    case UDM_SETACCEL: {
      const auto* a = reinterpret_cast<const UDACCEL*>(lp);
      if (!a || wp == 0) return 0;
      s->accel.assign(a, a + wp);
      return 1;
    }
    case UDM_GETACCEL: {
      auto* a = reinterpret_cast<UDACCEL*>(lp);
      std::size_t n = std::min<std::size_t>(wp, s->accel.size());
      if (a) std::copy_n(s->accel.begin(), n, a);
      // Returns the full count even when fewer were copied, so a caller can ask for the size
      // first.
      return static_cast<LRESULT>(s->accel.size());
    }
    case UDM_SETBASE: {
      int old = s->base;
      // Other bases are ignored. The buddy shows the new base only when its text is next written.
      if (wp == 10 || wp == 16) s->base = static_cast<int>(wp);
      return old;
    }
    default:
      return DefWindowProc(h, msg, wp, lp);
  }
}

}  // namespace

void RegisterUpDownClass() { RegisterControlClass(UPDOWN_CLASS, UpDownProc); }

}  // namespace ce::win
