// The steps in which this terminal asks the peer to do something: send,
// receive, append, delete, move, and set the peer's time. Each records the
// end status 0 when its work is done and ends the job.
#include "ce/clock.h"
#include "ce/file.h"
#include "kirp/command_code.h"
#include "kirp/file_access.h"
#include "kirp/engine_operations.h"
#include "kirp/name_list.h"
#include "kirp/send_list.h"
#include "kirp/split_path.h"
#include "kirp/transfer_names.h"
#include "transfer_run.h"

namespace kirp {

namespace {

// The options are compared with 2 instead of being tested for non-zero, because 1 has a meaning of
// its own: StepReceiveFiles passes optO on, and there 1 turns overwriting off.
constexpr int kOptionSet = 2;  // optO or optR given

SearchMode ModeOf(const TransferJob& job) { return job.optR == kOptionSet ? SearchMode::kTree : SearchMode::kFolder; }

// Only a successful step comes through here. A failed one returns the same kStepJobEnd directly,
// so the step number does not tell the two apart; the recorded status does.
int Done(TransferRun& run) {
  run.Record(kStatusSuccess);
  return kStepJobEnd;
}

}  // namespace

// The casts lose nothing, since day, month, hour, minute and second all fit a byte; the year keeps
// its 16 bits.
TimeRecord LocalTimeRecord() {
  ce::SYSTEMTIME st{};
  ce::GetLocalTime(&st);
  TimeRecord t;
  t.day = static_cast<std::uint8_t>(st.wDay);
  t.month = static_cast<std::uint8_t>(st.wMonth);
  t.year = st.wYear;
  t.second = static_cast<std::uint8_t>(st.wSecond);
  t.minute = static_cast<std::uint8_t>(st.wMinute);
  t.hour = static_cast<std::uint8_t>(st.wHour);
  return t;
}

// Returns 0, or -1 at the first failure. It works through the run's one search object, so no other
// search may use that object until it returns.
int SendMatches(TransferRun& run, std::string_view names, SearchMode mode, bool overwrite,
                const std::function<std::string(const std::string& match_path)>& name_of) {
  SendTotals totals;
  // The names are gone through twice: first to count, because the totals must reach the peer
  // before the first entry, then again below to send.
  if (CountSendList(run.search, names, mode, overwrite, &totals, run.engine.end_status) != 0) return -1;
  if (SendTransferInfo(run.engine, 0, PackTotals(totals)) != 0) return -1;
  for (const std::string_view name : SplitNames(names)) {
    run.search.StartSearch(name, mode);
    SearchMatch match;
    int result = run.search.NextMatch(true, &match);
    // A name without a match ends the whole transfer, though the files of earlier names have
    // already gone out.
    if (result == kMatchNone) {
      run.Record(kStatusNoFileMatched);
      return -1;
    }
    while (result > 0) {
      FileInfoRecord record = FillFileInfo(match.entry);
      record.name = name_of(match.path);
      // The record carries the name the peer is to see, while the data is read from the local
      // path.
      if (SendTransferInfo(run.engine, 1, FileInfoBytes(record)) != 0 || SendFileData(run.engine, match.path) != 0) {
        return -1;
      }
      if (result == kMatchExact) break;
      result = run.search.NextMatch(false, &match);
    }
    run.search.CloseSearch();
    // Error() is read after CloseSearch, so closing must leave the error in place.
    if (result == kMatchFailed) {
      run.Record(SearchFailureStatus(run.search.Error()));
      return -1;
    }
  }
  return 0;
}

int StepSendFiles(TransferRun& run) {
  const TransferJob& job = run.Job();
  const int result = SendMatches(run, job.names, ModeOf(job), job.optO == kOptionSet,
                                 [&](const std::string& path) { return SendName(job.secondName, run.search, path); });
  return result == 0 ? Done(run) : kStepJobEnd;
}

// The order is fixed: ask for the list, take the totals, answer them, then receive. ReceiveEntries
// takes its number of rounds from the totals left in run.request.
int StepReceiveFiles(TransferRun& run) {
  const TransferJob& job = run.Job();
  const SearchMode mode = ModeOf(job);
  if (RequestFileList(run.engine, mode == SearchMode::kTree ? 2 : 1, job.names) != 0) return kStepJobEnd;
  if (!run.Expect(run.WaitFrame(), kCommandTransInformation) ||
      CheckTransInformation(run.Data(), run.request, run.engine.end_status) != 0 || SendAnswer(run.engine, 0) != 0) {
    return kStepJobEnd;
  }
  FileCheck check;
  check.map_names = true;
  check.job_names = job.names;
  check.terminal_folder = job.secondName;
  check.mode = mode;
  check.replace_read_only = job.optO == kOptionSet;
  // optO 1 turns the transfer's overwrite flag off, 2 on.
  return ReceiveEntries(run, check, job.optO) == 0 ? Done(run) : kStepJobEnd;
}

int StepAppend(TransferRun& run) {
  const TransferJob& job = run.Job();
  return SendAppend(run.engine, job.names, job.secondName) == 0 ? Done(run) : kStepJobEnd;
}

int StepDelete(TransferRun& run) {
  const TransferJob& job = run.Job();
  const int count = static_cast<int>(SplitNames(job.names).size());
  run.ShowFunction(kFunctionDeleteOnPeer);
  // Bit 0 stands for optO and bit 1 for optR, as StepServeDelete reads them: both at 2 give 3,
  // optR alone gives 2.
  const int sub_code = (job.optO == kOptionSet ? 1 : 0) + (job.optR == kOptionSet ? 2 : 0);
  if (RequestDelete(run.engine, sub_code, count, job.names) != 0) return kStepJobEnd;
  run.ShowFunction(kFunctionPercent100);
  return Done(run);
}

int MoveOnPeer(TransferRun& run, const std::string& old_name, std::string new_name) {
  const PathParts target = SplitPath(new_name);
  // A new name that is only a folder takes over the old file name: "\Tmp\a.txt" moved to "\Data\"
  // is requested as "\Data\a.txt".
  if (!target.folder.empty() && target.base_name.empty() && target.extension.empty()) {
    const PathParts source = SplitPath(old_name);
    new_name += source.base_name + source.extension;
  }
  run.ShowFunction(kFunctionMoveOnPeer);
  if (RequestMove(run.engine, old_name, new_name) != 0) return -1;
  run.ShowFunction(kFunctionPercent100);
  return 0;
}

// The job's names go out whole as one old name, not split as in StepDelete.
int StepMove(TransferRun& run) {
  const TransferJob& job = run.Job();
  return MoveOnPeer(run, job.names, job.secondName) == 0 ? Done(run) : kStepJobEnd;
}

int StepTimeSend(TransferRun& run) {
  TimeRecord now = LocalTimeRecord();
  run.ShowFunction(kFunctionTimeSend);
  if (RequestSystemTime(run.engine, 0, now) != 0) return kStepJobEnd;
  run.ShowFunction(kFunctionPercent100);
  return Done(run);
}

// Shared with the serving steps: the entries of a transfer that comes in.
int ReceiveEntries(TransferRun& run, const FileCheck& check, int mode) {
  // A file count of 0 still waits for one entry.
  const int count = std::max<int>(1, run.request.trans_info.file_count);
  for (int i = 0; i < count; ++i) {
    if (!run.Expect(run.WaitFrame(), kCommandFileInformation) ||
        CheckFileInformation(run.Data(), check, run.request, run.engine.end_status) != 0) {
      return -1;
    }
    // This refers to the record inside run.request, which is shared by all rounds, so it holds
    // only for the current entry.
    const FileInfoRecord& entry = run.request.file_info;
    if (entry.attributes & kAttributeFolder) {
      // The folder is made before it is accepted, so a failure goes to the
      // peer as the session's end rather than after its answer.
      ce::DWORD attributes = 0;
      if (GetAttributes(entry.name, &attributes) != 0) {
        // CreateDirectory makes just the last level, so the parent folder must exist by now.
        auto wide = ToPlatformPath(entry.name);
        if (!wide || !ce::CreateDirectory(*wide)) {
          run.Record(kStatusDataNotValid);
          return -1;
        }
      }
      if (SendAnswer(run.engine, 2) != 0) return -1;
      continue;
    }
    // Answer 1 comes before the data and answer 3 after it; the first failure skips the rest, so a
    // file that failed is never confirmed.
    if (SendAnswer(run.engine, 1) != 0 || ReceiveFileData(run.engine, entry.name, mode) != 0 ||
        SendAnswer(run.engine, 3) != 0) {
      return -1;
    }
  }
  return 0;
}

}  // namespace kirp
