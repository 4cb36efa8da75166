// Init step: registry.db with its four roots (services add their defaults in
// steps of their own).
#include "ce/registry.h"
#include "command.h"

namespace {

bool MakeRegistry(const termsim::InitContext&) {
  for (ce::HKEY root : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS}) {
    ce::DWORD subkeys = 0;
    if (ce::RegQueryInfoKey(root, &subkeys, nullptr, nullptr, nullptr, nullptr) != ce::ERROR_SUCCESS) {
      termsim::Complain("cannot open registry.db");
      return false;
    }
  }
  return true;
}

}  // namespace

TERMSIM_INIT_STEP(20, "registry", MakeRegistry);
