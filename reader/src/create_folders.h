// Makes the folders of a file path that are missing (for writers whose file
// creation failed because its folder was not there).
#pragma once
#include <string_view>

namespace kx {

// Creates, outer first, the folder before every backslash of `path` (the
// text before that backslash); the last element is never made a folder.
// Failures (an existing folder, the empty name before a leading backslash)
// are passed over. Only the first 255 characters are looked at. Result 0.
int CreateFolders(std::u16string_view path);

}  // namespace kx
