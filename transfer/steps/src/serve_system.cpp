// Serving the peer's commands on the terminal itself: disk information, the
// clock, the display, the buzzer and the identity.
#include "ce/clock.h"
#include "ce/last_error.h"
#include "ce/message_box.h"
#include "kirp/drive_folder.h"
#include "kirp/engine_operations.h"
#include "kirp/kirp_settings.h"
#include "kirp/name_compare.h"
#include "kirp/text_convert.h"
#include "transfer_run.h"

namespace kirp {

namespace {

constexpr std::size_t kDisplayTextMax = 30;  // bytes of a display request shown
constexpr std::uint8_t kDiskNotAvailable = 2;
constexpr ce::UINT kSimpleBeep = 0xFFFFFFFF;

// 43 after a successful answer (the percent shows "100"), else 40.
int Answered(TransferRun& run, int result) {
  if (result != 0) return kStepJobEnd;
  run.ShowFunction(kFunctionPercent100);
  return kStepAwaitNext;
}

}  // namespace

int StepServeDiskInfo(TransferRun& run) {
  run.ShowFunction(kFunctionDiskInfoGet);
  const auto data = run.Data();
  if (data.empty()) return run.Fail(kStatusDataNotValid);
  const std::string letter = UpperAscii(std::string(1, static_cast<char>(data[0])));
  if (letter[0] < 'A' || letter[0] > 'Z') return run.Fail(kStatusDataNotValid);
  DiskInfoRecord record;
  if (const auto drive = DriveToFolder(letter, &ReadTextSetting)) {
    record.total_bytes = drive->total_bytes;
    record.free_bytes = drive->free_bytes;
  } else {
    record.status = kDiskNotAvailable;
  }
  return Answered(run, AnswerDiskInfo(run.engine, record));
}

int StepServeTimeGet(TransferRun& run) {
  run.ShowFunction(kFunctionTimeGet);
  return Answered(run, AnswerSystemTime(run.engine, 11, LocalTimeRecord()));
}

int StepServeTimeSet(TransferRun& run) {
  run.ShowFunction(kFunctionTimeSet);
  const auto time = UnpackTime(run.Data());
  if (!time) return run.Fail(kStatusDataNotValid);
  if (auto bad = DateTimeRefusal(!DateInRange(*time), !TimeInRange(*time))) return run.Fail(*bad);
  ce::SYSTEMTIME st{};
  st.wYear = time->year;
  st.wMonth = time->month;
  st.wDay = time->day;
  st.wHour = time->hour;
  st.wMinute = time->minute;
  st.wSecond = time->second;
  if (!ce::SetLocalTime(&st)) {
    // The clock refused it, and the peer is told: a day that the month does
    // not have (31 February) is a bad date, a clock that may not be set a bad
    // date and time.
    const bool day_lacking = ce::GetLastError() == ce::ERROR_INVALID_PARAMETER;
    return run.Fail(*DateTimeRefusal(true, !day_lacking));
  }
  return Answered(run, AnswerSystemTime(run.engine, 10, *time));
}

int StepServeDisplay(TransferRun& run) {
  const std::string_view text = WholeCharacters(TextField(run.Data()), kDisplayTextMax);
  if (run.dialog != nullptr) {
    run.dialog->SetFieldText(kFieldMessage, ToWide(0, text).value_or(u""));
    run.dialog->EndOfWrites(false);
  }
  return AnswerDisplay(run.engine) == 0 ? kStepAwaitNext : kStepJobEnd;
}

int StepServeBuzzer(TransferRun& run) {
  run.ShowFunction(kFunctionBeep);
  ce::MessageBeep(kSimpleBeep);
  return Answered(run, AnswerBuzzer(run.engine));
}

int StepServeIdGet(TransferRun& run) {
  auto record = PackId(TerminalIdAnswerRecord());
  return AnswerIdGet(run.engine, "x", kIdRecordSize, record) == 0 ? kStepAwaitNext : kStepJobEnd;
}

}  // namespace kirp
