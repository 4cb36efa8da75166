#include "attribute_table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace ce {

AttributeTable ReadAttributeTable(const std::filesystem::path& dir) {
  AttributeTable table;
  std::ifstream in(dir / kAttributeTableName, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    // "<attributes hex> <creation> <name>"
    auto sp1 = line.find(' ');
    auto sp2 = sp1 == std::string::npos ? sp1 : line.find(' ', sp1 + 1);
    if (sp2 == std::string::npos || sp2 + 1 >= line.size()) continue;
    StoredEntry e;
    e.attributes = static_cast<DWORD>(std::strtoul(line.substr(0, sp1).c_str(), nullptr, 16));
    e.creation = std::strtoull(line.substr(sp1 + 1, sp2 - sp1 - 1).c_str(), nullptr, 10);
    if (!e.Empty()) table[line.substr(sp2 + 1)] = e;
  }
  return table;
}

StoredEntry StoredEntryOf(const std::filesystem::path& dir, const std::string& name) {
  AttributeTable table = ReadAttributeTable(dir);
  auto it = table.find(name);
  return it == table.end() ? StoredEntry{} : it->second;
}

bool SetStoredEntry(const std::filesystem::path& dir, const std::string& name, const StoredEntry& entry) {
  AttributeTable table = ReadAttributeTable(dir);
  auto it = table.find(name);
  const bool had = it != table.end();
  if (entry.Empty() ? !had : (had && it->second.attributes == entry.attributes && it->second.creation == entry.creation))
    return true;
  if (entry.Empty())
    table.erase(it);
  else
    table[name] = entry;
  // Drop entries of names that went (deleted outside the platform).
  for (auto i = table.begin(); i != table.end();) {
    struct stat st;
    if (i->first != name && ::lstat((dir / i->first).c_str(), &st) != 0)
      i = table.erase(i);
    else
      ++i;
  }
  const std::filesystem::path file = dir / kAttributeTableName;
  if (table.empty()) return ::unlink(file.c_str()) == 0 || errno == ENOENT;
  std::ostringstream out;
  for (const auto& [n, e] : table) {
    char head[64];
    std::snprintf(head, sizeof(head), "%x %llu ", static_cast<unsigned>(e.attributes),
                  static_cast<unsigned long long>(e.creation));
    out << head << n << '\n';
  }
  const std::string text = out.str();
  std::filesystem::path tmp = dir / (std::string(kAttributeTableName) + ".new");
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = ::rename(tmp.c_str(), file.c_str()) == 0;
  if (!ok) ::unlink(tmp.c_str());
  return ok;
}

}  // namespace ce
