// UTF-16 and UTF-8, for the host's side: file names under fs/, logs and the
// terminal tool. The lenient forms put U+FFFD for what cannot be converted;
// the strict forms refuse it.
#include "ce/text.h"

namespace ce {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

// Decodes one code point at text[i]; false (and one unit consumed) when the
// unit is a lone surrogate.
bool NextUtf16(std::u16string_view text, std::size_t& i, char32_t& cp) {
  char16_t c = text[i++];
  if (c < 0xD800 || c > 0xDFFF) {
    cp = c;
    return true;
  }
  if (c <= 0xDBFF && i < text.size() && text[i] >= 0xDC00 && text[i] <= 0xDFFF) {
    cp = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i++] - 0xDC00);
    return true;
  }
  return false;
}

// Decodes one code point at text[i]; false (and one byte consumed) when the
// bytes there are not well-formed UTF-8.
bool NextUtf8(std::string_view text, std::size_t& i, char32_t& cp) {
  auto b0 = static_cast<std::uint8_t>(text[i]);
  std::size_t len;
  char32_t min;
  if (b0 < 0x80) {
    cp = b0;
    ++i;
    return true;
  } else if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    ++i;
    return false;
  }
  if (i + len > text.size()) {
    ++i;
    return false;
  }
  for (std::size_t k = 1; k < len; ++k) {
    auto b = static_cast<std::uint8_t>(text[i + k]);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return false;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return false;
  }
  i += len;
  return true;
}

// With `strict`, nullopt at the first thing that cannot be converted; else
// that becomes U+FFFD.
std::optional<std::string> ToUtf8(std::u16string_view text, bool strict) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp;
    if (!NextUtf16(text, i, cp)) {
      if (strict) return std::nullopt;
      cp = kReplacement;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

std::optional<std::u16string> ToUtf16(std::string_view text, bool strict) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp;
    if (!NextUtf8(text, i, cp)) {
      if (strict) return std::nullopt;
      cp = kReplacement;
    }
    AppendUtf16(out, cp);
  }
  return out;
}

}  // namespace

std::string Utf16ToUtf8(std::u16string_view text) { return *ToUtf8(text, false); }
std::u16string Utf8ToUtf16(std::string_view text) { return *ToUtf16(text, false); }
std::optional<std::string> Utf16ToUtf8Strict(std::u16string_view text) { return ToUtf8(text, true); }
std::optional<std::u16string> Utf8ToUtf16Strict(std::string_view text) { return ToUtf16(text, true); }

}  // namespace ce
