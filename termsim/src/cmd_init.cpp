// termsim init DIR: makes a terminal (or adds what an existing one lacks); a
// folder that is neither empty nor a terminal is refused and left alone.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "ce/file.h"
#include "ce/imager_board.h"
#include "ce/last_error.h"
#include "ce/store_file.h"
#include "ce/terminal.h"
#include "ce/terminal_processes.h"
#include "ce/text.h"
#include "command.h"

namespace {

// The terminal's own folders (with the start-up folder, whose programs run at
// every start); \FlashDisk is a mount (a storage volume of its own).
constexpr const char16_t* kFolders[] = {u"\\Windows", ce::kStartupFolder, u"\\Temp", u"\\My Documents"};
constexpr const char16_t* kMounts[] = {u"FlashDisk"};

// A terminal is its owner's alone: its folder and every folder of its own are
// 0700 and its stores 0600, whatever the umask, also on a terminal made
// before (SQLite gives the stores' -wal and -shm files their store's mode).
bool Restrict(const std::filesystem::path& path, mode_t mode) {
  if (::chmod(path.c_str(), mode) == 0) return true;
  termsim::Complain("cannot make " + path.string() + " its owner's alone: " + std::strerror(errno));
  return false;
}

bool MakeLayout(const std::filesystem::path& root) {
  std::error_code ec;
  for (const char* sub : {"fs", "hardware", "run"}) {
    std::filesystem::create_directories(root / sub, ec);
    if (ec) {
      termsim::Complain("cannot make " + (root / sub).string() + ": " + ec.message());
      return false;
    }
  }
  for (const auto& folder : {root, root / "fs", root / "hardware", root / "run"}) {
    if (!Restrict(folder, 0700)) return false;
  }
  for (const auto& store : ce::TerminalStoreFiles(root)) {
    for (const char* part : {"", "-wal", "-shm"}) {
      auto file = store;
      file += part;
      if (std::filesystem::is_regular_file(file, ec) && !Restrict(file, 0600)) return false;
    }
  }
  return true;
}

// The names a terminal's folder is made of (with its stores' companions and
// the files they are written through), so that a folder holding nothing else
// is a terminal whose making stopped part way.
bool IsNameOfATerminal(const std::string& name) {
  for (const char* own : {"fs", "hardware", "run", "terminal.conf", "terminal.conf.new"}) {
    if (name == own) return true;
  }
  for (const char* store : {"registry.db", "objectstore.db"}) {
    const std::string s = store;
    if (name == s || name == s + "-wal" || name == s + "-shm" || name == s + "-journal" ||
        name.rfind("." + s + ".new-", 0) == 0) {
      return true;
    }
  }
  return false;
}

// Init makes a terminal in a folder that is missing or empty, and completes
// one made before (its fs/ and run/ there, or nothing but a terminal's own
// names); any other folder is left as it is.
bool FolderTakesATerminal(const std::filesystem::path& root) {
  std::error_code ec;
  const auto status = std::filesystem::symlink_status(root, ec);
  if (!std::filesystem::exists(status)) return true;
  const bool folder = std::filesystem::is_directory(root, ec);
  if (folder && std::filesystem::is_directory(root / "fs", ec) && std::filesystem::is_directory(root / "run", ec)) {
    return true;
  }
  std::string stranger;
  if (folder) {
    for (const auto& entry : std::filesystem::directory_iterator(root, ec)) {
      if (!IsNameOfATerminal(entry.path().filename().string())) {
        stranger = entry.path().filename().string();
        break;
      }
    }
  }
  if (folder && !ec && stranger.empty()) return true;
  termsim::Complain(
      root.string() +
      (!folder ? " is not a folder"
       : ec    ? " cannot be read: " + ec.message()
               : " is a folder that is neither empty nor a terminal (it holds \"" + stranger + "\")") +
      ": init makes a terminal in a new or empty folder, or completes one made before; nothing was changed");
  return false;
}

std::string ErrorText() { return " (error " + std::to_string(ce::GetLastError()) + ")"; }

bool MakeFolders(const termsim::InitContext&) {
  for (const char16_t* folder : kFolders) {
    if (!ce::CreateDirectory(folder) && ce::GetLastError() != ce::ERROR_ALREADY_EXISTS) {
      termsim::Complain("cannot make " + ce::Utf16ToUtf8(folder) + ErrorText());
      return false;
    }
  }
  for (const char16_t* mount : kMounts) {
    if (!ce::AddMount(mount)) {
      termsim::Complain("cannot make the mount " + ce::Utf16ToUtf8(mount) + ErrorText());
      return false;
    }
  }
  return true;
}

int RunInit(const std::vector<std::string>& args) {
  // DIR [--sensor mt9v022|icmedia|none]
  std::vector<std::string> dirs;
  std::string sensor;
  bool sensor_named = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--sensor" && i + 1 < args.size()) {
      sensor = args[++i];
      sensor_named = true;
    } else {
      dirs.push_back(args[i]);
    }
  }
  if (dirs.size() != 1 || dirs[0].empty() ||
      (sensor_named && (sensor.empty() || !ce::board::SensorKindNamed(sensor)))) {
    termsim::Complain(
        "usage: termsim init DIR [--sensor mt9v022|icmedia|none] (DIR: the folder of the terminal, not empty)");
    return 2;
  }
  std::error_code ec;
  const auto root = std::filesystem::absolute(dirs[0], ec);
  if (ec) {
    termsim::Complain("cannot use " + dirs[0] + " as a terminal's folder: " + ec.message());
    return 2;
  }
  if (!FolderTakesATerminal(root)) return 1;
  if (!MakeLayout(root)) return 1;
  ce::Terminal::SetCurrent(root);
  termsim::InitContext ctx{root};
  for (const auto& step : termsim::InitSteps()) {
    if (!step.run(ctx)) {
      termsim::Complain(std::string("init: ") + step.name + " failed");
      return 1;
    }
  }
  // The imager's sensor: the one asked for, else the one the terminal has
  // (a new terminal has an MT9V022).
  if (!ce::Terminal::Current().UpdateConf([&](ce::TerminalConf& conf) {
        if (!sensor.empty())
          conf.Set("imager.sensor", sensor);
        else if (!conf.Get("imager.sensor"))
          conf.Set("imager.sensor", "mt9v022");
      })) {
    termsim::Complain("cannot write the terminal's imager sensor");
    return 1;
  }
  std::printf("terminal ready: %s\n", root.c_str());
  return 0;
}

}  // namespace

TERMSIM_INIT_STEP(0, "folders", MakeFolders);
TERMSIM_COMMAND("init", "DIR [--sensor mt9v022|icmedia|none]",
                "makes a terminal in DIR (folders, program files, registry, terminal.conf; its imager's sensor, "
                "mt9v022 unless named; none takes frames straight from the scene); on an existing terminal, "
                "adds what is missing; refuses a folder that is neither empty nor a terminal",
                RunInit);
