/*
 * Defines the folders, parked file names and registry key lists that tell one package's sweep from
 * another's. The program picks one configuration when it is built and walks its key list until a
 * key opens.
 */
#include "sweeplet.h"

namespace sweeplet {

namespace {

// The key paths as each package has them, with or without the leading backslash.
constexpr const char16_t* kPatchKeys[] = {
    u"\\SOFTWARE\\Apps\\ORVIK RK410 Patch 007",     u"\\SOFTWARE\\Apps\\ORVIK RKV20 Patch 007",
    u"\\SOFTWARE\\Apps\\ORVIK RK3300 Patch 007",    u"\\SOFTWARE\\Apps\\ORVIK MV700 Patch 007",
    u"\\SOFTWARE\\Apps\\ORVIK RK410L Patch 007",    u"\\SOFTWARE\\Apps\\ORVIK RKV20L Patch 007",
    u"\\SOFTWARE\\Apps\\ORVIK RK3300SCA Patch 007", nullptr};
// The closing null ends the search; without it the loop would run past the array when no key
// opens.
constexpr const char16_t* kCmosKeys[] = {u"\\SOFTWARE\\Apps\\ORVIK RK410 CMOS R100",
                                         u"\\SOFTWARE\\Apps\\ORVIK RKV20 CMOS R100", nullptr};
constexpr const char16_t* kWirelessLanKeys[] = {
    u"SOFTWARE\\Apps\\ORVIK RK410 GWCF 1.00",  u"SOFTWARE\\Apps\\ORVIK MV700 GWCF 1.00",
    u"SOFTWARE\\Apps\\ORVIK RK3300 GWCF 1.00", u"SOFTWARE\\Apps\\ORVIK RKV20 GWCF 1.00",
    u"SOFTWARE\\Apps\\ORVIK RK410 GWCF 1.00",  u"SOFTWARE\\Apps\\ORVIK RKV20L GWCF 1.00",
    u"SOFTWARE\\Apps\\ORVIK RK3300SA GWCF 1.00", nullptr};

}  // namespace

// The extern declarations in the header give these const objects external linkage; without them
// they would be local to this file. The parked path lies inside the backup folder, so that folder
// must exist before the program is moved.
const Configuration kPatchPackage{u"\\Temp\\ServicePackOld", u"\\Temp\\ServicePackOld\\Sweeplet.exe",
                                  u"\\Temp\\ServicePack", kPatchKeys};
const Configuration kCmosPackage{u"\\Temp\\ServicePackOld", u"\\Temp\\ServicePackOld\\Sweeplet.exe",
                                 u"\\Temp\\ServicePack", kCmosKeys};
const Configuration kWirelessLanPackage{u"\\Temp\\GWCFOld", u"\\Temp\\GWCFOld\\GWCFSweeplet.exe", u"\\Temp\\GWCF",
                                        kWirelessLanKeys};

}  // namespace sweeplet
