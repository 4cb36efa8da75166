/*
 * Holds the process's terminal, reads and rewrites its terminal.conf, and finds the program and
 * library folders. Current makes the Terminal from the environment on first use unless SetCurrent
 * has already chosen one; one mutex covers both. Conf answers from a cache while the file's stat
 * data match, and UpdateConf reads, changes and replaces the file under a lock file in run/.
 */
#include "ce/terminal.h"

#include <dlfcn.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

namespace ce {

namespace {

std::string Trim(const std::string& s) {
  auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  auto e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

std::mutex g_current_lock;

// The process's terminal. Never destroyed: threads that serve other processes
// (a window system's endpoints) can still ask for it while the process exits
// and its static objects go.
std::unique_ptr<Terminal>& CurrentHolder() {
  static auto* current = new std::unique_ptr<Terminal>;
  return *current;
}

}  // namespace

// Splits at the first '=', so "a = b=c" gives "a" the value "b=c". Lines without '=' are skipped,
// and the last of several equal keys wins.
TerminalConf TerminalConf::Parse(const std::string& text) {
  TerminalConf conf;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::string t = Trim(line);
    if (t.empty() || t[0] == '#') continue;
    auto eq = t.find('=');
    if (eq == std::string::npos) continue;
    conf.values_[Trim(t.substr(0, eq))] = Trim(t.substr(eq + 1));
  }
  return conf;
}

std::string TerminalConf::Format() const {
  std::string out;
  // Pairs come out in key order, as the map keeps them; comment lines are not among them.
  for (const auto& [k, v] : values_) out += k + " = " + v + "\n";
  return out;
}

std::optional<std::string> TerminalConf::Get(const std::string& key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

std::string TerminalConf::Get(const std::string& key, const std::string& fallback) const {
  auto v = Get(key);
  return v ? *v : fallback;
}

long long TerminalConf::GetInt(const std::string& key, long long fallback) const {
  auto v = Get(key);
  if (!v || v->empty()) return fallback;
  char* end = nullptr;
  // Base 0 reads "0x10" as 16 and "010" as 8. Text left after the number, as in "12x", gives the
  // fallback.
  long long n = std::strtoll(v->c_str(), &end, 0);
  return (end && *end == '\0') ? n : fallback;
}

void TerminalConf::Set(const std::string& key, const std::string& value) { values_[key] = value; }
void TerminalConf::Erase(const std::string& key) { values_.erase(key); }

struct Terminal::ConfCache {
  std::mutex lock;
  bool valid = false;
  // The stat data of the file that `conf` was read from; meaningful while `valid` is true.
  struct stat key {};
  TerminalConf conf;
};

// The root is made absolute so that a later change of working folder does not move the terminal.
// Copies of a Terminal share one cache.
Terminal::Terminal(std::filesystem::path root)
    : root_(std::filesystem::absolute(std::move(root))), conf_cache_(std::make_shared<ConfCache>()) {}

Terminal& Terminal::Current() {
  std::lock_guard g(g_current_lock);
  if (!CurrentHolder()) {
    const char* env = std::getenv(kTerminalEnv);
    if (env == nullptr || *env == '\0') {
      std::fprintf(stderr, "This program runs inside a simulated terminal: start it with `termsim run DIR ...`.\n");
      std::abort();
    }
    CurrentHolder() = std::make_unique<Terminal>(env);
  }
  return *CurrentHolder();
}

bool Terminal::HasCurrent() {
  std::lock_guard g(g_current_lock);
  if (CurrentHolder()) return true;
  const char* env = std::getenv(kTerminalEnv);
  return env != nullptr && *env != '\0';
}

void Terminal::SetCurrent(const std::filesystem::path& root) {
  std::lock_guard g(g_current_lock);
  // Root() is absolute, so the variable set from it also works for a child started in another
  // folder.
  CurrentHolder() = std::make_unique<Terminal>(root);
  ::setenv(kTerminalEnv, CurrentHolder()->Root().c_str(), 1);
}

namespace {

// A file renamed into place differs by inode, and one written in place by size or times. ctime
// also shows a change after which mtime was set back.
bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// Whether a file last changed at `changed` (ctime covers every write and
// rename) is settled: changed over a second before now.
bool Settled(const timespec& changed) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  // Whole seconds are compared, so the difference must reach 2: a change at 10.9 is settled at
  // 12.0, but one at 10.0 is not yet at 11.9.
  return now.tv_sec - changed.tv_sec > 1;
}

}  // namespace

TerminalConf Terminal::Conf() const {
  ConfCache& cache = *conf_cache_;
  struct stat now {};
  if (::stat(ConfPath().c_str(), &now) != 0) return {};
  std::lock_guard hold(cache.lock);
  if (cache.valid && SameFile(cache.key, now)) return cache.conf;
  cache.valid = false;
  const int fd = ::open(ConfPath().c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  struct stat read_from {};
  std::string text;
  // The key comes from the open descriptor, not from the stat above, because a rename may have put
  // another file there in between. It is taken before reading, so a write during the read shows up
  // as a mismatch later.
  bool whole = ::fstat(fd, &read_from) == 0;
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // After a read error the text so far is still parsed and returned, but not cached.
    if (n < 0) whole = false;
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  TerminalConf conf = TerminalConf::Parse(text);
  if (whole && Settled(read_from.st_ctim)) {
    cache.key = read_from;
    cache.conf = conf;
    cache.valid = true;
  }
  return conf;
}

bool Terminal::UpdateConf(const std::function<void(TerminalConf&)>& change) const {
  // The lock is a file of its own because the rename below gives terminal.conf a new inode, and a
  // lock on the old one would not hold off processes opening the new.
  std::filesystem::path lock_path = Run() / "conf.lock";
  int lock_fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock_fd < 0) return false;
  ::flock(lock_fd, LOCK_EX);
  // Read after taking the lock, so that changes another process has just finished are kept.
  TerminalConf conf = Conf();
  change(conf);
  std::filesystem::path tmp = ConfPath();
  tmp += ".new";
  bool ok = false;
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << conf.Format();
    out.flush();
    // Checked after the flush, so a write that failed, on a full disk for example, leaves the old
    // terminal.conf in place.
    ok = static_cast<bool>(out);
  }
  if (ok) ok = std::rename(tmp.c_str(), ConfPath().c_str()) == 0;
  ::flock(lock_fd, LOCK_UN);
  ::close(lock_fd);
  return ok;
}

