// The reader programs' own sections of the settings file KXSet.ini. Behind
// the code reader library's sections the file holds [KXRead] (the settings of
// KXRead) and [System] (the trigger start-up setting of KXSet):
//
//   [KXRead]
//   Timeout=3000
//   Add Suffix=0
//   ExposureMode=2
//
//   [System]
//   Trigger Start Up=0
//
// They are written and read through a settings table of the same shape as
// the library's (kx/settings_table.h), so the syntax is the library's: names
// compared exactly, ";" comment lines, unknown sections and keys passed over,
// a last line without its line end not taken. KXSet writes them right after
// the library has written the file afresh; KXSet and KXRead read them right
// after the library has loaded the same file.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "kx/settings_table.h"

namespace readerapps {

struct ReaderProgramSettings {
  std::uint32_t timeout = 3000;         // Timeout: the time limit of one read, in milliseconds
  std::uint32_t add_suffix = 0;         // Add Suffix: the character typed after each result (low 8 bits)
  std::uint32_t trigger_start_up = 0;   // Trigger Start Up: 1 when the trigger keys wake the terminal
  std::uint32_t exposure_mode = 2;      // ExposureMode: read and written back; nothing acts on it
  bool operator==(const ReaderProgramSettings&) const = default;
};

// The two sections as a settings table: section 0 [KXRead] (also read under
// the older name "Read2D"), section 1 [System], written in that order.
const kx::settings::SettingsTable& ReaderProgramSettingsTable();
enum ReaderProgramSection : int { kSectionKXRead = 0, kSectionSystem = 1 };

// Result codes (the code reader's).
inline constexpr int kSettingsOk = 0;
inline constexpr int kSettingsFileError = 6;

// The path programs use when no flash disk is found: opening it as a file
// fails, so loading keeps the defaults.
inline constexpr std::u16string_view kNoSettingsPath = u"\\";
// The longest flash-disk folder name the programs take (a longer one is
// passed over).
inline constexpr std::size_t kFlashDiskNameMaxChars = 31;

// The settings file on the flash disk: "\<folder>\ORVIK\KXSet.ini", where
// <folder> is the first folder of the root that is a mount (directory and
// temporary attributes) and whose name begins with "FlashDisk". False when
// there is none.
bool FindSettingsPath(std::u16string* path);

// Appends the two sections to the existing file at `path` (Add Suffix as an
// unsigned 16-bit number, the others as signed 32-bit numbers). The file is
// replaced as a whole, so it is never left half written. 6 when the file does
// not exist or cannot be read or written, else 0.
int WriteReaderSections(std::u16string_view path, const ReaderProgramSettings& settings);

// Reads the two sections from the file at `path`. A key missing from a
// section that is there, and a section that is not there, take their
// defaults (3000, 0, 0, 2). 6 with all defaults when the file cannot be read,
// else 0.
int ReadReaderSections(std::u16string_view path, ReaderProgramSettings* settings);

}  // namespace readerapps
