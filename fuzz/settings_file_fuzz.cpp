// The reader's settings file: whatever bytes a KXSet.ini holds, reading
// them against the reader's table (and against the reader programs' own
// sections) gives sections of known keys whose texts stay within their keys'
// lengths and keys taken only in sections that are there, and writing what
// was read and reading it again gives the same numbers.
#include <string>
#include <string_view>

#include "fuzz_entry.h"
#include "kx/settings_table.h"
#include "kx/settings_text.h"
#include "readerapps/reader_program_settings.h"

namespace {

using namespace kx::settings;

void Check(std::string_view bytes, const SettingsTable& table) {
  const ReadSettings read = ParseSettingsText(bytes, table);
  if (read.sections.size() != table.sections.size()) __builtin_trap();

  std::string again;
  for (std::size_t n = 0; n < read.sections.size(); ++n) {
    const ReadSection& section = read.sections[n];
    const SectionSpec& spec = table.sections[n];
    for (std::size_t k = 0; k < section.key_present.size(); ++k)
      if (section.key_present[k] && (!section.present || k >= spec.keys.size())) __builtin_trap();
    if (!section.present) continue;
    for (std::size_t k = 0; k < spec.keys.size(); ++k) {
      const std::string& text = section.values.texts[k];
      // A character is one or two bytes.
      if (spec.keys[k].kind == ValueKind::kText && text.size() > 2 * static_cast<std::size_t>(spec.keys[k].max_chars))
        __builtin_trap();
    }
    AppendSection(again, spec, section.values);
  }
  const ReadSettings reread = ParseSettingsText(again, table);
  for (std::size_t n = 0; n < read.sections.size(); ++n) {
    if (!read.sections[n].present) continue;
    if (!reread.sections[n].present) __builtin_trap();
    const SectionSpec& spec = table.sections[n];
    for (std::size_t k = 0; k < spec.keys.size(); ++k) {
      if (spec.keys[k].kind == ValueKind::kNumber &&
          reread.sections[n].values.numbers[k] != read.sections[n].values.numbers[k])
        __builtin_trap();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  Check(bytes, ReaderSettingsTable());
  Check(bytes, readerapps::ReaderProgramSettingsTable());
  return 0;
}
