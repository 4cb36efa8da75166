// The handlers of the protocol engine: one per event of the PhaseEventMatrix,
// the sending side (link, requests, answers, file data out) and the
// receiving side (received frames, file data in), and the file-data steps
// that they and the engine operations share.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kirp/engine.h"
#include "kirp/matrix.h"

namespace kirp {

// Every event's handler, and the matrix built from them (one for the process).
EventHandlers EngineHandlers();
const PhaseEventMatrix& EngineMatrix();

// File-data steps: each returns 0, or -1 with the EndStatus set.

// Writes received file bytes to the file being received (the engine's
// receive_path, a working file beside the target last_received_name),
// opening it on the first write of a file (and making it then, when the
// receive has not). A target that may not be replaced (read-only without
// the transfer's overwrite flag, ROM, a folder) fails with 0x0400 before
// anything is written.
int WriteReceivedData(Engine& engine, const std::uint8_t* bytes, std::size_t count);
// Reads the next piece (up to 3062 bytes) of the file being sent (the
// engine's last_sent_name) into `buffer`: 1 more pieces follow, 0 this is the
// last piece, -1 failed (the file is closed).
int ReadSendData(Engine& engine, std::uint8_t* buffer, std::size_t* count);
// Appends the received working copy to the target: to the end of a copy of
// the target, which then takes its place in one step (a target in use is not
// replaced: the sharing violation is the failure), so the target is never
// half appended; a target that is not there gets the working copy's name
// instead. On a failure the target stays as it was and the copy goes.
int AppendWorkingCopy(Engine& engine, std::string_view working_copy, std::string_view target);
// Closes the file being received and the file being sent, if open.
void CloseEngineFiles(Engine& engine);

// Reports where the transfer stands to the status display (if any): a step
// of ShowProgress, with the engine's counters and the file's name.
void ReportProgress(Engine& engine, int step, std::string_view name);

}  // namespace kirp
