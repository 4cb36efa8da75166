// KXDemo: shows what the code reader library does, on the terminal's screen.
// A main window with a command bar; the operator picks a mode from its menu
// and presses the trigger (F24) to act in it: capture a still image (and
// save it as a numbered picture file), show the live image stream, or
// capture a signature (a read, then the intelligent image beside the code).
// A dialog reads codes into an edit box; F21 holds the aimer on.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "ce/handle.h"
#include "ce/window.h"
#include "kxdecodece.h"

namespace kxdemo {

inline constexpr char16_t kProgramName[] = u"KXDemo";

// Resources.
inline constexpr int kIconId = 101;
inline constexpr int kMenuId = 102;
inline constexpr int kAboutDialogId = 103;
inline constexpr int kBarcodeDialogId = 104;
inline constexpr int kAcceleratorsId = 2;
inline constexpr int kCommandBarId = 1;

// Strings.
enum StringId : ce::UINT {
  kStringTitle = 1,               // "KXDemo"
  kStringWindowClass = 2,         // "KXDemoWindow"
  kStringPostalNames = 1425,      // + 0..4: the postal codes' names
  kStringModeTitles = 1225,       // + 0..3: the titles of the four modes
  kStringConnectFailed = 1326,    // KXConnect failed: the program ends
  kStringNoMemory = 1327,         // an image, frame or clipboard buffer could not be had
};

// Menu commands.
enum Command : ce::UINT {
  kCommandExit = 40001,
  kCommandAbout = 40002,
  kCommandCapture = 40003,
  kCommandCaptureAndSave = 40004,
  kCommandStreaming = 40005,
  kCommandSignature = 40006,
  kCommandBarcodeDialog = 40007,
};
// The mode title of a mode command: string (command - 38778).
inline constexpr ce::UINT kModeTitleOffset = static_cast<ce::UINT>(kCommandCapture) - static_cast<ce::UINT>(kStringModeTitles);

// Controls of the barcode dialog.
enum BarcodeControl : int {
  kMessageEdit = 1001,
  kSymbologyField = 1002,
  kLengthField = 1003,
  kCodeCountEdit = 1004,
};

// The number of codes one read in the barcode dialog collects.
inline constexpr unsigned kMinCodeCount = 1;
inline constexpr unsigned kMaxCodeCount = 10;

// Everything the program keeps from its start to its end.
struct DemoData {
  ce::HINSTANCE instance = nullptr;
  ce::HWND window = nullptr;
  ce::HWND command_bar = nullptr;
  ce::UINT mode = kCommandCapture;  // what the trigger does
  int row = 0;                      // the drawing area's next text row
  int picture_number = 1;           // the first number a saved picture may take
  unsigned code_count = 1;          // the barcode dialog's number of codes
  bool aimer_on = false;            // the aimer state last asked of the library
  bool ended = false;               // the window's end has been handled
  // Streaming: set by the main thread before it starts the thread, cleared
  // to stop it (the thread also clears it when it cannot run).
  std::atomic<bool> streaming{false};
  ce::UniqueHandle stream_thread;
};
DemoData& Demo();

// The main window.
ce::LRESULT DemoWindowProc(ce::HWND hwnd, ce::UINT msg, ce::WPARAM wp, ce::LPARAM lp);

// What the trigger does in each mode.
void CaptureImage(bool save);
void ToggleStreaming();
// Stops a running stream and waits for its thread to end.
void StopStreaming();
void SignatureCapture();

// The dialogs.
ce::INT_PTR AboutDialogProc(ce::HWND dialog, ce::UINT msg, ce::WPARAM wp, ce::LPARAM lp);
ce::INT_PTR BarcodeDialogProc(ce::HWND dialog, ce::UINT msg, ce::WPARAM wp, ce::LPARAM lp);

// The aimer follows F21: on while it is down.
void AimerFollowsKey();

// The code reader library's names of symbologies.
void LoadPostalNames(ce::HINSTANCE instance);
// The display name of a read's code ID letter (low 8 bits); empty for a letter
// that names no symbology.
std::u16string_view SymbologyNameOfCodeId(char16_t code_id);
// The SymbologyId of a code ID letter, or -1.
int CodeIdToSymbology(char16_t code_id);

// Drawing into the main window's client area.
int ClearDrawingArea();
void DrawTextLines(std::u16string_view text, int* row);
// The palette of 256 grays (entry i: red, green and blue i).
ce::HPALETTE CreateGrayPalette();
// An 8-bit bitmap of the pixels drawn 1:1 through a memory context into
// which `palette` is selected and realised.
void DrawGray8Image(ce::HDC dc, int x, int y, int width, int height, const std::uint8_t* pixels,
                    ce::HPALETTE palette);
// An 8-bit gray image of source_width x source_height stretched into
// width x height.
void DrawGrayImageStretched(int x, int y, int width, int height, int source_width, int source_height,
                            const std::uint8_t* pixels);
// How many whole rows of `width` pixels `size` bytes hold, at most `height`:
// only what the library delivered is drawn.
int DeliveredRows(std::uint32_t size, int width, int height);

// Shows string `id` in a message box captioned "KXDemo".
void ShowError(ce::UINT id);

}  // namespace kxdemo
