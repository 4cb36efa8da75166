// Mounts (storage cards and the flash disk: top-level folders listed in
// terminal.conf `mounts`) and the free space of each.
#include <sys/statvfs.h>

#include <algorithm>

#include "ce/file.h"
#include "ce/last_error.h"
#include "ce/terminal.h"
#include "ce/text.h"
#include "file_tree.h"

namespace ce {

namespace {

// Nothing is returned for a value that is absent, empty or malformed, and the caller then falls
// back on the host's figure. Base 0 takes "0x100000" as well as "1048576"; "10MB" is refused for
// its tail, and a leading '-' because strtoull would wrap it to a huge number.
std::optional<std::uint64_t> ConfBytes(const TerminalConf& conf, const std::string& key) {
  auto v = conf.Get(key);
  if (!v || v->empty()) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  unsigned long long n = std::strtoull(v->c_str(), &end, 0);
  if (errno != 0 || end == nullptr || *end != '\0' || (*v)[0] == '-') return std::nullopt;
  return n;
}

}  // namespace

std::vector<std::u16string> Mounts() { return ListedMounts(); }

// Succeeds for a folder that exists already and for a mount that is already listed, so it can be
// repeated. The folder is made before the list is changed; if saving the list fails, the folder
// stays.
BOOL AddMount(std::u16string_view name) {
  if (!name.empty() && (name[0] == u'\\' || name[0] == u'/')) name.remove_prefix(1);
  if (DWORD err = CheckCeName(name, false)) {
    SetLastError(err);
    return 0;
  }
  const std::u16string path = u"\\" + std::u16string(name);
  if (!CreateDirectory(path)) {
    if (GetLastError() != ERROR_ALREADY_EXISTS) return 0;
    // The name is taken, which is fine for a folder but not for a file.
    if (!(GetFileAttributes(path) & FILE_ATTRIBUTE_DIRECTORY)) {
      SetLastError(ERROR_ALREADY_EXISTS);
      return 0;
    }
  }
  auto mounts = ListedMounts();
  // Nothing to add, so the configuration is not rewritten.
  if (IsListedMount(mounts, name)) return 1;
  mounts.emplace_back(name);
  std::string list;
  for (const auto& m : mounts) list += (list.empty() ? "" : ",") + Utf16ToUtf8(m);
  if (!Terminal::Current().UpdateConf([&](TerminalConf& c) { c.Set("mounts", list); })) {
    SetLastError(ERROR_GEN_FAILURE);
    return 0;
  }
  return 1;
}

// Figures come from the host's file system unless the configuration sets them for the mount that
// holds the path. Each output pointer may be null.
BOOL GetDiskFreeSpaceEx(std::u16string_view path, std::uint64_t* free_to_caller, std::uint64_t* total,
                        std::uint64_t* total_free) {
  auto files = TerminalFiles::Current();
  if (!files) return 0;
  auto r = Resolve(*files, path);
  if (!r) return 0;
  if (!r->exists) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return 0;
  }
  // The mount that holds the path: its first folder when that is a mount,
  // else the root's store.
  std::string mount = "\\";
  // "\Card\a.txt" belongs to the mount "\Card" when that is listed. With a single component the
  // entry must be a folder, so a plain file of that name in the root counts towards "\".
  if (!r->path.components.empty()) {
    for (const auto& m : ListedMounts())
      if (EqualsNoCase(m, r->path.components[0]) && (r->path.components.size() > 1 || r->IsDirectory()))
        mount += Utf16ToUtf8(m);
  }
  const TerminalConf conf = Terminal::Current().Conf();
  const std::string prefix = "space." + mount + ".";
  if (conf.GetInt(prefix + "fail", 0) == 1) {
    SetLastError(ERROR_NOT_READY);
    return 0;
  }
  struct statvfs vfs {};
  // statvfs needs a descriptor on the right file system: the folder itself, or for a file the
  // folder that holds its target.
  std::optional<HostFolder> folder = r->IsDirectory() ? OpenFolder(*r) : std::optional<HostFolder>(r->target_parent);
  if (!folder) return 0;
  if (::fstatvfs(folder->Fd(), &vfs) != 0) {
    SetLastError(ErrorFromErrno(errno));
    return 0;
  }
  // f_bavail leaves out blocks reserved for privileged users, and both block counts are in units
  // of f_frsize.
  const std::uint64_t host_free = static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
  const std::uint64_t host_total = static_cast<std::uint64_t>(vfs.f_blocks) * vfs.f_frsize;
  auto conf_free = ConfBytes(conf, prefix + "free");
  auto conf_total = ConfBytes(conf, prefix + "total");
  // Keeps free within total when only one is configured. A configured free of 8000 on a host total
  // of 5000 raises the total to 8000; a configured total of 1000 with 3000 free on the host lowers
  // free to 1000. When both are configured they are taken as they stand.
  std::uint64_t t = conf_total ? *conf_total : std::max(host_total, conf_free.value_or(0));
  std::uint64_t f = conf_free ? *conf_free : std::min(host_free, t);
  if (free_to_caller) *free_to_caller = f;
  if (total) *total = t;
  if (total_free) *total_free = f;
  return 1;
}

}  // namespace ce
