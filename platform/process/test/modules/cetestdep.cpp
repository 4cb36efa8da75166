// A test library brought along by cetestmod: counts its attach and detach in
// the mapping "cetestmod-counts" (words 2 and 3) when the test made one.
#include <cstdint>

#include "ce/module.h"
#include "ce/sync.h"

namespace {

ce::BOOL Entry(ce::DWORD reason) {
  ce::HANDLE m = ce::OpenFileMapping(u"cetestmod-counts");
  if (!m) return 1;
  auto* counts = static_cast<std::uint32_t*>(ce::MapViewOfFile(m));
  if (reason == ce::DLL_PROCESS_ATTACH) ++counts[2];
  if (reason == ce::DLL_PROCESS_DETACH) ++counts[3];
  counts[4] = counts[4] * 10 + 2;  // order of entries: 2 for this library
  ce::UnmapViewOfFile(counts);
  ce::CloseHandle(m);
  return 1;
}

}  // namespace

extern "C" int CeTestDepValue() { return 7; }

CE_MODULE_ENTRY(Entry)
