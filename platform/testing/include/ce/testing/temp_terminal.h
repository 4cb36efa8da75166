// A fresh simulated terminal for one test: a new folder under the host's
// temporary folder with fs/, run/ (mode 0700), hardware/ and an empty
// terminal.conf, made the process's current terminal (and so the terminal of
// the processes it starts). The folder is removed when the object goes.
//
//   ce::test::TempTerminal term;
//   term.AddMount(u"FlashDisk");
//   term.SetConf("tz_bias", "-540");
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace ce::test {

class TempTerminal {
 public:
  TempTerminal();
  ~TempTerminal();
  TempTerminal(const TempTerminal&) = delete;
  TempTerminal& operator=(const TempTerminal&) = delete;

  const std::filesystem::path& Root() const { return root_; }
  std::filesystem::path Files() const { return root_ / "fs"; }

  void SetConf(const std::string& key, const std::string& value) const;
  // A top-level folder of the file tree listed as a mount (a storage card).
  void AddMount(std::u16string_view name) const;

 private:
  std::filesystem::path root_;
};

}  // namespace ce::test
