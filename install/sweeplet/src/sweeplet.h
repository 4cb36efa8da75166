// Sweeplet's configurations: the same behaviour over different folders,
// parked file names and application keys.
#pragma once

namespace sweeplet {

struct Configuration {
  const char16_t* backup_folder;
  const char16_t* parked_program;
  const char16_t* staging_folder;
  const char16_t* const* application_keys;  // in the order tried, ended by null
};

extern const Configuration kPatchPackage;
extern const Configuration kCmosPackage;
extern const Configuration kWirelessLanPackage;

inline constexpr char16_t kTempFolder[] = u"\\Temp";  // folder chains end below it

}  // namespace sweeplet
