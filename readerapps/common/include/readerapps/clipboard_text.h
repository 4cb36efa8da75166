// Handing a read's text to the program that pastes it: the text goes on the
// clipboard as CF_UNICODETEXT, then the program sends Ctrl+V.
#pragma once
#include <string_view>

#include "ce/window_types.h"

namespace readerapps {

// Puts `text` on the clipboard, opened for `owner`. When the block for it
// cannot be allocated, shows string `no_memory_id` of the program (caption
// `caption`) and fails; fails without a message when the clipboard cannot be
// opened or does not take the block.
bool PutTextOnClipboard(ce::HWND owner, std::u16string_view text, ce::HINSTANCE instance,
                        std::u16string_view caption, ce::UINT no_memory_id);

}  // namespace readerapps
