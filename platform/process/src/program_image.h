#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace ce {

// The program named by a program file's content, or nullopt when the content
// is not a program file (or names something that is not a plain program name).
std::optional<std::string> ProgramNameFromImage(std::string_view content);

}  // namespace ce
