// The simulated terminal a process runs in: one root folder on the host that
// holds everything the terminal owns (see docs/ARCHITECTURE.md).
//
//   fs/              the terminal's file tree
//   registry.db      the registry
//   objectstore.db   the object-store databases
//   hardware/        the simulated board's state
//   run/             named objects, sockets, exit codes (mode 0700)
//   terminal.conf    link devices, clock, IrDA identity, mounts
//
// A process finds its terminal through the environment variable ORVIK_TERMINAL,
// which `termsim run` and the platform's CreateProcess set for every program.
#pragma once
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace ce {

inline constexpr const char* kTerminalEnv = "ORVIK_TERMINAL";

// terminal.conf: "key = value" lines; '#' starts a comment line.
class TerminalConf {
 public:
  static TerminalConf Parse(const std::string& text);
  std::string Format() const;

  std::optional<std::string> Get(const std::string& key) const;
  std::string Get(const std::string& key, const std::string& fallback) const;
  long long GetInt(const std::string& key, long long fallback) const;
  void Set(const std::string& key, const std::string& value);
  void Erase(const std::string& key);
  const std::map<std::string, std::string>& Values() const { return values_; }

 private:
  std::map<std::string, std::string> values_;
};

class Terminal {
 public:
  explicit Terminal(std::filesystem::path root);

  // The terminal of this process. Aborts with a message when ORVIK_TERMINAL is
  // unset and no terminal was chosen with SetCurrent.
  static Terminal& Current();
  static bool HasCurrent();
  // Chooses this process's terminal (termsim and unit tests), and sets
  // ORVIK_TERMINAL so that child processes inherit it.
  static void SetCurrent(const std::filesystem::path& root);

  const std::filesystem::path& Root() const { return root_; }
  std::filesystem::path Files() const { return root_ / "fs"; }
  std::filesystem::path Run() const { return root_ / "run"; }
  std::filesystem::path Hardware() const { return root_ / "hardware"; }
  std::filesystem::path RegistryDb() const { return root_ / "registry.db"; }
  std::filesystem::path ObjectStoreDb() const { return root_ / "objectstore.db"; }
  std::filesystem::path ConfPath() const { return root_ / "terminal.conf"; }

  // Reads terminal.conf (empty when missing). What was read is kept and given
  // again while the file is the same one, unchanged, and was last written
  // over a second before it was read (a write within the same tick of the
  // file's clock could leave its times as they were).
  TerminalConf Conf() const;
  // Changes terminal.conf under a lock shared by the terminal's processes and
  // replaces the file atomically. Returns false when it cannot be written.
  bool UpdateConf(const std::function<void(TerminalConf&)>& change) const;

 private:
  struct ConfCache;
  std::filesystem::path root_;
  std::shared_ptr<ConfCache> conf_cache_;
};

// Where the built programs and libraries are: ORVIK_BIN / ORVIK_LIB when set,
// else the folder of the platform library (libceplatform.so) and its sibling
// bin/, so that the set's libraries find their sibling libraries and helper
// programs whichever program loaded them (the running program's folder when
// there is no bin/ beside the libraries).
std::filesystem::path ProgramDir();
std::filesystem::path LibraryDir();

}  // namespace ce
