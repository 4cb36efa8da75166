#include "attribute_table.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string_view>
#include <unordered_set>

namespace ce {

namespace {

// The table file's bytes ("" when there is none); a table is small, and every
// file call looks at it, so it is read in one go.
std::string TableText(const std::filesystem::path& dir) {
  std::string text;
  const int fd = ::open((dir / kAttributeTableName).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

// Calls `line(name, entry)` for each well-formed, non-empty line
// "<attributes hex> <creation> <name>" until it returns false.
template <typename Visit>
void ForEachLine(std::string_view text, Visit&& line) {
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::string_view one = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    const std::size_t sp1 = one.find(' ');
    const std::size_t sp2 = sp1 == std::string_view::npos ? sp1 : one.find(' ', sp1 + 1);
    if (sp2 == std::string_view::npos || sp2 + 1 >= one.size()) continue;
    StoredEntry e;
    e.attributes = static_cast<DWORD>(std::strtoul(std::string(one.substr(0, sp1)).c_str(), nullptr, 16));
    e.creation = std::strtoull(std::string(one.substr(sp1 + 1, sp2 - sp1 - 1)).c_str(), nullptr, 10);
    if (!e.Empty() && !line(one.substr(sp2 + 1), e)) return;
  }
}

// The names of `dir` among those the table holds.
std::unordered_set<std::string> NamesPresent(const std::filesystem::path& dir, const AttributeTable& table) {
  std::unordered_set<std::string> present;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return present;
  while (const dirent* e = ::readdir(d)) {
    if (table.count(e->d_name) != 0) present.insert(e->d_name);
  }
  ::closedir(d);
  return present;
}

}  // namespace

AttributeTable ReadAttributeTable(const std::filesystem::path& dir) {
  AttributeTable table;
  ForEachLine(TableText(dir), [&](std::string_view name, const StoredEntry& e) {
    table[std::string(name)] = e;
    return true;
  });
  return table;
}

StoredEntry StoredEntryOf(const std::filesystem::path& dir, const std::string& name) {
  // The last line of a name holds, as in the table built from the file.
  StoredEntry found;
  const std::string text = TableText(dir);
  if (text.find(name) == std::string::npos) return found;
  ForEachLine(text, [&](std::string_view n, const StoredEntry& e) {
    if (n == name) found = e;
    return true;
  });
  return found;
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
  // One look at the folder, not one per entry: a folder of many files keeps
  // a table as long.
  const auto present = NamesPresent(dir, table);
  for (auto i = table.begin(); i != table.end();) {
    if (i->first != name && present.count(i->first) == 0)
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
