#include "file_tree.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/openat2.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>

#include "ce/last_error.h"
#include "ce/terminal.h"
#include "ce/text.h"
#include "open_table.h"

namespace ce {

namespace {

constexpr int kLinksFollowedMax = 8;

std::atomic<bool> g_use_openat2{true};
std::atomic<bool> g_openat2_missing{false};  // the kernel has none (ENOSYS)

std::optional<std::filesystem::path> RealPath(const std::filesystem::path& p) {
  char buf[PATH_MAX];
  if (::realpath(p.c_str(), buf) == nullptr) return std::nullopt;
  return std::filesystem::path(buf);
}

std::string Trim(std::string_view s) {
  auto b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  auto e = s.find_last_not_of(" \t");
  return std::string(s.substr(b, e - b + 1));
}

int OpenFolderAt(int dir, const std::string& name) {
  return ::openat(dir, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The folders on the way as spelt, in one call that the kernel keeps inside
// fs/ and off every link; -1 with errno when it cannot (a name spelt in
// another case, a link, a missing folder, no openat2).
int OpenFoldersBeneath(int root, const std::string& joined) {
  if (!g_use_openat2.load(std::memory_order_relaxed) || g_openat2_missing.load(std::memory_order_relaxed)) {
    errno = ENOSYS;
    return -1;
  }
  open_how how{};
  how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | RESOLVE_NO_XDEV;
  const long fd = ::syscall(SYS_openat2, root, joined.c_str(), &how, sizeof how);
  if (fd < 0 && errno == ENOSYS) g_openat2_missing = true;
  return static_cast<int>(fd);
}

// An entry of a folder: its stored name and what the name itself is.
struct Entry {
  std::string name;
  struct stat lst {};
};

// Finds `name` in `folder`: the exact name, or else one that equals it
// without regard to ASCII case. Nothing with errno ENOENT when there is none.
std::optional<Entry> FindIn(TerminalFiles& files, const HostFolder& folder, const std::string& name) {
  Entry e;
  if (::fstatat(folder.Fd(), name.c_str(), &e.lst, AT_SYMLINK_NOFOLLOW) == 0) {
    e.name = name;
    return e;
  }
  if (errno != ENOENT) return std::nullopt;
  auto stored = files.Index().FindNoCase(folder, name);
  if (!stored || *stored == name || ::fstatat(folder.Fd(), stored->c_str(), &e.lst, AT_SYMLINK_NOFOLLOW) != 0) {
    errno = ENOENT;
    return std::nullopt;
  }
  e.name = *stored;
  return e;
}

std::optional<HostFolder> EnterFolder(const HostFolder& in, const std::string& name) {
  UniqueFd fd(OpenFolderAt(in.Fd(), name));
  if (!fd) return std::nullopt;
  return MakeHostFolder(std::move(fd), in.RelOf(name));
}

// Where a link leads: the folders from the root to the one that holds its
// target, and the target's name there and what it is (never a link).
struct LinkTarget {
  std::vector<HostFolder> chain;
  std::string name;
  struct stat st {};
};

template <class T>
std::optional<T> Refuse(DWORD error) {
  SetLastError(error);
  return std::nullopt;
}

std::optional<LinkTarget> FollowLink(TerminalFiles& files, std::vector<HostFolder> chain, const std::string& name,
                                     int depth);

// Goes on in the folder that a link led to: the chain becomes the folders
// from the root to it. 0, or the error (ERROR_PATH_NOT_FOUND: no folder).
DWORD IntoLinkedFolder(LinkTarget target, std::vector<HostFolder>& chain) {
  if (!S_ISDIR(target.st.st_mode)) return ERROR_PATH_NOT_FOUND;
  auto folder = EnterFolder(target.chain.back(), target.name);
  if (!folder) return ERROR_ACCESS_DENIED;
  chain = std::move(target.chain);
  chain.push_back(std::move(*folder));
  return 0;
}

// Follows the link `name` of chain.back() by reading it and resolving what it
// names from the tree's descriptors: an absolute link must name a place under
// fs/, a relative one may not climb above it, and a link that names nothing
// there, or more than a few links in a row, is refused (5).
std::optional<LinkTarget> FollowLink(TerminalFiles& files, std::vector<HostFolder> chain, const std::string& name,
                                     int depth) {
  if (depth >= kLinksFollowedMax) return Refuse<LinkTarget>(ERROR_ACCESS_DENIED);
  char text_buffer[PATH_MAX];
  const ssize_t length = ::readlinkat(chain.back().Fd(), name.c_str(), text_buffer, sizeof text_buffer - 1);
  if (length <= 0) return Refuse<LinkTarget>(ERROR_ACCESS_DENIED);
  std::string_view text(text_buffer, static_cast<std::size_t>(length));
  if (text.front() == '/') {
    const std::string& root = files.RootDir().native();
    if (text.substr(0, root.size()) != root || (text.size() > root.size() && text[root.size()] != '/'))
      return Refuse<LinkTarget>(ERROR_ACCESS_DENIED);
    text.remove_prefix(root.size());
    chain.resize(1);
  }
  std::vector<std::string> parts;
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t slash = text.find('/', start);
    if (slash == std::string_view::npos) slash = text.size();
    const std::string_view part = text.substr(start, slash - start);
    if (!part.empty() && part != ".") parts.emplace_back(part);
    start = slash + 1;
  }
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    const bool last = i + 1 == parts.size();
    if (part == "..") {
      if (chain.size() == 1) return Refuse<LinkTarget>(ERROR_ACCESS_DENIED);
      chain.pop_back();
      continue;
    }
    struct stat lst {};
    if (::fstatat(chain.back().Fd(), part.c_str(), &lst, AT_SYMLINK_NOFOLLOW) != 0)
      return Refuse<LinkTarget>(ERROR_ACCESS_DENIED);
    if (S_ISLNK(lst.st_mode)) {
      auto inner = FollowLink(files, chain, part, depth + 1);
      if (!inner || last) return inner;
      if (IntoLinkedFolder(std::move(*inner), chain) != 0) return Refuse<LinkTarget>(ERROR_ACCESS_DENIED);
      continue;
    }
    if (last) return LinkTarget{std::move(chain), part, lst};
    if (!S_ISDIR(lst.st_mode)) return Refuse<LinkTarget>(ERROR_ACCESS_DENIED);
    auto folder = EnterFolder(chain.back(), part);
    if (!folder) return Refuse<LinkTarget>(ERROR_ACCESS_DENIED);
    chain.push_back(std::move(*folder));
  }
  // The link names a folder by "." or "..": the last folder of the chain.
  if (chain.size() < 2) return Refuse<LinkTarget>(ERROR_ACCESS_DENIED);
  LinkTarget target;
  const std::string& rel = chain.back().rel;
  target.name = rel.substr(rel.find_last_of('/') == std::string::npos ? 0 : rel.find_last_of('/') + 1);
  target.st = chain.back().st;
  chain.pop_back();
  target.chain = std::move(chain);
  return target;
}

std::optional<Resolved> ResolveIn(TerminalFiles& files, const CePath& path, bool walk);

}  // namespace

std::shared_ptr<TerminalFiles> TerminalFiles::Current() {
  static std::mutex lock;
  static auto* cache = new std::map<std::filesystem::path, std::shared_ptr<TerminalFiles>>;
  const Terminal& terminal = Terminal::Current();
  std::lock_guard g(lock);
  auto it = cache->find(terminal.Root());
  if (it != cache->end()) return it->second;

  auto files = std::shared_ptr<TerminalFiles>(new TerminalFiles);
  files->terminal_root_ = terminal.Root();
  std::error_code ec;
  std::filesystem::create_directories(terminal.Files(), ec);
  if (!std::filesystem::exists(terminal.Run())) {
    std::filesystem::create_directories(terminal.Run(), ec);
    ::chmod(terminal.Run().c_str(), 0700);
  }
  auto root = RealPath(terminal.Files());
  files->region_ = SharedRegion::Open(terminal.Run() / "open-files", sizeof(OpenTable));
  auto changes =
      SharedRegion::Open(terminal.Run() / FolderChanges::kRegionName, FolderChanges::kSlots * sizeof(std::uint64_t));
  UniqueFd root_fd(root ? ::open(root->c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC) : -1);
  if (!root || !root_fd || !files->region_ || !changes) {
    SetLastError(ERROR_NOT_READY);
    return nullptr;
  }
  files->root_dir_ = *root;
  files->root_fd_ = std::make_shared<const UniqueFd>(std::move(root_fd));
  files->changes_ = std::make_unique<FolderChanges>(std::move(changes));
  files->index_ = std::make_unique<FolderIndex>(*files->changes_);
  cache->emplace(terminal.Root(), files);
  return files;
}

std::optional<HostFolder> TerminalFiles::Root() const { return MakeHostFolder(root_fd_, std::string()); }

namespace {
thread_local std::vector<const TerminalFiles*> t_held_locks;
}

TreeLock::TreeLock(TerminalFiles& files) : files_(files) {
  if (std::find(t_held_locks.begin(), t_held_locks.end(), &files) == t_held_locks.end()) guard_.emplace(files.Region());
  t_held_locks.push_back(&files);
}

TreeLock::~TreeLock() {
  auto it = std::find(t_held_locks.rbegin(), t_held_locks.rend(), &files_);
  if (it != t_held_locks.rend()) t_held_locks.erase(std::next(it).base());
}

OpenTable& TerminalFiles::Opens() { return *static_cast<OpenTable*>(region_->Payload()); }

void UseOpenat2ForTest(bool use) { g_use_openat2 = use; }

std::filesystem::path HostPath(const TerminalFiles& files, const HostFolder& folder, const std::string& name) {
  std::filesystem::path p = files.RootDir();
  if (!folder.rel.empty()) p /= folder.rel;
  if (!name.empty()) p /= name;
  return p;
}

std::vector<std::u16string> ListedMounts() {
  std::vector<std::u16string> out;
  std::string list = Terminal::Current().Conf().Get("mounts", "");
  std::size_t pos = 0;
  while (pos <= list.size()) {
    std::size_t comma = list.find(',', pos);
    if (comma == std::string::npos) comma = list.size();
    std::string name = Trim(std::string_view(list).substr(pos, comma - pos));
    if (!name.empty() && (name[0] == '\\' || name[0] == '/')) name.erase(0, 1);
    if (!name.empty()) out.push_back(Utf8ToUtf16(name));
    pos = comma + 1;
  }
  return out;
}

bool IsListedMount(const std::vector<std::u16string>& mounts, std::u16string_view name) {
  return std::any_of(mounts.begin(), mounts.end(), [&](const std::u16string& m) { return EqualsNoCase(m, name); });
}

std::optional<Resolved> Resolve(TerminalFiles& files, std::u16string_view path) {
  auto parsed = ParseCePath(path);
  if (!parsed) return std::nullopt;
  return Resolve(files, *parsed);
}

std::optional<Resolved> Resolve(TerminalFiles& files, const CePath& path) { return ResolveIn(files, path, false); }

std::optional<HostFolder> OpenFolder(const Resolved& r) {
  if (r.is_root) return r.target_parent;
  auto folder = EnterFolder(r.target_parent, r.target_name);
  if (!folder) SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED);
  return folder;
}

