// A test library whose entry refuses to attach.
#include "ce/module.h"

namespace {
ce::BOOL Entry(ce::DWORD reason) { return reason == ce::DLL_PROCESS_ATTACH ? 0 : 1; }
int One() { return 1; }
}  // namespace

CE_MODULE_EXPORTS({"One", 1, reinterpret_cast<void*>(&One)})
CE_MODULE_ENTRY(Entry)
