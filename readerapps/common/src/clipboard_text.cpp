/*
 * Copies the text into a local memory block and passes that block to the clipboard, which owns it
 * from then on.
 */
#include "readerapps/clipboard_text.h"

#include <algorithm>

#include "ce/clipboard.h"
#include "readerapps/error_message.h"

namespace readerapps {

bool PutTextOnClipboard(ce::HWND owner, std::u16string_view text, ce::HINSTANCE instance,
                        std::u16string_view caption, ce::UINT no_memory_id) {
  using namespace ce;
  // LPTR zeroes the block, so the extra character is already the terminator.
  HLOCAL block = LocalAlloc(LPTR, (text.size() + 1) * sizeof(char16_t));
  if (!block) {
    ShowErrorMessage(instance, caption, no_memory_id);
    return false;
  }
  std::copy(text.begin(), text.end(), static_cast<char16_t*>(block));
  if (!OpenClipboard(owner)) {
    LocalFree(block);
    return false;
  }
  EmptyClipboard();
  const bool handed = SetClipboardData(CF_UNICODETEXT, block) != nullptr;
  // Freed only when refused.
  if (!handed) LocalFree(block);
  CloseClipboard();
  return handed;
}

}  // namespace readerapps
