// The state of one transfer run, shared by its job steps: the job table, the
// engine, the status display, the search and the request being served.
#pragma once
#include <array>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "kirp/byte_order.h"
#include "kirp/job_steps.h"
#include "kirp/job_table.h"
#include "kirp/received_checks.h"
#include "kirp/status_display.h"
#include "kirp/transfer_engine.h"
#include "kirp/transfer_thread.h"
#include "kirp/wildcard_search.h"

namespace kirp {

inline constexpr std::size_t kWaitBufferSize = 2048;
inline constexpr std::uint16_t kStatusNotExpected = (EsProtocol << 8) | kProtoNotExpected;  // 0x0104

struct TransferRun {
  explicit TransferRun(const TransferThreadSetup& setup);

  JobTable& table;
  TransferEngine engine;
  TransferDialogFields* dialog;
  std::optional<StatusDisplay> display;
  WildcardSearch search;
  ReceivedRequest request;
  // The frame of the request that the last wait gave (cleared before every wait).
  std::array<std::uint8_t, kWaitBufferSize> buffer{};
  // A ListFile entry named a source that is not there.
  bool list_source_missing = false;
  // The final status, once StepJobEnd has taken it.
  std::optional<std::uint16_t> final_status;

  TransferJob& Job() { return table.jobs[static_cast<std::size_t>(table.current)]; }

  // The status display (nothing without a dialog).
  void ShowFunction(int kind, std::string_view name = {}) {
    if (display) display->ShowFunctionText(kind, name);
  }
  void Record(std::uint16_t status) { engine.end_status.Set(status); }
  // Records `status` and ends the job.
  int Fail(std::uint16_t status) {
    Record(status);
    return kStepJobEnd;
  }

  // The waits: the buffer is cleared first.
  int WaitFrame();
  // A wait that must give `code`: any other request (one that did not end the
  // operation with a status of its own) was not expected there.
  bool Expect(int result, int code);

  // The request in the buffer.
  std::uint8_t SubCode() const { return buffer[2]; }
  std::span<const std::uint8_t> Data() const {
    const std::size_t length = std::min<std::size_t>(GetU16(buffer.data() + 3), buffer.size() - kFrameOverhead);
    return std::span(buffer.data() + kFrameHeaderSize, length);
  }
};

// The serving step of a request's CommandCode; nothing for a code that has none.
std::optional<int> ServingStep(int command_code);
// The initiating step of a job type; StepJobEnd for a job without one.
int InitiatingStep(int job_type);

int RunStep(TransferRun& run, int step);

// Steps (the Part's names), grouped by file.
int StepAwaitHost(TransferRun& run);
int StepStartJob(TransferRun& run, int step);
int StepStartPeer(TransferRun& run);
int StepAwaitNext(TransferRun& run);
int StepJobEnd(TransferRun& run);
int StepClose(TransferRun& run);

int StepSendFiles(TransferRun& run);
int StepReceiveFiles(TransferRun& run);
int StepAppend(TransferRun& run);
int StepDelete(TransferRun& run);
int StepMove(TransferRun& run);
int StepTimeSend(TransferRun& run);
int StepListFile(TransferRun& run);

int StepServeFileList(TransferRun& run);
int StepServeReceive(TransferRun& run);
int StepServeAppend(TransferRun& run);
int StepServeDelete(TransferRun& run);
int StepServeMove(TransferRun& run);
int StepServeMakeDir(TransferRun& run);
int StepServeFileInfoGet(TransferRun& run);
int StepServeFileInfoSet(TransferRun& run);
int StepServeDiskInfo(TransferRun& run);
int StepServeTimeGet(TransferRun& run);
int StepServeTimeSet(TransferRun& run);
int StepServeDisplay(TransferRun& run);
int StepServeBuzzer(TransferRun& run);
int StepServeIdGet(TransferRun& run);

// Shared by the steps.

// Receives the entries of a transfer whose TransInformation was accepted
// (and answered): each FileInformation, checked as `check` says, then a
// folder made or a file received into its target with `mode`
// (ReceiveFileData's). 0, or -1 with the status recorded.
int ReceiveEntries(TransferRun& run, const FileCheck& check, int mode);
// Sends the matches of every name of `names` in `mode`, each under the name
// that `name_of` gives it, after the TransInformation. 0, or -1 with the
// status recorded.
int SendMatches(TransferRun& run, std::string_view names, SearchMode mode, bool overwrite,
                const std::function<std::string(const std::string& match_path)>& name_of);
// Asks the peer to move `old_name` to `new_name` (a folder name gets the old
// name's base name and extension): 0, or -1 with the status recorded.
int MoveOnPeer(TransferRun& run, const std::string& old_name, std::string new_name);
// Local time as a TimeRecord.
TimeRecord LocalTimeRecord();

}  // namespace kirp
