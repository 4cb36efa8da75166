// termsim screen DIR [FILE.png]: lists the terminal's top-level windows,
// topmost first, each with its controls (id, class, text, state), and the
// notification icons, and saves a picture of the screen as PNG when a file is
// named (saying so, once, when no font file is found and the built-in ASCII
// font draws the text).
#include <cstdio>

#include "ce/operate.h"
#include "command.h"

namespace {

int RunScreen(const std::vector<std::string>& args) {
  if (args.empty() || args.size() > 2) {
    termsim::Complain("usage: termsim screen DIR [FILE.png]");
    return 2;
  }
  if (!termsim::UseTerminal(args[0])) return 2;
  std::fputs(ce::operate::FormatScreen(ce::operate::DescribeScreen()).c_str(), stdout);
  std::fputs(ce::operate::FormatTray(ce::operate::DescribeTray()).c_str(), stdout);
  if (args.size() == 2) {
    if (std::string note = ce::operate::ScreenTextNote(); !note.empty()) termsim::Complain(note);
    std::string error;
    if (!ce::operate::SavePng(ce::operate::CaptureScreen(), args[1], &error)) {
      termsim::Complain(error);
      return 1;
    }
  }
  return 0;
}

}  // namespace

TERMSIM_COMMAND("screen", "DIR [FILE.png]",
                "lists the top-level windows with their controls, ids and texts; saves the screen as PNG",
                RunScreen);
