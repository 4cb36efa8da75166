// Text the kit hands out: decoded messages in code page 932, its error texts
// and revision in UTF-16.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace ce::decoderkit {

// UTF-8 to code page 932; nullopt when a character has no CP932 form.
std::optional<std::string> Utf8ToCp932(std::string_view text);

// The text of a result code, and whether the code has a text of its own
// (the others read "Undefined Error.").
const char* ResultText(int code, bool* own);

inline constexpr const char* kRevisionText = "$ProjectRevision: 1.16 $";

// Copies ASCII text as UTF-16 with its terminator.
void CopyAsUtf16(const char* text, char16_t* out);

}  // namespace ce::decoderkit
