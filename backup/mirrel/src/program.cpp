// Mirrel's main: the platform's program start around WinMain.
#include "ce/process.h"
#include "ce/resource.h"
#include "ce/window.h"
#include "shell.h"

int main(int argc, char** argv) {
  return ce::RunProgram(argc, argv, u"Mirrel", [](const std::u16string& line) {
    return mirrel::shell::WinMain(ce::ProgramInstance(), line, ce::SW_SHOW);
  });
}
