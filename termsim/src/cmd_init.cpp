// termsim init DIR: makes a terminal (or adds what an existing one lacks).
#include <sys/stat.h>

#include <cstdio>

#include "ce/file.h"
#include "ce/imager_board.h"
#include "ce/last_error.h"
#include "ce/terminal.h"
#include "ce/text.h"
#include "command.h"

namespace {

// The terminal's own folders; \FlashDisk is a mount (a storage volume of its own).
constexpr const char16_t* kFolders[] = {u"\\Windows", u"\\Temp", u"\\My Documents"};
constexpr const char16_t* kMounts[] = {u"FlashDisk"};

bool MakeLayout(const std::filesystem::path& root) {
  std::error_code ec;
  for (const char* sub : {"fs", "hardware", "run"}) {
    std::filesystem::create_directories(root / sub, ec);
    if (ec) {
      termsim::Complain("cannot make " + (root / sub).string() + ": " + ec.message());
      return false;
    }
  }
  // Named objects, sockets and exit codes are the owner's alone.
  if (::chmod((root / "run").c_str(), 0700) != 0) {
    termsim::Complain("cannot restrict " + (root / "run").string());
    return false;
  }
  return true;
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
  std::string dir, sensor;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--sensor" && i + 1 < args.size()) {
      sensor = args[++i];
    } else if (dir.empty()) {
      dir = args[i];
    } else {
      dir.clear();
      break;
    }
  }
  if (dir.empty() || (!sensor.empty() && !ce::board::SensorKindNamed(sensor))) {
    termsim::Complain("usage: termsim init DIR [--sensor mt9v022|icmedia|none]");
    return 2;
  }
  const auto root = std::filesystem::absolute(dir);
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
        if (!sensor.empty()) conf.Set("imager.sensor", sensor);
        else if (!conf.Get("imager.sensor")) conf.Set("imager.sensor", "mt9v022");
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
                "adds what is missing",
                RunInit);
