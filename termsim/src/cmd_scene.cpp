// termsim scene DIR IMAGE...: puts one or more pictures (PNG, JPEG, PGM or
// BMP; several make a grid) in front of the terminal's imager, scaled and
// placed into its 640 x 480 view; termsim scene DIR none takes them away.
#include <filesystem>

#include "ce/scene.h"
#include "ce/terminal.h"
#include "command.h"

namespace {

int RunScene(const std::vector<std::string>& args) {
  if (args.size() < 2) {
    termsim::Complain("usage: termsim scene DIR IMAGE...  or  termsim scene DIR none");
    return 2;
  }
  if (!termsim::UseTerminal(args[0])) return 1;
  const auto hardware = ce::Terminal::Current().Hardware();
  std::string error;
  if (args.size() == 2 && args[1] == "none") {
    if (ce::RemoveScene(hardware, &error)) return 0;
    termsim::Complain(error);
    return 1;
  }
  const std::vector<std::filesystem::path> pictures(args.begin() + 1, args.end());
  if (ce::PutScene(hardware, pictures, &error)) return 0;
  termsim::Complain(error);
  return 1;
}

}  // namespace

TERMSIM_COMMAND("scene", "DIR IMAGE...|none",
                "puts pictures (PNG, JPEG, PGM, BMP) in front of the imager, or takes them away", RunScene);
