// A fresh terminal root for one test: a unique temporary folder with run/
// and hardware/, removed at the end.
#pragma once
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>

namespace ce::testing {

class TempTerminal {
 public:
  explicit TempTerminal(const char* tag) {
    static std::atomic<int> counter{0};
    root_ = std::filesystem::temp_directory_path() /
            (std::string("orvik_") + tag + "_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "run");
    std::filesystem::create_directories(root_ / "hardware");
    std::filesystem::create_directories(root_ / "fs");
  }
  ~TempTerminal() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  const std::filesystem::path& Root() const { return root_; }
  std::filesystem::path Hardware() const { return root_ / "hardware"; }
  std::filesystem::path Run() const { return root_ / "run"; }

 private:
  std::filesystem::path root_;
};

}  // namespace ce::testing
