#include "kirp/scratch_terminal.h"

#include <unistd.h>

#include <atomic>

#include "ce/terminal.h"

namespace kirp {

ScratchTerminal::ScratchTerminal(const std::string& tag) {
  static std::atomic<int> counter{0};
  root_ = std::filesystem::temp_directory_path() /
          (tag + "_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
  std::filesystem::remove_all(root_);
  for (const char* folder : {"fs/Windows", "fs/FlashDisk", "fs/Temp", "run"}) {
    std::filesystem::create_directories(root_ / folder);
  }
  std::filesystem::permissions(root_ / "run", std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace);
  ce::Terminal::SetCurrent(root_);
}

ScratchTerminal::~ScratchTerminal() {
  std::error_code ec;
  std::filesystem::remove_all(root_, ec);
}

void ScratchTerminal::SetConf(const std::string& key, const std::string& value) {
  ce::Terminal(root_).UpdateConf([&](ce::TerminalConf& conf) { conf.Set(key, value); });
}

}  // namespace kirp
