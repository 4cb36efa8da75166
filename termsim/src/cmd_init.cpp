// termsim init DIR: makes a terminal (or adds what an existing one lacks).
#include <sys/stat.h>

#include <cstdio>

#include "ce/file.h"
#include "ce/last_error.h"
#include "ce/terminal.h"
#include "ce/terminal_processes.h"
#include "ce/text.h"
#include "command.h"

namespace {

// The terminal's own folders (with the start-up folder, whose programs run at
// every start); \FlashDisk is a mount (a storage volume of its own).
constexpr const char16_t* kFolders[] = {u"\\Windows", ce::kStartupFolder, u"\\Temp", u"\\My Documents"};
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
  if (args.size() != 1) {
    termsim::Complain("usage: termsim init DIR");
    return 2;
  }
  const auto root = std::filesystem::absolute(args[0]);
  if (!MakeLayout(root)) return 1;
  ce::Terminal::SetCurrent(root);
  termsim::InitContext ctx{root};
  for (const auto& step : termsim::InitSteps()) {
    if (!step.run(ctx)) {
      termsim::Complain(std::string("init: ") + step.name + " failed");
      return 1;
    }
  }
  std::printf("terminal ready: %s\n", root.c_str());
  return 0;
}

}  // namespace

TERMSIM_INIT_STEP(0, "folders", MakeFolders);
TERMSIM_COMMAND("init", "DIR",
                "makes a terminal in DIR (folders, program files, registry, terminal.conf); on an existing terminal, "
                "adds what is missing",
                RunInit);
