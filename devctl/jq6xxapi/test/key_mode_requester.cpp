// Test program: loads jq6xxapi in its own process (inside the terminal that
// ORVIK_TERMINAL names) and asks the keyboard driver for key modes.
//   key_mode_requester MODE [TIMES]
// Exit code: 0 when every request was taken, 1 when one was not, 2 when the
// library does not load.
#include <cstdio>
#include <cstdlib>

#include "ce/module.h"
#include "jq6xxapi.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  ce::HMODULE lib = ce::LoadLibrary(u"jq6xxapi.dll");
  if (!lib) return 2;
  auto set_key_mode = reinterpret_cast<jq6xx::OneArgFn>(ce::GetProcAddressByOrdinal(lib, jq6xx::kSetKeyMode));
  const int times = argc > 2 ? std::atoi(argv[2]) : 1;
  const auto mode = static_cast<jq6xx::Word>(std::atoi(argv[1]));
  std::printf("asking\n");
  std::fflush(stdout);
  int rc = 0;
  for (int i = 0; i < times; ++i) {
    if (set_key_mode(mode) != 1) rc = 1;
  }
  ce::FreeLibrary(lib);
  return rc;
}
