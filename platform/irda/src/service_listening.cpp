// Whether a terminal's service listens: the socket file of one of its
// selectors is in the space and the kernel lists that socket as listening
// (a bound service that does not listen yet refuses a connection).
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <system_error>

#include "ce/irda_medium.h"

namespace ce::irda {

namespace {

// The host sockets that listen, by path (the kernel's list of Unix sockets:
// the flag 00010000 marks a listening one).
std::set<std::string> ListeningSockets() {
  std::set<std::string> paths;
  std::ifstream list("/proc/net/unix");
  std::string line;
  std::getline(list, line);  // the heading
  while (std::getline(list, line)) {
    std::istringstream fields(line);
    std::string num, refs, protocol, flags, type, state, inode, path;
    if (fields >> num >> refs >> protocol >> flags >> type >> state >> inode >> path && flags == "00010000")
      paths.insert(path);
  }
  return paths;
}

}  // namespace

bool ServiceListening(const std::filesystem::path& terminal_root) {
  char prefix[16];
  std::snprintf(prefix, sizeof prefix, "%08X-", IdentityOf(terminal_root).id);
  const std::set<std::string> listening = ListeningSockets();
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(SpaceDir(), ec)) {
    if (entry.path().filename().string().rfind(prefix, 0) == 0 && listening.count(entry.path().string()) > 0)
      return true;
  }
  return false;
}

}  // namespace ce::irda
