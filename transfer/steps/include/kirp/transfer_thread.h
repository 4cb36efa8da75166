// The transfer thread: the whole transfer of one KIRP_MRL run. It takes the
// JobTable that the command line filled, opens and connects the link once
// (the transport installed in the table, with job 0's settings), exchanges
// identity records with the peer, runs the jobs one after the other as a
// machine of numbered job steps, serves the peer's requests when this
// terminal is the waiting side, ends the session with an EndIndication,
// closes the link, writes the status log and gives the exit code.
//
// The unit knows no windows: the shell (or a window-less runner) gives it
// the transfer flags (Cancel, and timer 1 for the transports' time-outs) and,
// when there is a transfer dialog, its fields; without fields nothing is
// shown and a display request of the peer is answered all the same.
//
//   kirp::TransferThreadSetup setup{&table, &log, &flags, &dialog_fields};
//   ce::HANDLE thread = ce::CreateThread([&] { return kirp::TransferThread(setup); }, 0, nullptr);
#pragma once
#include <cstdint>
#include <vector>

#include "ce/types.h"
#include "kirp/job_table.h"
#include "kirp/status_log.h"
#include "kirp/transfer_dialog_fields.h"
#include "kirp/transfer_flags.h"

namespace kirp {

struct TransferThreadSetup {
  JobTable* table = nullptr;  // filled by ParseCommandLine; only read (but for the current job's index)
  StatusLog* log = nullptr;   // reset at the program's start; written to its file at the end
  TransferFlags* flags = nullptr;
  TransferDialogFields* dialog = nullptr;  // may be null
};

struct TransferOutcome {
  std::uint16_t end_status = 0;  // the final EndStatus
  std::uint16_t exit_code = 0;   // EndStatusToExitCode of it
  std::vector<int> steps;        // every job step run, in order
};

// Runs the transfer on the calling thread.
TransferOutcome RunTransfer(const TransferThreadSetup& setup);

// The thread function: the run's exit code.
ce::DWORD TransferThread(const TransferThreadSetup& setup);

}  // namespace kirp
