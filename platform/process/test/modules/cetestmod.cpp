// A test library: exports by name and ordinal, counts its attach and detach in
// the mapping "cetestmod-counts" (words 0 and 1) when the test made one.
#include <cstdint>

#include "ce/module.h"
#include "ce/sync.h"

extern "C" int CeTestDepValue();

namespace {

ce::BOOL Entry(ce::DWORD reason) {
  ce::HANDLE m = ce::OpenFileMapping(u"cetestmod-counts");
  if (!m) return 1;
  auto* counts = static_cast<std::uint32_t*>(ce::MapViewOfFile(m));
  if (reason == ce::DLL_PROCESS_ATTACH) ++counts[0];
  if (reason == ce::DLL_PROCESS_DETACH) ++counts[1];
  counts[4] = counts[4] * 10 + 1;  // order of entries: 1 for this library
  ce::UnmapViewOfFile(counts);
  ce::CloseHandle(m);
  return 1;
}

int AddOne(int x) { return x + 1; }
int Twice(int x) { return 2 * x; }
int DepValue() { return CeTestDepValue(); }

}  // namespace

CE_MODULE_EXPORTS({"AddOne", 3, reinterpret_cast<void*>(&AddOne)},
                  {nullptr, 17, reinterpret_cast<void*>(&Twice)},
                  {"DepValue", 4, reinterpret_cast<void*>(&DepValue)})
CE_MODULE_ENTRY(Entry)
