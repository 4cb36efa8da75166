// Text: the platform's UTF-16 (char16_t, never wchar_t) and the system code
// page 932 (Shift-JIS as Windows has it: 0x5C is the backslash), through iconv
// "CP932".
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ce {

enum class Cp932Mode {
  kStrict,   // a character that cannot be converted makes the conversion fail
  kReplace,  // it becomes the default character ('?' to CP932, U+30FB to UTF-16)
};

// CP932 bytes to UTF-16. nullopt when strict and the input holds an invalid sequence.
std::optional<std::u16string> Cp932ToUtf16(std::string_view bytes, Cp932Mode mode = Cp932Mode::kStrict);
// UTF-16 to CP932 bytes. nullopt when strict and a character has no CP932 form.
std::optional<std::string> Utf16ToCp932(std::u16string_view text, Cp932Mode mode = Cp932Mode::kStrict);

// True for a lead byte of a CP932 double-byte character (0x81..0x9F, 0xE0..0xFC).
bool IsCp932LeadByte(std::uint8_t b);
// The bytes of the CP932 character that starts at `at` (< text.size()): 2
// for a lead byte with a byte after it, else 1. Steps over text one whole
// character at a time.
std::size_t Cp932CharLength(std::string_view text, std::size_t at);
// The longest start of `text` of at most `max_bytes` bytes and `max_chars`
// characters that ends at the end of a whole character: a double-byte
// character is never cut in two, and a lead byte with nothing after it is no
// whole character.
std::string_view Cp932WholeCharacters(std::string_view text, std::size_t max_bytes,
                                      std::size_t max_chars = std::string_view::npos);

// ASCII letters upper-cased; the trail byte of a double-byte character is left alone.
std::string AsciiUpperCp932(std::string_view bytes);
// ASCII case-insensitive comparison that steps over double-byte characters
// (their bytes compare exactly): <0, 0, >0.
int CompareNoCaseCp932(std::string_view a, std::string_view b);

// Host-side conversions (UTF-8 for host paths, logs and the terminal tool).
// What cannot be converted (a lone surrogate, bytes that are not UTF-8)
// becomes U+FFFD; the strict forms give nullopt instead.
std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);
std::optional<std::string> Utf16ToUtf8Strict(std::u16string_view text);
std::optional<std::u16string> Utf8ToUtf16Strict(std::string_view text);

// ASCII-only case folding of UTF-16 text (what the platform's names compare by).
std::u16string AsciiUpper(std::u16string_view text);
bool EqualsNoCase(std::u16string_view a, std::u16string_view b);

}  // namespace ce
