// termsim serial-link DIR_A DIR_B [--rate N]: joins COM1 of two terminals
// with a null-modem cable (two pseudo-terminal pairs and a relay between
// them) and keeps it up until the tool is interrupted. Each terminal's
// terminal.conf names its end of the cable while the link runs. Bytes travel
// at the rate each sending port has set, or at N bit/s; --rate 0 does not
// pace them.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ce/serial_link.h"
#include "ce/terminal.h"
#include "command.h"

namespace {

int RunSerialLink(const std::vector<std::string>& args) {
  std::vector<std::string> dirs;
  ce::SerialLinkOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--rate" && i + 1 < args.size()) {
      char* end = nullptr;
      const unsigned long rate = std::strtoul(args[++i].c_str(), &end, 10);
      if (end == nullptr || *end != '\0' || rate > 4000000) {
        termsim::Complain("--rate takes bit/s, e.g. 115200, or 0 for no pacing");
        return 2;
      }
      options.rate = static_cast<ce::DWORD>(rate);
      options.paced = rate != 0;
    } else {
      dirs.push_back(args[i]);
    }
  }
  if (dirs.size() != 2) {
    termsim::Complain("usage: termsim serial-link DIR_A DIR_B [--rate N]");
    return 2;
  }
  for (const std::string& dir : dirs) {
    if (!termsim::UseTerminal(dir)) return 2;
  }
  // The link runs until SIGINT or SIGTERM.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  std::string error;
  auto link = ce::SerialLink::Start({dirs[0], "com1"}, {dirs[1], "com1"}, options, &error);
  if (!link) {
    termsim::Complain(error);
    return 1;
  }
  for (const std::string& dir : dirs) {
    std::printf("%s: com1 = %s\n", dir.c_str(), ce::Terminal(dir).Conf().Get("com1", "?").c_str());
  }
  std::printf("serial link up%s; interrupt to take it down\n",
              options.rate ? (" at " + std::to_string(options.rate) + " bit/s").c_str()
                           : (options.paced ? " at the ports' rates" : ", unpaced"));
  std::fflush(stdout);
  int signal_number = 0;
  sigwait(&stop, &signal_number);
  link->Stop();
  std::printf("serial link down: %llu bytes one way, %llu the other, %llu lost towards closed ports\n",
              static_cast<unsigned long long>(link->BytesAtoB()), static_cast<unsigned long long>(link->BytesBtoA()),
              static_cast<unsigned long long>(link->BytesDropped()));
  return 0;
}

}  // namespace

TERMSIM_COMMAND("serial-link", "DIR_A DIR_B [--rate N]",
                "joins COM1 of two terminals with a null-modem cable until interrupted (bytes paced to the "
                "ports' rates, to N bit/s, or not at all with --rate 0)",
                RunSerialLink);
