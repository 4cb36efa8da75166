// A file path that a caller gives the library (settings files, image files).
#pragma once
#include <optional>
#include <string_view>

namespace kx {

inline constexpr std::size_t kMaxCallerPathChars = 255;

// The path's characters: 1..255 of them, else nothing (the caller answers 15).
std::optional<std::u16string_view> CallerPath(const char16_t* path);

}  // namespace kx
