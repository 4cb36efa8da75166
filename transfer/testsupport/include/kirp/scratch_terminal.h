// A simulated terminal in a fresh temporary folder for one test: fs/ with
// \Windows, \FlashDisk and \Temp, run/, and this process's terminal set to it.
// The folder goes when the object does.
#pragma once
#include <filesystem>
#include <string>

namespace kirp {

class ScratchTerminal {
 public:
  explicit ScratchTerminal(const std::string& tag = "kirp");
  ~ScratchTerminal();
  ScratchTerminal(const ScratchTerminal&) = delete;
  ScratchTerminal& operator=(const ScratchTerminal&) = delete;

  const std::filesystem::path& Root() const { return root_; }
  // Sets a terminal.conf value.
  void SetConf(const std::string& key, const std::string& value);

 private:
  std::filesystem::path root_;
};

}  // namespace kirp
