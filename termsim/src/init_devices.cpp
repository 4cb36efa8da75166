// Init step: the terminal's drivers in its registry (see ce/default_drivers.h).
#include "ce/default_drivers.h"
#include "command.h"

namespace {

bool AddDrivers(const termsim::InitContext&) {
  if (ce::AddDefaultDriverEntries()) return true;
  termsim::Complain("cannot register the terminal's drivers in its registry");
  return false;
}

}  // namespace

TERMSIM_INIT_STEP(25, "device drivers", AddDrivers);