namespace {

std::optional<Resolved> ResolveIn(TerminalFiles& files, const CePath& path, bool walk) {
  Resolved r;
  r.path = path;
  if (path.components.empty()) {
    auto root = files.Root();
    if (!root) return Refuse<Resolved>(ERROR_PATH_NOT_FOUND);
    r.is_root = true;
    r.exists = true;
    r.st = root->st;
    r.parent = *root;
    r.target_parent = std::move(*root);
    return r;
  }
  const std::size_t n = path.components.size();
  std::vector<std::string> names;
  names.reserve(n);
  for (const auto& c : path.components) {
    auto utf8 = Utf16ToUtf8Strict(c);
    if (!utf8) return Refuse<Resolved>(ERROR_INVALID_NAME);
    names.push_back(std::move(*utf8));
  }

  // The folders on the way: at once when they are spelt as stored and no
  // link is among them, else one by one.
  std::vector<HostFolder> chain;
  if (n >= 2 && !walk) {
    std::string joined = names[0];
    for (std::size_t i = 1; i + 1 < n; ++i) joined += "/" + names[i];
    UniqueFd fd(OpenFoldersBeneath(files.RootFd(), joined));
    if (fd) {
      auto folder = MakeHostFolder(std::move(fd), joined);
      if (!folder) return Refuse<Resolved>(ERROR_PATH_NOT_FOUND);
      chain.push_back(std::move(*folder));
    }
  }
  const bool whole_chain = chain.empty();
  if (whole_chain) {
    auto root = files.Root();
    if (!root) return Refuse<Resolved>(ERROR_PATH_NOT_FOUND);
    chain.push_back(std::move(*root));
    for (std::size_t i = 0; i + 1 < n; ++i) {
      auto found = FindIn(files, chain.back(), names[i]);
      if (!found)
        return Refuse<Resolved>(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
      if (auto stored = Utf8ToUtf16Strict(found->name)) r.path.components[i] = *stored;
      if (S_ISLNK(found->lst.st_mode)) {
        auto target = FollowLink(files, chain, found->name, 0);
        if (!target) return std::nullopt;
        if (DWORD err = IntoLinkedFolder(std::move(*target), chain)) return Refuse<Resolved>(err);
        continue;
      }
      if (!S_ISDIR(found->lst.st_mode)) return Refuse<Resolved>(ERROR_PATH_NOT_FOUND);
      auto folder = EnterFolder(chain.back(), found->name);
      // Swapped for a link or a file since it was looked at: refused, never followed.
      if (!folder)
        return Refuse<Resolved>(errno == ELOOP || errno == ENOTDIR ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND);
      chain.push_back(std::move(*folder));
    }
  }

  const std::string& last = names.back();
  r.parent = chain.back();
  auto found = FindIn(files, r.parent, last);
  if (!found) {
    if (errno != ENOENT) return Refuse<Resolved>(ErrorFromErrno(errno));
    r.host_name = last;
    r.target_parent = r.parent;
    r.target_name = last;
    return r;
  }
  if (S_ISLNK(found->lst.st_mode)) {
    // A relative link may climb: it needs the folders from the root.
    if (!whole_chain) return ResolveIn(files, path, true);
    auto target = FollowLink(files, chain, found->name, 0);
    if (!target) return std::nullopt;
    r.target_parent = std::move(target->chain.back());
    r.target_name = std::move(target->name);
    r.st = target->st;
  } else {
    r.target_parent = r.parent;
    r.target_name = found->name;
    r.st = found->lst;
  }
  if (auto stored = Utf8ToUtf16Strict(found->name)) r.path.components[n - 1] = *stored;
  r.host_name = std::move(found->name);
  r.exists = true;
  r.is_mount = n == 1 && S_ISDIR(r.st.st_mode) && IsListedMount(ListedMounts(), r.path.components[0]);
  return r;
}

}  // namespace

}  // namespace ce
