// The backup tool's registry dump ($CopyStart.$$$) as it arrives from the
// other terminal: whatever it holds, the reader either refuses it whole or
// gives only records within the dump's limits.
#include <span>

#include "fuzz_entry.h"
#include "mirrel/registry_dump.h"
#include "mirrel/registry_walker.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace mirrel;
  const auto dump = ParseRegistryDump(std::span<const std::uint8_t>(data, size));
  if (!dump) return 0;
  for (const RegistryDumpItem& item : dump->items) {
    if (item.kind == RegistryDumpItem::kKey && (item.root < 0x80000000u || item.root > 0x80000003u))
      __builtin_trap();
    if (item.path.size() > kKeyPathMax || item.name.size() > kValueNameMax || item.data.size() > kValueDataMax)
      __builtin_trap();
    if (item.path.find(u'\0') != std::u16string::npos || item.name.find(u'\0') != std::u16string::npos)
      __builtin_trap();
  }
  return 0;
}
