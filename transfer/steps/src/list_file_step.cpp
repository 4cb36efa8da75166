// StepListFile: the entries of a ListFile (/P) sent one by one, and the
// replacement of the key monitor's program on the peer.
#include <algorithm>
#include <array>

#include "ce/file.h"
#include "kirp/engine_operations.h"
#include "kirp/file_access.h"
#include "kirp/list_file.h"
#include "kirp/send_list.h"
#include "transfer_run.h"

namespace kirp {

namespace {

constexpr std::string_view kKeyMonitor = "\\Windows\\Hotwatcher.exe";
constexpr std::string_view kKeyMonitorAside = "\\Windows\\Hotwatcher.#$%";
constexpr std::uint32_t kKeyMonitorSize = 0x4000;

// The entry of a file or folder of this terminal; false when it is not there.
bool LookUp(std::string_view path, ce::WIN32_FIND_DATA* entry) {
  auto wide = ToPlatformPath(path);
  if (!wide) return false;
  const ce::HANDLE find = ce::FindFirstFile(*wide, entry);
  if (!ce::IsValidHandle(find)) return false;
  ce::FindClose(find);
  return true;
}

// Before the key monitor's program goes out: unless the peer has the same
// program (16384 bytes, dated 2003 or 2004), the peer moves its copy aside
// so that the new one can be written while the old one runs. A peer without
// the file answers zeros: there is nothing to move. 0, or -1 with the
// status recorded (the peer could not be asked, or the move failed).
int MoveKeyMonitorAside(TransferRun& run) {
  std::array<std::uint8_t, kWaitBufferSize> answer{};
  if (RequestFileInfo(run.engine, 0, kKeyMonitor, answer) != 0) return -1;
  if (std::all_of(answer.begin(), answer.end(), [](std::uint8_t b) { return b == 0; })) return 0;
  const auto info = UnpackFileInfo(answer);
  if (info && info->size == kKeyMonitorSize && (info->time.year == 2003 || info->time.year == 2004)) return 0;
  return MoveOnPeer(run, std::string(kKeyMonitor), std::string(kKeyMonitorAside));
}

// One entry: 0 (sent, or its source is not there: noted for the end of the
// list), or 40 with the status recorded.
int SendListEntry(TransferRun& run, const ListEntry& entry) {
  if (entry.source == kKeyMonitor && MoveKeyMonitorAside(run) != 0) return kStepJobEnd;
  ce::WIN32_FIND_DATA found{};
  if (entry.source.empty() || !LookUp(entry.source, &found)) {
    run.list_source_missing = true;
    return 0;
  }
  const bool folder = (found.dwFileAttributes & ce::FILE_ATTRIBUTE_DIRECTORY) != 0;
  const SendTotals totals{1, found.nFileSizeLow, static_cast<std::uint8_t>(entry.overwrite ? 1 : 0)};
  if (SendTransferInfo(run.engine, 0, PackTotals(totals)) != 0) return kStepJobEnd;
  FileInfoRecord record = FillFileInfo(found);
  record.name = entry.destination;
  if (SendTransferInfo(run.engine, folder ? 2 : 1, FileInfoBytes(record)) != 0) return kStepJobEnd;
  if (!folder && SendFileData(run.engine, entry.source) != 0) return kStepJobEnd;
  return 0;
}

}  // namespace

int StepListFile(TransferRun& run) {
  run.list_source_missing = false;
  const int result = ReadListFile(
      run.Job().names, [&](const ListEntry& entry) { return SendListEntry(run, entry); }, run.engine.end_status);
  // The other entries went out; a source that was not there makes the run a
  // failure all the same, so that the caller knows.
  if (result == 0 && run.list_source_missing) run.Record(kStatusNoFileMatched);
  return kStepJobEnd;
}

}  // namespace kirp
