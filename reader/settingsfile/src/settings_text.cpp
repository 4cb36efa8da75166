// Building the settings file's text and reading it back, against a table.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

#include "ce/text.h"
#include "kx/settings_text.h"

namespace kx::settings {

namespace {

constexpr std::size_t kNameBytes = 63;         // of a section name
constexpr std::size_t kKeyBytes = 62;          // of a key
constexpr std::size_t kNumberValueBytes = 62;  // of a number's text

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// The text keys' values end at their first line end: the file has no way to
// carry one.
std::string_view OneLine(std::string_view text) {
  const auto end = text.find_first_of("\r\n");
  return end == std::string_view::npos ? text : text.substr(0, end);
}

const KeySpec* FindKey(const SectionSpec& section, std::string_view key, int* place) {
  for (std::size_t i = 0; i < section.keys.size(); ++i) {
    const KeySpec& k = section.keys[i];
    if (k.name == key || (!k.alias.empty() && k.alias == key)) {
      *place = static_cast<int>(i);
      return &k;
    }
  }
  return nullptr;
}

// Walks the bytes of a file the way the reader reads them: line by line,
// section lines, comment lines and key lines.
class SettingsParser {
 public:
  SettingsParser(std::string_view bytes, const SettingsTable& table) : in_(bytes), table_(table) {
    out_.sections.resize(table.sections.size());
  }

  ReadSettings Run() {
    while (pos_ < in_.size()) {
      const char c = in_[pos_];
      bool more = true;
      if (IsLineEnd(c)) {
        ++pos_;
      } else if (c == '[') {
        ++pos_;
        more = ReadSectionName();
      } else if (c == ';') {
        more = SkipCommentLine();
      } else if (current_ == nullptr) {
        ++pos_;  // outside any known section: looked at again from the next byte
      } else {
        more = ReadKeyLine();
      }
      if (!more) break;
    }
    return std::move(out_);
  }

 private:
  // After "[": the name up to "]". False at the end of the file.
  bool ReadSectionName() {
    current_ = nullptr;
    std::string name;
    for (;;) {
      if (pos_ >= in_.size()) return false;
      const char b = in_[pos_];
      if (IsLineEnd(b)) return true;  // no section line; the line end stays for the main loop
      ++pos_;
      if (b == ']') break;
      if (name.size() < kNameBytes) name.push_back(b);
    }
    current_ = table_.Find(name);
    return true;
  }

  bool SkipCommentLine() {
    const auto end = in_.find_first_of("\r\n", pos_);
    if (end == std::string_view::npos) return false;
    pos_ = end + 1;
    return true;
  }

  // A "key=value" line of the current section. False at the end of the file
  // (a line without its line end is not taken).
  bool ReadKeyLine() {
    std::string key;
    for (;;) {
      if (pos_ >= in_.size()) return false;
      const char b = in_[pos_];
      if (IsLineEnd(b)) return true;  // no "=": the line is passed over
      ++pos_;
      if (b == '=') break;
      if (key.size() < kKeyBytes) key.push_back(b);
    }
    const auto end = in_.find_first_of("\r\n", pos_);
    if (end == std::string_view::npos) return false;
    std::string_view value = in_.substr(pos_, end - pos_);
    pos_ = end;
    int place = 0;
    const KeySpec* spec = FindKey(*current_, key, &place);
    if (spec == nullptr) return true;
    ReadSection& section = out_.sections[static_cast<std::size_t>(current_->number)];
    section.present = true;
    section.key_present[static_cast<std::size_t>(place)] = true;
    if (spec->kind == ValueKind::kText) {
      section.values.texts[static_cast<std::size_t>(place)] = std::string(LeadingCharacters(value, spec->max_chars));
    } else {
      section.values.numbers[static_cast<std::size_t>(place)] =
          ParseSettingsNumber(value.substr(0, std::min(value.size(), kNumberValueBytes)));
    }
    return true;
  }

  std::string_view in_;
  const SettingsTable& table_;
  std::size_t pos_ = 0;
  const SectionSpec* current_ = nullptr;
  ReadSettings out_;
};

}  // namespace

void AppendSection(std::string& text, const SectionSpec& section, const SectionValues& values) {
  text += '[';
  text += section.name;
  text += "]\r\n";
  for (std::size_t i = 0; i < section.keys.size(); ++i) {
    const KeySpec& key = section.keys[i];
    text += key.name;
    text += '=';
    if (key.kind == ValueKind::kText)
      text += OneLine(LeadingCharacters(values.texts[i], key.max_chars));
    else
      text += std::to_string(values.numbers[i]);
    text += "\r\n";
  }
  text += "\r\n";
}

int ParseSettingsNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Accumulated as a magnitude that stops growing past the int range.
  constexpr std::int64_t kLimit = std::int64_t{INT_MAX} + 1;
  std::int64_t magnitude = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    magnitude = std::min(kLimit, magnitude * 10 + (text[i] - '0'));
  const std::int64_t value = negative ? -magnitude : magnitude;
  return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

std::string_view LeadingCharacters(std::string_view bytes, int max_chars) {
  return ce::Cp932WholeCharacters(bytes, bytes.size(), static_cast<std::size_t>(std::max(max_chars, 0)));
}

ReadSettings ParseSettingsText(std::string_view bytes, const SettingsTable& table) {
  return SettingsParser(bytes, table).Run();
}

}  // namespace kx::settings
