// The main window: its command bar, the modes chosen from the menu, the
// trigger acting in the chosen mode, the aimer, and the end.
#include "ce/common_controls.h"
#include "ce/dialog.h"
#include "ce/keyboard.h"
#include "ce/message.h"
#include "ce/resource.h"
#include "kxdemo.h"
#include "qms_client.h"
#include "qms_records.h"
#include "readerapps/error_message.h"
#include "readerapps/hot_keys.h"

namespace kxdemo {

namespace {

using namespace ce;

void OnCreate(HWND hwnd) {
  DemoData& d = Demo();
  d.window = hwnd;
  d.command_bar = CommandBar_Create(d.instance, hwnd, kCommandBarId);
  if (d.command_bar) {
    CommandBar_InsertMenubar(d.command_bar, d.instance, kMenuId, 0);
    CommandBar_AddAdornments(d.command_bar, 0, 0);
  }
  // Every symbology is read while the program runs.
  KXEnableSymbologyAll();
  readerapps::RegisterReaderHotKeys(hwnd);
}

void ChooseMode(UINT command) {
  DemoData& d = Demo();
  d.mode = command;
  d.row = ClearDrawingArea();
  DrawTextLines(LoadString(d.instance, command - kModeTitleOffset), &d.row);
}

void OnCommand(HWND hwnd, UINT command) {
  DemoData& d = Demo();
  switch (command) {
    case kCommandExit:
      SendMessage(hwnd, WM_DESTROY, 0, 0);
      break;
    case kCommandAbout:
      DialogBox(d.instance, kAboutDialogId, hwnd, AboutDialogProc);
      break;
    case kCommandCapture:
    case kCommandCaptureAndSave:
    case kCommandStreaming:
    case kCommandSignature:
      ChooseMode(command);
      break;
    case kCommandBarcodeDialog:
      // The dialog takes the hot keys while it is open.
      readerapps::UnregisterReaderHotKeys(hwnd);
      DialogBox(d.instance, kBarcodeDialogId, hwnd, BarcodeDialogProc);
      readerapps::RegisterReaderHotKeys(hwnd);
      break;
    default:
      break;
  }
}

void OnTrigger(HWND hwnd) {
  switch (Demo().mode) {
    case kCommandCapture:
      QMSPlayBuzzer(QMS_BUZZER_CLICK, 0, 0);
      CaptureImage(false);
      break;
    case kCommandCaptureAndSave:
      QMSPlayBuzzer(QMS_BUZZER_CLICK, 0, 0);
      CaptureImage(true);
      break;
    case kCommandStreaming:
      QMSPlayBuzzer(QMS_BUZZER_CLICK, 0, 0);
      ToggleStreaming();
      break;
    case kCommandSignature:
      SignatureCapture();
      break;
    default: {
      // No mode: the keys pressed meanwhile are dropped.
      MSG m;
      while (PeekMessage(&m, hwnd, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
      }
      break;
    }
  }
}

// The window's end, by the menu, Alt+F4 or the close button (once): the
// stream is stopped and its thread has ended before the library lets go of
// the engine and the window goes.
void EndDemo() {
  DemoData& d = Demo();
  if (d.ended) return;
  d.ended = true;
  StopStreaming();
  readerapps::UnregisterReaderHotKeys(d.window);
  KXDisconnect();
  if (d.command_bar) CommandBar_Destroy(d.command_bar);
  d.command_bar = nullptr;
  PostQuitMessage(0);
}

}  // namespace

DemoData& Demo() {
  static DemoData data;
  return data;
}

void AimerFollowsKey() {
  DemoData& d = Demo();
  d.aimer_on = readerapps::KeyIsDown(readerapps::kAimerHotKeyVk);
  KXAimerOn(d.aimer_on ? 1 : 0);
}

void ShowError(UINT id) { readerapps::ShowErrorMessage(Demo().instance, kProgramName, id); }

LRESULT DemoWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE:
      OnCreate(hwnd);
      return 0;
    case WM_COMMAND:
      // The menu waits while the stream runs.
      if (!Demo().streaming) OnCommand(hwnd, LOWORD(wp));
      return 0;
    case WM_HOTKEY:
      if (static_cast<int>(wp) == readerapps::ReadHotKey) OnTrigger(hwnd);
      if (static_cast<int>(wp) == readerapps::AimerHotKey) AimerFollowsKey();
      return 0;
    case WM_DESTROY:
    case WM_CLOSE:
      EndDemo();
      return 0;
    default:
      break;
  }
  return DefWindowProc(hwnd, msg, wp, lp);
}

}  // namespace kxdemo
