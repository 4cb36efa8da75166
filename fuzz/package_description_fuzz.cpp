// The installation description of a package: whatever the bytes, the reader
// gives a description whose every entry is one it may act on, or refuses with
// a reason.
#include <string>
#include <string_view>

#include "ce/package_description.h"
#include "fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string error;
  auto d = ce::ReadPackageDescription(bytes, &error);
  if (!d) {
    if (error.empty()) __builtin_trap();  // a refusal without a reason
    return 0;
  }
  if (d->app.empty() || !ce::IsPlainFileName(d->app)) __builtin_trap();
  if (!d->setup.empty() && !ce::IsPlainFileName(d->setup)) __builtin_trap();
  for (const auto& f : d->files) {
    if (!ce::IsPlainFileName(f.member)) __builtin_trap();
    // An absolute folder of plain names: nothing leads out of the tree
    // ("\Windows\..x" is a name, "\Windows\.." is not).
    if (f.folder.size() < 2 || f.folder.front() != u'\\') __builtin_trap();
    for (std::u16string_view rest = std::u16string_view(f.folder).substr(1); !rest.empty();) {
      const auto slash = rest.find(u'\\');
      if (!ce::IsPlainFileName(rest.substr(0, slash))) __builtin_trap();
      rest.remove_prefix(slash == std::u16string_view::npos ? rest.size() : slash + 1);
    }
  }
  for (const auto& v : d->values)
    if (v.key.empty() || v.key.front() == u'\\') __builtin_trap();
  return 0;
}
