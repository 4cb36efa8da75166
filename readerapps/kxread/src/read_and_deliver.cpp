// A read on the trigger, and the delivery of its text to the program in
// front: the clipboard, then Ctrl+V and the suffix key.
#include "ce/keyboard.h"
#include "kxread.h"
#include "readerapps/clipboard_text.h"
#include "readerapps/hot_keys.h"
#include "readerapps/read_message.h"

namespace kxread {

namespace {

using namespace ce;

void KeyDown(BYTE vk) { keybd_event(vk, 0, KEYEVENTF_SILENT, 0); }
void KeyUp(BYTE vk) { keybd_event(vk, 0, KEYEVENTF_KEYUP, 0); }

}  // namespace

void ReadAndDeliver() {
  ReaderData& r = Reader();
  const unsigned passes = r.read_mode == kMultiStep ? r.read_times : 1;
  for (unsigned pass = 0; pass < passes; ++pass) {
    r.message.fill(readerapps::kUnwritten);
    const int result = KXWaitForDecode(r.settings.timeout, r.message.data(), &r.code_id, &r.aim_id,
                                       &r.aim_modifier, &r.length, readerapps::TriggerHeld);
    // Presses that came during the read are dropped now, not after the
    // delivery: the text shows in the foreground program before the last
    // suffix key has gone, and a press the operator makes on seeing it
    // starts the next read.
    DropQueuedHotKeys(r);
    // A time-out, a released trigger or a failed decode ends the series.
    if (result != KX_SUCCESS) return;
    const auto text = readerapps::WrittenText(r.message);
    if (!text || !readerapps::PutTextOnClipboard(r.window, *text, r.instance, kProgramName, kStringNoMemory)) return;
    PasteResultKeys();
  }
}

void PasteResultKeys() {
  KeyDown(VK_CONTROL);
  KeyDown('V');
  KeyUp('V');
  KeyUp(VK_CONTROL);
  SendCharAsKeys(static_cast<std::uint8_t>(Reader().settings.add_suffix & 0xFF));
}

}  // namespace kxread
