// File names that come from outside (lists, packages): whether one can only
// name an entry of the folder it is joined to.
#pragma once
#include <string_view>

namespace ce {

// True for a plain file name: not empty, at most 255 characters, no
// \ / : * ? " < > | or control character, not "." or "..", not ending in a
// blank or a dot.
bool IsPlainFileName(std::u16string_view name);

}  // namespace ce
