// A read on the trigger, and the delivery of its text to the program in
// front: the clipboard, then Ctrl+V and the suffix key.
#include <algorithm>
#include <optional>

#include "ce/clipboard.h"
#include "ce/keyboard.h"
#include "kxread.h"
#include "readerapps/error_message.h"
#include "readerapps/hot_keys.h"

namespace kxread {

namespace {

using namespace ce;

// Fills the message buffer before a read: no text the library hands over
// holds it, so the end of what it wrote (the text and its terminator) can be
// told from the buffer's untouched rest.
constexpr char16_t kUnwritten = 0xFFFF;

// The library goes on reading while this says so: while the trigger is down.
int TriggerHeld() { return (GetAsyncKeyState(readerapps::kReadHotKeyVk) & 0x8000) ? 1 : 0; }

// The text the library wrote into the buffer, or nothing when it holds a NUL
// character: the clipboard's text ends at its first NUL, so such a code could
// only be pasted cut short, and is refused instead.
std::optional<std::u16string_view> WrittenText(const ReaderData& r) {
  const auto& m = r.message;
  const auto last = std::find_if(m.rbegin(), m.rend(), [](char16_t c) { return c != kUnwritten; });
  if (last == m.rend() || *last != 0) return std::nullopt;  // no terminator written
  const std::u16string_view text(m.data(), static_cast<std::size_t>(m.rend() - last) - 1);
  if (text.find(u'\0') != std::u16string_view::npos) return std::nullopt;
  return text;
}

void KeyDown(BYTE vk) { keybd_event(vk, 0, KEYEVENTF_SILENT, 0); }
void KeyUp(BYTE vk) { keybd_event(vk, 0, KEYEVENTF_KEYUP, 0); }

}  // namespace

void ReadAndDeliver() {
  ReaderData& r = Reader();
  const unsigned passes = r.read_mode == kMultiStep ? r.read_times : 1;
  for (unsigned pass = 0; pass < passes; ++pass) {
    r.message.fill(kUnwritten);
    const int result = KXWaitForDecode(r.settings.timeout, r.message.data(), &r.code_id, &r.aim_id,
                                       &r.aim_modifier, &r.length, TriggerHeld);
    // A time-out, a released trigger or a failed decode ends the series.
    if (result != KX_SUCCESS) return;
    const auto text = WrittenText(r);
    if (!text || !PutTextOnClipboard(*text)) return;
    PasteResultKeys();
  }
}

bool PutTextOnClipboard(std::u16string_view text) {
  ReaderData& r = Reader();
  HLOCAL block = LocalAlloc(LPTR, (text.size() + 1) * sizeof(char16_t));
  if (!block) {
    readerapps::ShowErrorMessage(r.instance, kProgramName, kStringNoMemory);
    return false;
  }
  std::copy(text.begin(), text.end(), static_cast<char16_t*>(block));
  if (!OpenClipboard(r.window)) {
    LocalFree(block);
    return false;
  }
  EmptyClipboard();
  const bool handed = SetClipboardData(CF_UNICODETEXT, block) != nullptr;
  if (!handed) LocalFree(block);
  CloseClipboard();
  return handed;
}

void PasteResultKeys() {
  KeyDown(VK_CONTROL);
  KeyDown('V');
  KeyUp('V');
  KeyUp(VK_CONTROL);
  SendCharAsKeys(static_cast<std::uint8_t>(Reader().settings.add_suffix & 0xFF));
}

}  // namespace kxread