namespace {

// The folder of the platform library itself: the set's libraries lie beside
// it, whichever program (the set's own, or one built anywhere) loaded it.
std::filesystem::path PlatformLibraryDir() {
  // dladdr names the loaded file that contains this function's address. The path is then resolved
  // through symbolic links; an empty result means it could not be found.
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&PlatformLibraryDir), &info) == 0 || !info.dli_fname) return {};
  std::error_code ec;
  auto file = std::filesystem::canonical(info.dli_fname, ec);
  return ec ? std::filesystem::path() : file.parent_path();
}

}  // namespace

std::filesystem::path ProgramDir() {
  if (const char* env = std::getenv("ORVIK_BIN"); env && *env) return env;
  // The set's programs (its helpers among them) beside its libraries.
  std::error_code ec;
  if (auto lib = PlatformLibraryDir(); !lib.empty()) {
    // A library in /x/lib gives /x/bin.
    auto bin = lib.parent_path() / "bin";
    if (std::filesystem::is_directory(bin, ec)) return bin;
  }
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::current_path() : exe.parent_path();
}

std::filesystem::path LibraryDir() {
  if (const char* env = std::getenv("ORVIK_LIB"); env && *env) return env;
  if (auto lib = PlatformLibraryDir(); !lib.empty()) return lib;
  return ProgramDir().parent_path() / "lib";
}

}  // namespace ce
