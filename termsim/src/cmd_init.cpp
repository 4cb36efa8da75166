// termsim init DIR: makes a terminal (or adds what an existing one lacks).
#include <sys/stat.h>

#include <cstdio>

#include "ce/file.h"
#include "ce/last_error.h"
#include "ce/terminal.h"
#include "ce/text.h"
#include "command.h"

namespace {

struct TreeFolder {
  const char16_t* path;
  ce::DWORD attributes;  // 0: a plain folder
};

// The terminal's own folders; \FlashDisk is a mount (a storage volume of its own).
constexpr TreeFolder kFolders[] = {
    {u"\\Windows", 0},
    {u"\\Temp", 0},
    {u"\\My Documents", 0},
    {u"\\FlashDisk", ce::FILE_ATTRIBUTE_DIRECTORY | ce::FILE_ATTRIBUTE_TEMPORARY},
};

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

bool MakeFolders(const termsim::InitContext&) {
  for (const auto& f : kFolders) {
    if (!ce::CreateDirectory(f.path) && ce::GetLastError() != ce::ERROR_ALREADY_EXISTS) {
      termsim::Complain("cannot make " + ce::Utf16ToUtf8(f.path) + " (error " + std::to_string(ce::GetLastError()) +
                        ")");
      return false;
    }
    if (f.attributes != 0 && !ce::SetFileAttributes(f.path, f.attributes)) {
      termsim::Complain("cannot mark " + ce::Utf16ToUtf8(f.path) + " (error " + std::to_string(ce::GetLastError()) +
                        ")");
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
