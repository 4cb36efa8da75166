// Operating the terminal's programs as a person would: reading the screen,
// tapping controls, typing, answering message boxes, and taking a picture of
// the screen. The terminal tool offers the same actions (`termsim screen`,
// `click`, `type`, `answer`); tests call them here. They reach windows of any
// process of the terminal: the owning process carries each action out on its
// window's thread, through its message queue, like real input.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ce/window_types.h"

namespace ce::operate {

struct ControlInfo {
  HWND hwnd = nullptr;
  int id = 0;
  int depth = 1;  // 1 for the window's own children
  std::u16string class_name;
  std::u16string text;   // as shown (a password edit shows its mask)
  std::u16string state;  // "checked", "37 of 0..100", "default", ... or empty
  std::vector<std::u16string> items;  // the rows of a list, combo box or tab control
  // Where each item is in the control's client area (what "ID@X,Y" taps);
  // empty for an item out of view. Left empty by controls that do not say.
  std::vector<RECT> item_rects;
  RECT rect{};           // on the screen
  bool visible = false;
  bool enabled = false;
  bool focused = false;
};

struct WindowInfo {
  HWND hwnd = nullptr;
  HWND owner = nullptr;
  DWORD process_id = 0;
  std::u16string class_name;
  std::u16string title;
  RECT rect{};
  bool visible = false;
  bool enabled = false;
  bool foreground = false;
  bool message_box = false;
  std::vector<ControlInfo> controls;
};

// The terminal's top-level windows, topmost first, with their controls.
std::vector<WindowInfo> DescribeScreen();
std::optional<WindowInfo> DescribeWindow(HWND window);
// Readable lines for a person: one per window, one per control beneath it
// (id, class, text in quotes, [state], {rows of a list}, hidden/disabled/focus,
// place on the screen).
std::string FormatScreen(const std::vector<WindowInfo>& windows);

// The icons of the task bar's notification area, left to right.
struct TrayIconInfo {
  HWND hwnd = nullptr;
  UINT id = 0;
  DWORD process_id = 0;
  std::u16string tip;
  std::u16string icon;  // the icon resource it shows ("131" or a name); empty for none
};
std::vector<TrayIconInfo> DescribeTray();
std::string FormatTray(const std::vector<TrayIconInfo>& icons);

// A window by the name an operator gives it: its handle ("0x..."), its title
// or its class (visible windows first, topmost first). Null when none.
HWND FindWindowByName(std::u16string_view name);

struct Result {
  bool ok = true;
  std::string error;
  explicit operator bool() const { return ok; }
};

// Taps control `control` of `window` in its middle: the window comes to the
// foreground and the control gets the mouse going down and up. `control` is a
// control id, or "ok", "close" or "help" for the buttons of the window's
// caption or command bar; a command of the window's command bar menu is
// chosen by its id. "ID@X,Y" taps the control at (X, Y) of its client area
// instead of its middle (a place beside the client area, on a scroll bar,
// taps the bar). "ID:PART" taps a part of the control's scroll bars or
// scroll arrows: up, down, page-up, page-down (the vertical bar), left,
// right, page-left, page-right (the horizontal bar, or the arrows of a tab
// row that does not fit). Without an id ("@X,Y", ":down") the window itself
// is tapped. A hidden or disabled control cannot be tapped.
Result Click(HWND window, std::u16string_view control);
Result Click(HWND window, int control_id);
// Drags a finger over control `control_id` of `window`: down at the first
// point of `path`, moved through the others, lifted at the last (points in
// the control's client coordinates; they may lie outside it). The window
// comes to the foreground first; a hidden or disabled control cannot be
// dragged on.
Result Drag(HWND window, int control_id, const std::vector<POINT>& path);
// Chooses an item of a list box, combo box or tab control by its text, as a
// person does: a combo box is opened with a tap and the item tapped in its
// list; a list or a tab row that shows only part of its items is scrolled
// with its arrows until the item is in view.
Result Select(HWND window, int control_id, std::u16string_view item);
// Taps an icon of the notification area, found by its tip (the mouse going
// down and up reach its window as the icon's callback message).
Result TapTrayIcon(std::u16string_view tip);
// Types text into the foreground window: characters the keyboard has keys
// for as key presses (with Shift where needed), others as characters from the
// input panel. "\n" is the Enter key.
Result Type(std::u16string_view text);
// Presses a button of the message box in front, by its text ("OK", "はい";
// any case), by the English name of a standard answer ("Yes", "Cancel",
// "Retry", ...) whatever language the box shows, or by its id.
Result Answer(std::u16string_view button);

// A picture of the screen: the windows as their programs last drew them,
// bottom to top, over the desktop, and the task bar.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, row by row
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};
Image CaptureScreen();
// Empty while the screen's text is drawn from a font file; otherwise a line
// for the operator saying that the built-in ASCII font stands in, and why.
std::string ScreenTextNote();
bool SavePng(const Image& image, const std::filesystem::path& file, std::string* error);
bool ReadPng(const std::filesystem::path& file, Image* image, std::string* error);

// Waits (in real time) up to `timeout_ms` for a top-level window of that
// class and title (empty: any) to exist and be visible.
HWND WaitForWindow(std::u16string_view class_name, std::u16string_view title, int timeout_ms);
// Waits for a message box to be in front (visible).
HWND WaitForMessageBox(int timeout_ms);

}  // namespace ce::operate
