// The reader programs' two sections as a settings table.
#include "readerapps/reader_program_settings.h"

namespace readerapps {

namespace {

using kx::settings::KeySpec;
using kx::settings::SectionSpec;

// Key order is fixed by the index constants in reader_sections.cpp: Timeout is 0, Add Suffix 1,
// ExposureMode 2. A key moved here alone would be saved and read with another key's value.
constexpr KeySpec kKXReadKeys[] = {{"Timeout"}, {"Add Suffix"}, {"ExposureMode"}};
constexpr KeySpec kSystemKeys[] = {{"Trigger Start Up"}};

// A section's number is also its subscript in this array, so an entry must stand at the place its
// kSection constant gives.
constexpr SectionSpec kSections[] = {
    {kSectionKXRead, "KXRead", kKXReadKeys, "Read2D"},
    {kSectionSystem, "System", kSystemKeys},
};
constexpr int kWriteOrder[] = {kSectionKXRead, kSectionSystem};

const kx::settings::SettingsTable kTable{kSections, kWriteOrder};

}  // namespace

const kx::settings::SettingsTable& ReaderProgramSettingsTable() { return kTable; }

}  // namespace readerapps
