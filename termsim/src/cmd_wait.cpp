// termsim wait DIR WINDOW [MS]: waits until the terminal has a window of that
// name (its title, its class or a 0x handle; a hidden one counts), for up to
// MS milliseconds (10000 unless said). Exits 0 once it is there, 1 when the
// time ran out.
#include <chrono>
#include <cstdlib>
#include <thread>

#include "ce/operate.h"
#include "ce/text.h"
#include "command.h"

namespace {

constexpr long kDefaultWaitMs = 10000;

int RunWait(const std::vector<std::string>& args) {
  if (args.size() < 2 || args.size() > 3) {
    termsim::Complain("usage: termsim wait DIR WINDOW [MS]");
    return 2;
  }
  long limit_ms = kDefaultWaitMs;
  if (args.size() == 3) {
    char* end = nullptr;
    limit_ms = std::strtol(args[2].c_str(), &end, 10);
    if (args[2].empty() || *end != 0 || limit_ms < 0 || limit_ms > 3600000) {
      termsim::Complain("MS is a number of milliseconds, 0 to 3600000");
      return 2;
    }
  }
  if (!termsim::UseTerminal(args[0])) return 2;
  const std::u16string name = ce::Utf8ToUtf16(args[1]);
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
  for (;;) {
    if (ce::operate::FindWindowByName(name)) return 0;
    if (std::chrono::steady_clock::now() >= end) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  termsim::Complain("no window \"" + args[1] + "\" within " + std::to_string(limit_ms) + " ms");
  return 1;
}

}  // namespace

TERMSIM_COMMAND("wait", "DIR WINDOW [MS]", "waits until a window of that title or class is there", RunWait);
