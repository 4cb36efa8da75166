// The text of the settings file: building it section by section, and reading
// a whole file's bytes into values per section.
//
// Syntax: 8-bit text in the system code page, CR LF line ends; a section is
// its name in square brackets on a line, one "key=value" line per key (no
// blanks), then an empty line. Reading skips lines that begin with ";",
// passes over sections and keys that the table does not know, and takes the
// keys of a section that occurs twice from both occurrences (the later wins).
#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "kx/settings_table.h"

namespace kx::settings {

// The values of one section, by key place.
struct SectionValues {
  std::array<int, kMaxKeys> numbers{};
  std::array<std::string, kMaxKeys> texts;  // text keys, system code page bytes
};

// Appends the section: "[name]", a line per key of the section in order
// (numbers as signed decimals, texts up to their first line end), and the
// empty line.
void AppendSection(std::string& text, const SectionSpec& section, const SectionValues& values);

// What a file gave for one section.
struct ReadSection {
  bool present = false;  // a key line of the section was taken
  SectionValues values;  // keys not in the file stay 0 / empty
  std::array<bool, kMaxKeys> key_present{};  // by key place: a line of that key was taken
};

struct ReadSettings {
  std::vector<ReadSection> sections;  // by section number
};

// Reads the bytes of a whole file against `table`. Names are compared exactly
// (and with their aliases); a number is read as a decimal (leading blanks
// skipped, an optional sign, up to the first non-digit; no digits give 0; a
// value beyond the int range is clamped to it). A text value keeps at most
// its key's characters, cut between characters. A line that the file ends
// before its line end is not taken.
ReadSettings ParseSettingsText(std::string_view bytes, const SettingsTable& table);

// The decimal value of a number key's text, as the reader reads it.
int ParseSettingsNumber(std::string_view text);

// The first `max_chars` characters of system code page text (a lead byte
// without its trail byte ends the text).
std::string_view LeadingCharacters(std::string_view bytes, int max_chars);

}  // namespace kx::settings
