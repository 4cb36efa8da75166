// The terminal's file tree on the host: resolving paths inside fs/ and the
// lock that orders changes to the tree among the terminal's processes.
//
// A path is resolved from the descriptor of fs/, one folder after the other
// (in one openat2 call with RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS when the
// names are spelt as stored and no link is on the way, else component by
// component with O_NOFOLLOW), and every call then acts on the entry through
// the descriptor of its folder. A link inside the tree is followed by reading
// it and resolving what it names from the tree's own descriptors, never by
// the host: a link that leads out, or a folder swapped for one while a call
// runs, is refused and never passed through.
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
#include "folder_changes.h"
#include "folder_index.h"
#include "host_folder.h"

namespace ce {

struct OpenTable;

// What one terminal's file service holds in a process: the descriptor and
// real path of its fs/ folder, the shared region of its open files (whose
// lock is also the tree lock), the folders' change counters and what the
// process knows of the folders.
class TerminalFiles {
 public:
  // The files of the current terminal; null with the last error set when its
  // run/ folder cannot hold the shared tables.
  static std::shared_ptr<TerminalFiles> Current();

  const std::filesystem::path& RootDir() const { return root_dir_; }  // real path of fs/
  const std::filesystem::path& TerminalRoot() const { return terminal_root_; }
  // The root folder as the host shows it now.
  std::optional<HostFolder> Root() const;
  int RootFd() const { return root_fd_->get(); }
  SharedRegion& Region() { return *region_; }
  OpenTable& Opens();
  FolderIndex& Index() { return *index_; }

 private:
  std::filesystem::path terminal_root_;
  std::filesystem::path root_dir_;
  std::shared_ptr<const UniqueFd> root_fd_;
  std::unique_ptr<SharedRegion> region_;
  std::unique_ptr<FolderChanges> changes_;
  std::unique_ptr<FolderIndex> index_;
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
  CePath path;  // with the stored spelling of the names found
  bool is_root = false;
  bool exists = false;
  bool is_mount = false;            // a top-level folder listed in `mounts`
  HostFolder parent;                // the folder that holds the entry (the root for the root)
  std::string host_name;            // the entry's name there (as stored when it exists)
  HostFolder target_parent;         // where what the entry leads to is (a link inside the tree is followed)
  std::string target_name;          // its name there (empty for the root)
  struct stat st {};                // of the target, when it exists

  bool IsDirectory() const { return exists && S_ISDIR(st.st_mode); }
  std::u16string Name() const { return path.components.empty() ? std::u16string() : path.components.back(); }
  bool IsLink() const { return !is_root && (!target_parent.Same(parent) || target_name != host_name); }
};

// Resolves a path of the tree. Fails with the last error set: a refused name
// (see ParseCePath), ERROR_PATH_NOT_FOUND when a folder on the way is missing
// or is a file, ERROR_ACCESS_DENIED when a link leads outside the tree.
std::optional<Resolved> Resolve(TerminalFiles& files, std::u16string_view path);
std::optional<Resolved> Resolve(TerminalFiles& files, const CePath& path);

// The folder that the existing folder entry `r` is (its own descriptor); nothing
// with the last error set.
std::optional<HostFolder> OpenFolder(const Resolved& r);

// The host path of the entry (for tools and messages; never acted on).
std::filesystem::path HostPath(const TerminalFiles& files, const HostFolder& folder, const std::string& name);

// The mounts listed in terminal.conf (`mounts`: names of top-level folders,
// comma-separated, a leading '\' allowed).
std::vector<std::u16string> ListedMounts();
bool IsListedMount(const std::vector<std::u16string>& mounts, std::u16string_view name);

}  // namespace ce
