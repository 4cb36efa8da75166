// A terminal folder for one test: made under the temporary folder with a
// unique name, chosen as the process's terminal, removed at the end.
#pragma once
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ce/process.h"
#include "ce/terminal.h"

class TempTerminal {
 public:
  TempTerminal() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "orvik-test-XXXXXX").string();
    root_ = ::mkdtemp(tmpl.data());
    std::filesystem::create_directories(root_ / "fs" / "Windows");
    std::filesystem::create_directories(root_ / "fs" / "Temp");
    std::filesystem::create_directories(root_ / "run");
    ::chmod((root_ / "run").c_str(), 0700);
    ce::Terminal::SetCurrent(root_);
  }
  ~TempTerminal() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  const std::filesystem::path& Root() const { return root_; }

  // Writes a host file of the tree (relative to fs/).
  void WriteFile(const std::string& relative, const std::string& content) const {
    std::ofstream out(root_ / "fs" / relative, std::ios::binary | std::ios::trunc);
    out << content;
  }
  std::string ReadFile(const std::string& relative) const {
    std::ifstream in(root_ / "fs" / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Gives the terminal a program file for a built program.
  void InstallProgram(const std::string& name) const {
    WriteFile("Windows/" + name + ".exe", ce::ProgramImageContent(name));
  }

 private:
  std::filesystem::path root_;
};
