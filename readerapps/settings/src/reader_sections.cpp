// Writing and reading the reader programs' two sections.
#include <cstdint>
#include <string>

#include "kx/settings_file_io.h"
#include "kx/settings_text.h"
#include "readerapps/reader_program_settings.h"

namespace readerapps {

namespace {

using kx::settings::ReadSection;
using kx::settings::SectionValues;

// Key places in [KXRead] and [System].
enum : int { kTimeout = 0, kAddSuffix = 1, kExposureMode = 2 };
enum : int { kTriggerStartUp = 0 };

// The number is used directly as a subscript, so it must be one of the kSection constants the
// table has an entry for.
const kx::settings::SectionSpec& Section(int number) {
  return ReaderProgramSettingsTable().sections[static_cast<std::size_t>(number)];
}

// A key's value as read, or its default when the file has no line for it.
std::uint32_t ValueOr(const ReadSection& section, int place, std::uint32_t fallback) {
  const auto i = static_cast<std::size_t>(place);
  // The parsed number is signed; the cast gives back the same 32 bits, so a line Timeout=-1
  // becomes 0xFFFFFFFF. Presence decides, not the value: a key written as 0 stays 0 and does not
  // take the fallback.
  return section.key_present[i] ? static_cast<std::uint32_t>(section.values.numbers[i]) : fallback;
}

}  // namespace

int WriteReaderSections(std::u16string_view path, const ReaderProgramSettings& settings) {
  // Holds the whole file in memory: the present text is read, both sections are appended, and the
  // result replaces the file in one step at the end.
  std::string text;
  // The sections go behind what the library wrote; there must be such a file.
  if (kx::settings::ReadSettingsFile(path, text) != kx::settings::kResultOk) return kSettingsFileError;
  SectionValues kxread;
  kxread.numbers[kTimeout] = static_cast<std::int32_t>(settings.timeout);
  // Passes through 16 bits, unlike the other three values: 0xFFFFFFFF is written as 65535, and
  // whatever lies above the low 16 bits does not come back on a later read.
  kxread.numbers[kAddSuffix] = static_cast<std::uint16_t>(settings.add_suffix);
  kxread.numbers[kExposureMode] = static_cast<std::int32_t>(settings.exposure_mode);
  SectionValues system;
  system.numbers[kTriggerStartUp] = static_cast<std::int32_t>(settings.trigger_start_up);
  kx::settings::AppendSection(text, Section(kSectionKXRead), kxread);
  kx::settings::AppendSection(text, Section(kSectionSystem), system);
  return kx::settings::ReplaceSettingsFile(path, text, nullptr) == kx::settings::kResultOk ? kSettingsOk
                                                                                           : kSettingsFileError;
}

int ReadReaderSections(std::u16string_view path, ReaderProgramSettings* settings) {
  // The defaults go into the caller's struct before the file is opened, so a failed read leaves a
  // complete set of defaults and none of the caller's earlier values.
  const ReaderProgramSettings defaults;
  *settings = defaults;
  std::string bytes;
  if (kx::settings::ReadSettingsFile(path, bytes) != kx::settings::kResultOk) return kSettingsFileError;
  const auto read = kx::settings::ParseSettingsText(bytes, ReaderProgramSettingsTable());
  const ReadSection& kxread = read.sections[kSectionKXRead];
  // A missing section needs no branch of its own, as the defaults are already in place; ValueOr
  // covers single keys missing from a section that is there.
  if (kxread.present) {
    settings->timeout = ValueOr(kxread, kTimeout, defaults.timeout);
    settings->add_suffix = ValueOr(kxread, kAddSuffix, defaults.add_suffix);
    settings->exposure_mode = ValueOr(kxread, kExposureMode, defaults.exposure_mode);
  }
  const ReadSection& system = read.sections[kSectionSystem];
  if (system.present) settings->trigger_start_up = ValueOr(system, kTriggerStartUp, defaults.trigger_start_up);
  // Missing sections or keys are no error; only a file that cannot be read gives
  // kSettingsFileError.
  return kSettingsOk;
}

}  // namespace readerapps
