// KIRP_MRL's command line: whatever line it is started with, ParseCommandLine
// makes jobs within its bounds or rejects the line. The input is the line, in
// the system code page as the program gets it.
#include <memory>
#include <string_view>

#include "ce/testing/temp_terminal.h"
#include "fuzz_entry.h"
#include "kirp/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kirp;
  static ce::test::TempTerminal terminal;  // the settings it reads; removed at exit
  (void)terminal;
  auto table = std::make_unique<JobTable>();
  const int made = ParseCommandLine(*table, std::string_view(reinterpret_cast<const char*>(data), size));
  if (made <= 0) return 0;
  if (made > kMaxJobs || table->count != made || !table->link.transport) __builtin_trap();
  for (int j = 0; j < made; ++j) {
    const TransferJob& job = table->jobs[static_cast<std::size_t>(j)];
    if (job.names.size() > kNamesMax || job.secondName.size() > kNamesMax || job.lanAddress.size() > kLanAddressMax) {
      __builtin_trap();
    }
  }
  return 0;
}
