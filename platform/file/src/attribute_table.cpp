/*
 * Turns a folder's attribute table into text and back, and moves that text to and from disk.
 * Reading gathers everything the descriptor yields into one string before parsing it. Writing
 * formats the whole map, puts the text in a side file and renames that over the real one, so a
 * reader meets either the old table or the new one.
 */
#include "attribute_table.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace ce {

namespace {

constexpr const char* kAttributeTableNew = ":attributes.new";

}  // namespace

AttributeTable ParseAttributeTable(std::string_view text) {
  AttributeTable table;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::string_view one = text.substr(0, end);
    // The clamp is for a last line without a newline: end is then text.size() already, and
    // removing one more would be undefined.
    text.remove_prefix(std::min(end + 1, text.size()));
    const std::size_t sp1 = one.find(' ');
    const std::size_t sp2 = sp1 == std::string_view::npos ? sp1 : one.find(' ', sp1 + 1);
    // Only the first two blanks separate fields, so a name may hold blanks: "1 0 a b.txt" gives
    // attributes 1, no creation time and the name "a b.txt".
    if (sp2 == std::string_view::npos || sp2 + 1 >= one.size()) continue;
    StoredEntry e;
    e.attributes = static_cast<DWORD>(std::strtoul(std::string(one.substr(0, sp1)).c_str(), nullptr, 16));
    e.creation = std::strtoull(std::string(one.substr(sp1 + 1, sp2 - sp1 - 1)).c_str(), nullptr, 10);
    const std::string name(one.substr(sp2 + 1));
    if (!e.Empty()) table[name] = e;
  }
  return table;
}

std::string FormatAttributeTable(const AttributeTable& table) {
  std::string text;
  for (const auto& [n, e] : table) {
    // Large enough for the longest head: 8 hex digits, 20 decimal digits, two blanks and the
    // terminator make 31 bytes. The name has no such bound and is appended separately.
    char head[64];
    std::snprintf(head, sizeof(head), "%x %llu ", static_cast<unsigned>(e.attributes),
                  static_cast<unsigned long long>(e.creation));
    text += head;
    text += n;
    text += '\n';
  }
  return text;
}

AttributeTable ReadAttributeTable(int fd) {
  std::string text;
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return ParseAttributeTable(text);
}

bool WriteAttributeTable(const HostFolder& folder, const AttributeTable& table, struct stat* written, bool* exists) {
  *exists = false;
  if (table.empty()) return ::unlinkat(folder.Fd(), kAttributeTableName, 0) == 0 || errno == ENOENT;
  const std::string text = FormatAttributeTable(table);
  const int fd = ::openat(folder.Fd(), kAttributeTableNew, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return false;
  bool ok = true;
  for (std::size_t done = 0; ok && done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  // Taken before the rename, which keeps the inode, so the device, inode, size and write time
  // describe the table under its final name.
  ok = ok && ::fstat(fd, written) == 0;
  // close comes first in the expression so that the descriptor is released even when an earlier
  // step failed.
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = ::renameat(folder.Fd(), kAttributeTableNew, folder.Fd(), kAttributeTableName) == 0;
  if (!ok) ::unlinkat(folder.Fd(), kAttributeTableNew, 0);
  *exists = ok;
  return ok;
}

}  // namespace ce
