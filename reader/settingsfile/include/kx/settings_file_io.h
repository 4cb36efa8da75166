// Reading and replacing the settings file through the platform's files.
#pragma once
#include <string>
#include <string_view>

namespace kx::settings {

// The largest settings file read (far above anything the writers make).
inline constexpr unsigned kMaxSettingsFileBytes = 1u << 20;

// Result codes (the code reader's).
inline constexpr int kResultOk = 0;
inline constexpr int kResultFileError = 6;

// Called when the file's folder is missing: makes the folders of the path.
using MakeFolders = int (*)(std::u16string_view path);

// Replaces the file at `path` with `text` as a whole: the text goes to a
// temporary file beside it ("<path>.tmp"), which then takes the file's place
// in one step. When anything fails the old file is left as it was, the
// temporary file is removed, and the result is 6. A missing folder is made
// once with `make_folders` (when given). 0 on success.
int ReplaceSettingsFile(std::u16string_view path, std::string_view text, MakeFolders make_folders);

// Reads the whole file (opened for reading, shared for reading). 6 when it
// cannot be opened or read or is larger than kMaxSettingsFileBytes.
int ReadSettingsFile(std::u16string_view path, std::string& bytes);

}  // namespace kx::settings
