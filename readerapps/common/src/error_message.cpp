/*
 * Loads a string resource into a fixed buffer and shows it in a modal message box.
 */
#include "readerapps/error_message.h"

#include "ce/message_box.h"
#include "ce/resource.h"

namespace readerapps {

namespace {

constexpr int kMessageChars = 64;
constexpr ce::UINT kErrorBoxFlags = ce::MB_OK | ce::MB_ICONEXCLAMATION | ce::MB_TOPMOST;  // 0x40030

}  // namespace

void ShowErrorMessage(ce::HINSTANCE instance, std::u16string_view caption, ce::UINT id) {
  // Zeroed, so a failed load shows an empty text.
  char16_t text[kMessageChars + 1] = {};
  ce::LoadString(instance, id, text, kMessageChars + 1);
  ce::MessageBox(nullptr, text, caption, kErrorBoxFlags);
}

}  // namespace readerapps
