// The terminal's file tree on the host: resolving paths inside fs/ and the
// lock that orders changes to the tree among the terminal's processes.
#pragma once
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ce/shared_region.h"
#include "ce/types.h"
#include "ce_path.h"

namespace ce {

struct OpenTable;

// What one terminal's file service holds in a process: the real path of its
// fs/ folder and the shared region of its open files (whose lock is also the
// tree lock).
class TerminalFiles {
 public:
  // The files of the current terminal; null with the last error set when its
  // run/ folder cannot hold the shared table.
  static std::shared_ptr<TerminalFiles> Current();

  const std::filesystem::path& RootDir() const { return root_dir_; }  // real path of fs/
  const std::filesystem::path& TerminalRoot() const { return terminal_root_; }
  SharedRegion& Region() { return *region_; }
  OpenTable& Opens();

 private:
  std::filesystem::path terminal_root_;
  std::filesystem::path root_dir_;
  std::unique_ptr<SharedRegion> region_;
};

// Held around every change of the tree and of the open table. A thread that
// holds it may take it again (an open file closed on a failure path does).
class TreeLock {
 public:
  explicit TreeLock(TerminalFiles& files);
  ~TreeLock();
  TreeLock(const TreeLock&) = delete;
  TreeLock& operator=(const TreeLock&) = delete;

 private:
  TerminalFiles& files_;
  std::optional<SharedRegion::Guard> guard_;
};

// A path of the tree found on the host.
struct Resolved {
  CePath path;
  bool is_root = false;
  bool exists = false;
  bool is_mount = false;            // a top-level folder listed in `mounts`
  std::filesystem::path parent;     // real host folder that holds the entry
  std::string host_name;            // the entry's name there (as stored when it exists)
  std::filesystem::path target;     // what the entry leads to (a link inside the tree is followed)
  struct stat st {};                // of the target, when it exists

  std::filesystem::path Host() const { return is_root ? target : parent / host_name; }
  bool IsDirectory() const { return exists && S_ISDIR(st.st_mode); }
  std::u16string Name() const { return path.components.empty() ? std::u16string() : path.components.back(); }
};

// Resolves a path of the tree. Fails with the last error set: a refused name
// (see ParseCePath), ERROR_PATH_NOT_FOUND when a folder on the way is missing
// or is a file, ERROR_ACCESS_DENIED when a link leads outside the tree.
std::optional<Resolved> Resolve(TerminalFiles& files, std::u16string_view path);
std::optional<Resolved> Resolve(TerminalFiles& files, const CePath& path);

// Finds `name` in the host folder `dir`: the exact name, or else one that
// equals it without regard to ASCII case (the first in name order). With
// `link_status`, also what the found name itself is (its lstat).
std::optional<std::string> FindEntryNoCase(const std::filesystem::path& dir, const std::string& name,
                                           struct stat* link_status = nullptr);

// True when `real` (a real path) is the tree's root or inside it.
bool InsideTree(const TerminalFiles& files, const std::filesystem::path& real);

// The mounts listed in terminal.conf (`mounts`: names of top-level folders,
// comma-separated, a leading '\' allowed).
std::vector<std::u16string> ListedMounts();
bool IsListedMount(const std::vector<std::u16string>& mounts, std::u16string_view name);

}  // namespace ce
