#include "file_tree.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <mutex>

#include "ce/last_error.h"
#include "ce/terminal.h"
#include "ce/text.h"
#include "open_table.h"

namespace ce {

namespace {

std::optional<std::filesystem::path> RealPath(const std::filesystem::path& p) {
  char buf[PATH_MAX];
  if (::realpath(p.c_str(), buf) == nullptr) return std::nullopt;
  return std::filesystem::path(buf);
}

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string AsciiUpperBytes(std::string s) {
  for (char& c : s) c = AsciiUpper(c);
  return s;
}

std::string Trim(std::string_view s) {
  auto b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  auto e = s.find_last_not_of(" \t");
  return std::string(s.substr(b, e - b + 1));
}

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
  if (!root || !files->region_) {
    SetLastError(ERROR_NOT_READY);
    return nullptr;
  }
  files->root_dir_ = *root;
  cache->emplace(terminal.Root(), files);
  return files;
}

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

bool InsideTree(const TerminalFiles& files, const std::filesystem::path& real) {
  const std::string& root = files.RootDir().native();
  const std::string& p = real.native();
  return p == root || (p.size() > root.size() && p.compare(0, root.size(), root) == 0 && p[root.size()] == '/');
}

std::optional<std::string> FindEntryNoCase(const std::filesystem::path& dir, const std::string& name,
                                           struct stat* link_status) {
  struct stat st;
  if (::lstat((dir / name).c_str(), &st) == 0) {
    if (link_status != nullptr) *link_status = st;
    return name;
  }
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return std::nullopt;
  const std::string want = AsciiUpperBytes(name);
  std::optional<std::string> best;
  while (dirent* e = ::readdir(d)) {
    const std::string_view n = e->d_name;
    if (n.size() != want.size()) continue;
    bool same = true;
    for (std::size_t i = 0; same && i < n.size(); ++i) same = AsciiUpper(n[i]) == want[i];
    if (same && (!best || n < *best)) best = std::string(n);
  }
  ::closedir(d);
  if (best && link_status != nullptr && ::lstat((dir / *best).c_str(), link_status) != 0) return std::nullopt;
  return best;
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

std::optional<Resolved> Resolve(TerminalFiles& files, const CePath& path) {
  Resolved r;
  r.path = path;
  if (path.components.empty()) {
    r.is_root = true;
    r.exists = ::stat(files.RootDir().c_str(), &r.st) == 0;
    r.target = files.RootDir();
    if (!r.exists) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return std::nullopt;
    }
    return r;
  }
  std::filesystem::path dir = files.RootDir();
  const std::size_t n = path.components.size();
  for (std::size_t i = 0; i < n; ++i) {
    auto utf8 = Utf16ToUtf8Strict(path.components[i]);
    if (!utf8) {
      SetLastError(ERROR_INVALID_NAME);
      return std::nullopt;
    }
    const bool last = i + 1 == n;
    struct stat lst;
    auto found = FindEntryNoCase(dir, *utf8, &lst);
    if (!found) {
      if (!last) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return std::nullopt;
      }
      r.parent = dir;
      r.host_name = *utf8;
      r.target = dir / *utf8;
      return r;
    }
    // Keep the stored spelling of the names on the way.
    if (auto stored = Utf8ToUtf16Strict(*found)) r.path.components[i] = *stored;
    std::filesystem::path entry = dir / *found;
    std::filesystem::path target = entry;
    struct stat st = lst;  // what the name is, unless it is a link
    if (S_ISLNK(lst.st_mode)) {
      // A link is followed only while it stays inside the tree.
      auto real = RealPath(entry);
      if (!real || !InsideTree(files, *real)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return std::nullopt;
      }
      target = *real;
      if (::stat(target.c_str(), &st) != 0) {
        SetLastError(last ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
        return std::nullopt;
      }
    }
    if (!last) {
      if (!S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return std::nullopt;
      }
      dir = target;
      continue;
    }
    r.parent = dir;
    r.host_name = *found;
    r.target = target;
    r.st = st;
    r.exists = true;
    r.is_mount = n == 1 && S_ISDIR(st.st_mode) && IsListedMount(ListedMounts(), r.path.components[0]);
  }
  return r;
}

}  // namespace ce
