// A private infrared space for one test: a fresh folder made the space of
// this process (and of the processes it starts) through ORVIK_IRDA_SPACE,
// so that tests running at the same time never see each other's terminals.
// The folder goes, and the variable is put back, when the object does.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace ce::test {

class TempIrdaSpace {
 public:
  TempIrdaSpace();
  ~TempIrdaSpace();
  TempIrdaSpace(const TempIrdaSpace&) = delete;
  TempIrdaSpace& operator=(const TempIrdaSpace&) = delete;

  const std::filesystem::path& Dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
  std::optional<std::string> previous_;
};

}  // namespace ce::test
