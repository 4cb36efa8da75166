/*
 * Builds the address of a Unix socket file from its path.
 */
#include "ce/unix_address.h"

#include <cstddef>
#include <cstring>

namespace ce {

bool FillUnixAddress(std::string_view path, sockaddr_un* addr, socklen_t* len) {
  *addr = sockaddr_un{};
  // The terminating null needs a byte as well: with Linux's 108-byte sun_path, the longest path is
  // 107.
  if (path.size() >= sizeof addr->sun_path) return false;
  addr->sun_family = AF_UNIX;
  std::memcpy(addr->sun_path, path.data(), path.size());
  if (len) *len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
  return true;
}

}  // namespace ce
