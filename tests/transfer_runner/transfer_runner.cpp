// TransferRunner: runs KIRP_MRL's transfer thread without windows. The
// command line is KIRP_MRL's; the run's function, file and message texts
// go to standard output as the transfer dialog would show them; the
// platform's close request (the host's SIGINT or SIGTERM) is Cancel. The exit
// code is the run's.
//
//   termsim run DIR TransferRunner '/Y={IrDA,,H}' /SR '\Temp\*.*' '\Backup\' (quoted for the shell)
#include <cstdio>

#include "ce/process.h"
#include "ce/text.h"
#include "kirp/clock_timer_flags.h"
#include "kirp/command_line.h"
#include "kirp/exit_code.h"
#include "kirp/text_convert.h"
#include "kirp/transfer_thread.h"

namespace {

// The dialog's texts that say what happens, one line each.
class PrintedFields : public kirp::TransferDialogFields {
 public:
  void SetFieldText(int field, std::u16string_view text) override {
    if (field != kirp::kFieldFunction && field != kirp::kFieldFileName && field != kirp::kFieldMessage) return;
    if (text.empty() || text == u" ") return;
    std::printf("%d %s\n", field, ce::Utf16ToUtf8(text).c_str());
    std::fflush(stdout);
  }
  void SetProgressBar(int) override {}
};

ce::DWORD Run(const std::u16string& line) {
  const auto narrow = kirp::ToNarrow(line);
  if (!narrow) return kirp::kExitCommandLineNotConvertible;
  kirp::JobTable table;
  if (kirp::ParseCommandLine(table, *narrow) <= 0) return kirp::kExitCommandLineRejected;
  kirp::StatusLog log;
  kirp::ClockTimerFlags flags;
  PrintedFields fields;
  const int cancel = ce::AddCloseRequestHandler([&flags] {
    flags.SetStopFlag();
    return true;
  });
  const kirp::TransferThreadSetup setup{&table, &log, &flags, &fields};
  const ce::DWORD code = kirp::TransferThread(setup);
  ce::RemoveCloseRequestHandler(cancel);
  return code;
}

}  // namespace

int main(int argc, char** argv) { return ce::RunProgram(argc, argv, u"TransferRunner", Run); }
