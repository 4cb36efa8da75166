// Serving the peer's transfers: files that come in, files that the peer
// asks for, and the peer's append to a file here.
#include "kirp/drive_part.h"
#include "kirp/engine_operations.h"
#include "transfer_run.h"

namespace kirp {

namespace {

constexpr std::size_t kPathBufferSize = 512;
constexpr int kOptionSet = 2;

}  // namespace

int StepServeReceive(TransferRun& run) {
  if (CheckTransInformation(run.Data(), run.request, run.engine.end_status) != 0 || SendAnswer(run.engine, 0) != 0) {
    return kStepJobEnd;
  }
  FileCheck check;
  check.replace_read_only = run.Job().optO == kOptionSet;
  return ReceiveEntries(run, check, 0) == 0 ? kStepAwaitNext : kStepJobEnd;
}

int StepServeFileList(TransferRun& run) {
  if (TakeRequestNames(run.Data(), run.SubCode(), run.request, run.engine.end_status) != 0) return kStepJobEnd;
  // Each file goes under its path here, with the drive part "C:" in front.
  const int result = SendMatches(run, run.request.names, run.request.mode, run.Job().optO == kOptionSet,
                                 [](const std::string& path) { return AddDriveC(path, kPathBufferSize); });
  return result == 0 ? kStepAwaitNext : kStepJobEnd;
}

int StepServeAppend(TransferRun& run) {
  run.request.trans_info.overwrite = 0;
  FileCheck check;
  check.replace_read_only = run.Job().optO == kOptionSet;
  if (CheckFileInformation(run.Data(), check, run.request, run.engine.end_status) != 0) return kStepJobEnd;
  std::string target = run.request.file_info.name;
  return ReceiveAppend(run.engine, target) == 0 ? kStepAwaitNext : kStepJobEnd;
}

}  // namespace kirp
