/*
 * Turns open descriptors into HostFolder records, numbering each look from one process-wide count.
 */
#include "host_folder.h"

#include <atomic>

namespace ce {

std::uint64_t NextLook() {
  static std::atomic<std::uint64_t> looks{0};
  return looks.fetch_add(1, std::memory_order_relaxed) + 1;
}

std::optional<HostFolder> MakeHostFolder(std::shared_ptr<const UniqueFd> fd, std::string rel) {
  HostFolder folder;
  // Numbered before fstat, so a change numbered while the host is asked counts as later than this
  // look.
  folder.looked = NextLook();
  if (::fstat(fd->get(), &folder.st) != 0) return std::nullopt;
  folder.fd = std::move(fd);
  folder.rel = std::move(rel);
  return folder;
}

std::optional<HostFolder> MakeHostFolder(UniqueFd fd, std::string rel) {
  return MakeHostFolder(std::make_shared<const UniqueFd>(std::move(fd)), std::move(rel));
}

}  // namespace ce
