// A reader program's report of a failure: an ownerless message box captioned
// with the program's name, with a text of its string table.
#pragma once
#include <string_view>

#include "ce/window_types.h"

namespace readerapps {

// Loads string `id` of the program (at most 64 characters) and shows it with
// OK and the exclamation icon, topmost (flags 0x40030); returns when the
// operator has answered.
void ShowErrorMessage(ce::HINSTANCE instance, std::u16string_view caption, ce::UINT id);

}  // namespace readerapps
