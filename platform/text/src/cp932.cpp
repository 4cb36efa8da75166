// Code page 932 through iconv. glibc's "CP932" is the Windows table (0x5C is
// the backslash, 0x7E the tilde, the NEC and IBM extensions and the user area),
// which is what the terminal's own conversions do.
#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "ce/text.h"

namespace ce {

namespace {

constexpr char16_t kDefaultWide = u'\u30FB';  // KATAKANA MIDDLE DOT
constexpr char kDefaultNarrow = '?';

// One conversion descriptor per thread and direction; iconv descriptors are
// not to be shared between threads.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  void Reset() { iconv(cd_, nullptr, nullptr, nullptr, nullptr); }

  // Converts as much of [*in, *in + *in_left) as it can, appending to `out`.
  // Returns 0 when all was converted, else the errno that stopped it
  // (EILSEQ or EINVAL) with *in at the offending input.
  int Run(const char** in, std::size_t* in_left, std::vector<char>* out) {
    while (*in_left > 0) {
      char chunk[1024];
      char* dst = chunk;
      std::size_t dst_left = sizeof(chunk);
      char* src = const_cast<char*>(*in);
      std::size_t rc = iconv(cd_, &src, in_left, &dst, &dst_left);
      int err = (rc == static_cast<std::size_t>(-1)) ? errno : 0;
      *in = src;
      out->insert(out->end(), chunk, dst);
      if (err == E2BIG) continue;
      if (err != 0) return err;
    }
    return 0;
  }

 private:
  iconv_t cd_;
};

Converter& ToWide() {
  thread_local Converter c("UTF-16LE", "CP932");
  return c;
}

Converter& ToNarrow() {
  thread_local Converter c("CP932", "UTF-16LE");
  return c;
}

bool IsCp932TrailByte(std::uint8_t b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

}  // namespace

bool IsCp932LeadByte(std::uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

std::size_t Cp932CharLength(std::string_view text, std::size_t at) {
  return at + 1 < text.size() && IsCp932LeadByte(static_cast<std::uint8_t>(text[at])) ? 2 : 1;
}

std::string_view Cp932WholeCharacters(std::string_view text, std::size_t max_bytes, std::size_t max_chars) {
  std::size_t end = 0;
  for (std::size_t chars = 0; end < text.size() && chars < max_chars; ++chars) {
    const std::size_t width = IsCp932LeadByte(static_cast<std::uint8_t>(text[end])) ? 2 : 1;
    if (end + width > max_bytes || end + width > text.size()) break;
    end += width;
  }
  return text.substr(0, end);
}

std::optional<std::u16string> Cp932ToUtf16(std::string_view bytes, Cp932Mode mode) {
  Converter& conv = ToWide();
  if (!conv.ok()) return std::nullopt;
  conv.Reset();
  std::vector<char> out;
  out.reserve(bytes.size() * 2);
  const char* in = bytes.data();
  std::size_t left = bytes.size();
  auto append_default = [&out] {
    out.push_back(static_cast<char>(kDefaultWide & 0xFF));
    out.push_back(static_cast<char>(kDefaultWide >> 8));
  };
  while (left > 0) {
    if (conv.Run(&in, &left, &out) == 0) break;
    if (mode == Cp932Mode::kStrict) return std::nullopt;
    // Replace the bad character: a lead byte takes its trail byte with it
    // when there is one that could belong to it.
    std::size_t skip = 1;
    auto b0 = static_cast<std::uint8_t>(in[0]);
    if (IsCp932LeadByte(b0) && left >= 2 && IsCp932TrailByte(static_cast<std::uint8_t>(in[1]))) skip = 2;
    append_default();
    in += skip;
    left -= skip;
    conv.Reset();
  }
  std::u16string text;
  text.reserve(out.size() / 2);
  for (std::size_t i = 0; i + 1 < out.size(); i += 2)
    text.push_back(static_cast<char16_t>(static_cast<std::uint8_t>(out[i]) |
                                         (static_cast<std::uint8_t>(out[i + 1]) << 8)));
  return text;
}

std::optional<std::string> Utf16ToCp932(std::u16string_view text, Cp932Mode mode) {
  Converter& conv = ToNarrow();
  if (!conv.ok()) return std::nullopt;
  conv.Reset();
  std::vector<char> le;
  le.reserve(text.size() * 2);
  for (char16_t c : text) {
    le.push_back(static_cast<char>(c & 0xFF));
    le.push_back(static_cast<char>(c >> 8));
  }
  std::vector<char> out;
  out.reserve(text.size() * 2);
  const char* in = le.data();
  std::size_t left = le.size();
  while (left > 0) {
    if (conv.Run(&in, &left, &out) == 0) break;
    if (mode == Cp932Mode::kStrict) return std::nullopt;
    // Skip the whole character: a surrogate pair is one.
    std::size_t pos = static_cast<std::size_t>(in - le.data()) / 2;
    std::size_t units = 1;
    char16_t c = text[pos];
    if (c >= 0xD800 && c <= 0xDBFF && pos + 1 < text.size() && text[pos + 1] >= 0xDC00 && text[pos + 1] <= 0xDFFF)
      units = 2;
    out.push_back(kDefaultNarrow);
    in = le.data() + (pos + units) * 2;
    left = le.size() - (pos + units) * 2;
    conv.Reset();
  }
  return std::string(out.begin(), out.end());
}

}  // namespace ce
