// The barcode dialog: the trigger reads one code, or as many codes at once
// as the dialog's count asks for, into its edit box (through the clipboard
// and Ctrl+V, then Enter), with the symbology's name and the length.
#include <algorithm>
#include <array>
#include <string>

#include "ce/dialog.h"
#include "ce/keyboard.h"
#include "ce/message.h"
#include "kxdemo.h"
#include "readerapps/clipboard_text.h"
#include "readerapps/hot_keys.h"
#include "readerapps/read_message.h"

namespace kxdemo {

namespace {

using namespace ce;

constexpr std::uint32_t kReadTimeLimit = 10000;
constexpr char16_t kCodeSeparator = u'/';
// The dialog's message buffer, a little more than a read's longest message.
constexpr std::size_t kDialogMessageChars = 4100;

void KeyDown(BYTE vk) { keybd_event(vk, 0, KEYEVENTF_SILENT, 0); }
void KeyUp(BYTE vk) { keybd_event(vk, 0, KEYEVENTF_KEYUP, 0); }

// Ctrl+V, then Enter: the text lands in the focused edit box, with a line
// break after it.
void PasteAndEnterKeys() {
  KeyDown(VK_CONTROL);
  KeyDown('V');
  KeyUp('V');
  KeyUp(VK_CONTROL);
  KeyDown(VK_RETURN);
  KeyUp(VK_RETURN);
}

// The number of codes the operator asked for, kept within what one read can
// collect; the field shows what is used.
unsigned CodeCountOfField(HWND dialog) {
  BOOL translated = 0;
  const UINT asked = GetDlgItemInt(dialog, kCodeCountEdit, &translated, 0);
  const unsigned count = std::clamp<unsigned>(translated ? asked : 0, kMinCodeCount, kMaxCodeCount);
  if (!translated || count != asked) SetDlgItemInt(dialog, kCodeCountEdit, count, 0);
  return count;
}

int ReadBarcodeToDialog(HWND dialog, unsigned count) {
  const auto n = static_cast<std::uint16_t>(count);
  if (n > 1)
    KXSetDecodeMode(2, n, kCodeSeparator);
  else
    KXSetDecodeMode(0, n, 0);
  std::array<char16_t, kDialogMessageChars> message;
  message.fill(readerapps::kUnwritten);
  char16_t code_id = 0, aim_id = 0, aim_modifier = 0;
  std::uint16_t length = 0;
  const int result =
      KXWaitForDecode(kReadTimeLimit, message.data(), &code_id, &aim_id, &aim_modifier, &length, readerapps::TriggerHeld);
  if (result != KX_SUCCESS) return result;
  // A text holding a NUL could only be pasted cut short: it is refused as a
  // failed read, and the dialog stays as it was.
  const auto text = readerapps::WrittenText(message);
  if (!text) return KX_NO_DECODE;
  readerapps::PutTextOnClipboard(dialog, *text, Demo().instance, kProgramName, kStringNoMemory);
  SetDlgItemText(dialog, kSymbologyField, SymbologyNameOfCodeId(code_id));
  SetDlgItemInt(dialog, kLengthField, length, 1);
  PasteAndEnterKeys();
  return KX_SUCCESS;
}

void EndBarcodeDialog(HWND dialog) {
  readerapps::UnregisterReaderHotKeys(dialog);
  // The trigger's other modes read one code at a time again.
  KXSetDecodeMode(0, 1, 0);
  EndDialog(dialog, IDCANCEL);
}

}  // namespace

INT_PTR BarcodeDialogProc(HWND dialog, UINT msg, WPARAM wp, LPARAM) {
  DemoData& d = Demo();
  switch (msg) {
    case WM_INITDIALOG:
      readerapps::RegisterReaderHotKeys(dialog);
      SetDlgItemInt(dialog, kCodeCountEdit, d.code_count, 0);
      return 1;
    case WM_COMMAND:
      if (LOWORD(wp) == IDCANCEL) {
        EndBarcodeDialog(dialog);
        return 1;
      }
      break;
    case WM_HOTKEY:
      if (static_cast<int>(wp) == readerapps::ReadHotKey) {
        SetFocus(GetDlgItem(dialog, kMessageEdit));
        d.code_count = CodeCountOfField(dialog);
        ReadBarcodeToDialog(dialog, d.code_count);
      } else if (static_cast<int>(wp) == readerapps::AimerHotKey) {
        AimerFollowsKey();
      }
      // Keys pressed meanwhile are dropped; the aimer still follows its key.
      if (readerapps::DropQueuedHotKeys(dialog)) AimerFollowsKey();
      return 1;
    default:
      break;
  }
  return 0;
}

}  // namespace kxdemo
