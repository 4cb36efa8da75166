// The answers that this side sends. Each records the phase and event it
// answered in as the last ones; nothing is read after an answer.
#include "handlers.h"
#include "kirp/records.h"

namespace kirp::handlers {

namespace {

// The data of answers that carry nothing but zeros.
constexpr std::uint8_t kZeroAnswer[kPlainAnswerSize] = {0, 0};

// RecordLast has to come before the phase is overwritten, or the next phase would be recorded as
// the one answered in. When sending fails, the step to next_phase is not made.
int SendAnswer(Engine& e, std::uint8_t kind, std::uint8_t sub_code, std::span<const std::uint8_t> data, int next_phase) {
  RecordLast(e);
  if (e.SendFrame(kLeadAnswer, kind, sub_code, data) != 0) return -1;
  e.receive_mode = kReceiveNothing;
  e.phase = next_phase;
  return 0;
}

}  // namespace

int TransInformationAnswerSend(Engine& e) {
  return SendAnswer(e, kKindTransfer, kSubTransInfo, kZeroAnswer, WaitEventPhase);
}

// After a file the engine goes on to receive its data; after a folder (answer_kind 2) it waits for
// the next event. A failed answer does not count the folder as done.
int FileInformationAnswerSend(Engine& e) {
  const bool folder = e.answer_kind == 2;
  const int result = SendAnswer(e, kKindTransfer, kSubFileInfo, kZeroAnswer,
                                folder ? WaitEventPhase : FileInformationReceivePhase);
  // A folder has no data: its entry is done with its answer.
  if (result == 0 && folder) ++e.entries_done;
  return result;
}

// Relies on entries_done being up to date already: with 2 of 3 done more data is awaited, with 3
// of 3 the next event.
int FileDataAnswerSend(Engine& e) {
  return SendAnswer(e, kKindTransfer, kSubFileData, kZeroAnswer,
                    e.entries_done < e.entry_count ? FileDataReceivePhase : WaitEventPhase);
}

int AppendAnswerSend(Engine& e) {
  const std::uint8_t sub = e.append_state == kAppendNone ? kSubFileInfo : kSubFileData;
  // Worked out before SendAnswer, which overwrites the phase.
  const int next = e.phase == FileDataReceivePhase ? WaitEventPhase : FileInformationReceivePhase;
  return SendAnswer(e, kKindAppend, sub, kZeroAnswer, next);
}

int PlainAnswerSend(Engine& e) {
  // Any event not listed below is answered as a buzzer request, so a new plain answer needs its
  // own case.
  std::uint8_t kind = kKindBuzzer;
  switch (e.event) {
    case ApFileDeleteAnswerSend: kind = kKindDelete; break;
    case ApFileMoveAnswerSend: kind = kKindMove; break;
    case ApMakeDirectoryAnswerSend: kind = kKindMakeDirectory; break;
    case ApDisplayDataAnswerSend: kind = kKindDisplayData; break;
    default: break;
  }
  return SendAnswer(e, kind, kSubNone, kZeroAnswer, WaitEventPhase);
}

// Kind 11 answers a set with zeros. Otherwise it is a get, whose data go out marked as next match
// for value 1 and as first match for any other.
int FileInfoAnswerSend(Engine& e) {
  if (e.args.kind == 11) return SendAnswer(e, kKindFileInfoSet, kSubNone, kZeroAnswer, WaitEventPhase);
  const std::uint8_t sub = e.args.value == 1 ? kSubNextMatch : kSubFirstMatch;
  return SendAnswer(e, kKindFileInfoGet, sub, e.args.Data(), WaitEventPhase);
}

// The caller must have put the finished answer data in args.
int DiskInfoAnswerSend(Engine& e) {
  return SendAnswer(e, kKindDiskInformation, kSubNone, e.args.Data(), WaitEventPhase);
}

// Kind 10 confirms a set; any other kind sends the time in args, packed.
int TimeAnswerSend(Engine& e) {
  if (e.args.kind == 10) return SendAnswer(e, kKindTimeSet, kSubNone, kZeroAnswer, WaitEventPhase);
  return SendAnswer(e, kKindTimeGet, kSubNone, PackTime(e.args.time), WaitEventPhase);
}

// The sub code goes out just as args holds it.
int IdGetAnswerSend(Engine& e) { return SendAnswer(e, kKindIdGet, e.args.sub_code, e.args.Data(), WaitEventPhase); }

}  // namespace kirp::handlers
