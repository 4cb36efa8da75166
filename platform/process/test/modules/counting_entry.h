// The entry of a test library: counts its attach and detach in the mapping
// "cetestmod-counts" (when a test made one) at words `attach_word` and
// `attach_word + 1`, and appends `tag` to the order of entries in word 4.
#pragma once
#include <cstdint>

#include "ce/module.h"
#include "ce/sync.h"

template <int attach_word, int tag>
ce::BOOL CountingEntry(ce::DWORD reason) {
  ce::HANDLE m = ce::OpenFileMapping(u"cetestmod-counts");
  if (!m) return 1;
  auto* counts = static_cast<std::uint32_t*>(ce::MapViewOfFile(m));
  if (reason == ce::DLL_PROCESS_ATTACH) ++counts[attach_word];
  if (reason == ce::DLL_PROCESS_DETACH) ++counts[attach_word + 1];
  counts[4] = counts[4] * 10 + tag;
  ce::UnmapViewOfFile(counts);
  ce::CloseHandle(m);
  return 1;
}
