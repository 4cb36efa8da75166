// termsim tray DIR [TIP]: lists the icons of the task bar's notification
// area (tip, id, the icon resource each shows, window, process), or taps the
// one whose tip is TIP.
#include <cstdio>

#include "ce/operate.h"
#include "ce/text.h"
#include "command.h"
#include "window_commands.h"

namespace {

int RunTray(const std::vector<std::string>& args) {
  if (args.empty() || args.size() > 2) {
    termsim::Complain("usage: termsim tray DIR [TIP]");
    return 2;
  }
  if (!termsim::UseTerminal(args[0])) return 2;
  if (args.size() == 1) {
    std::fputs(ce::operate::FormatTray(ce::operate::DescribeTray()).c_str(), stdout);
    return 0;
  }
  return termsim::Outcome(ce::operate::TapTrayIcon(ce::Utf8ToUtf16(args[1])));
}

}  // namespace

TERMSIM_COMMAND("tray", "DIR [TIP]",
                "lists the notification icons and which icon each shows, or taps the one with that tip", RunTray);
