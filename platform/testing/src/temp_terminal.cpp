/*
 * Gives a test its own terminal in a fresh temporary directory. The constructor builds the tree
 * and makes it current, the setters change its settings and mounts, and the destructor deletes the
 * tree.
 */
#include "ce/testing/temp_terminal.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include "ce/file.h"
#include "ce/terminal.h"

namespace ce::test {

TempTerminal::TempTerminal() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "orvik-term-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in place, so root_ can be taken from tmpl only
  // afterwards.
  if (::mkdtemp(tmpl.data()) == nullptr) {
    std::perror("TempTerminal: mkdtemp");
    std::abort();
  }
  root_ = tmpl;
  std::filesystem::create_directory(root_ / "fs");
  std::filesystem::create_directory(root_ / "hardware");
  std::filesystem::create_directory(root_ / "run");
  ::chmod((root_ / "run").c_str(), 0700);
  std::ofstream(root_ / "terminal.conf").flush();
  Terminal::SetCurrent(root_);
}

TempTerminal::~TempTerminal() {
  // With an error code, remove_all reports a failure there instead of throwing out of the
  // destructor.
  std::error_code ec;
  std::filesystem::remove_all(root_, ec);
}

void TempTerminal::SetConf(const std::string& key, const std::string& value) const {
  Terminal(root_).UpdateConf([&](TerminalConf& c) { c.Set(key, value); });
}

void TempTerminal::AddMount(std::u16string_view name) const {
  if (!ce::AddMount(name)) {
    std::fprintf(stderr, "TempTerminal: cannot add the mount\n");
    std::abort();
  }
}

}  // namespace ce::test
