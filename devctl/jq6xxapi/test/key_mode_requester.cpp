// Test program: loads jq6xxapi in its own process (inside the terminal that
// ORVIK_TERMINAL names) and asks the keyboard driver for key modes.
//   key_mode_requester MODE [TIMES]
// Exit code: 0 when every request was taken, 1 when one was not, 2 when the
// library does not load or the command line is wrong.
#include <cstdio>
#include <sstream>
#include <string>

#include "ce/module.h"
#include "ce/process.h"
#include "ce/text.h"
#include "jq6xxapi.h"

namespace {

ce::DWORD RequestKeyModes(const std::u16string& command_line) {
  std::istringstream words(ce::Utf16ToUtf8(command_line));
  unsigned mode = 0;
  int times = 1;
  if (!(words >> mode)) return 2;
  if (!(words >> times)) times = 1;
  ce::HMODULE lib = ce::LoadLibrary(u"jq6xxapi.dll");
  if (!lib) return 2;
  auto set_key_mode = reinterpret_cast<jq6xx::OneArgFn>(ce::GetProcAddressByOrdinal(lib, jq6xx::kSetKeyMode));
  std::printf("asking\n");
  std::fflush(stdout);
  ce::DWORD rc = 0;
  for (int i = 0; i < times; ++i) {
    if (set_key_mode(mode) != 1) rc = 1;
  }
  ce::FreeLibrary(lib);
  return rc;
}

}  // namespace

int main(int argc, char** argv) { return ce::RunProgram(argc, argv, u"key_mode_requester", RequestKeyModes); }
