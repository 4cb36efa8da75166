// The requests and transfer frames that this side sends, the end of a
// session, and the two handlers that only set what is read next. Each frame's
// data was stored by the operation that started the handler.
#include "handlers.h"
#include "kirp/records.h"

namespace kirp::handlers {

namespace {

// Sends the stored data as a request of the kind and sub-code; afterwards
// the answer is read in CommandAnswerPhase (or the phase given).
int SendRequest(Engine& e, std::uint8_t kind, std::uint8_t sub_code, int next_phase = CommandAnswerPhase) {
  if (e.SendFrame(kLeadRequest, kind, sub_code, e.args.Data()) != 0) return -1;
  e.receive_mode = kReceiveAnswer;
  e.phase = next_phase;
  return 0;
}

}  // namespace

int TransInformationSend(Engine& e) {
  const auto record = PackTransInfo(
      TransInfoRecord{static_cast<std::uint16_t>(e.entry_count), e.total_bytes, e.overwrite});
  if (e.SendFrame(kLeadRequest, kKindTransfer, kSubTransInfo, record) != 0) return -1;
  e.receive_mode = kReceiveAnswer;
  e.phase = WaitEventPhase;
  return 0;
}

int FileInformationSend(Engine& e) {
  if (e.event == ApFileAppendRequestSend) return SendRequest(e, kKindAppend, kSubFileInfo);
  return SendRequest(e, kKindTransfer, kSubFileInfo, FileInformationSendPhase);
}

int FileReceiveListSend(Engine& e) {
  RecordLast(e);
  const std::uint8_t sub = e.args.kind == 2 ? kSubListTree : kSubListFolder;
  if (e.SendFrame(kLeadRequest, kKindReceiveList, sub, e.args.Data()) != 0) return -1;
  e.receive_mode = kReceiveNothing;
  e.phase = WaitEventPhase;
  return 0;
}

int IdleNoticeSend(Engine& e) {
  const int sent = e.args.idle_text ? e.SendFrame(kLeadRequest, kKindIdleNotice, kSubIdleText, e.args.Data())
                                    : e.SendFrame(kLeadRequest, kKindIdleNotice, kSubNone, {});
  if (sent != 0) return -1;
  e.receive_mode = kReceiveRequest;
  e.phase = WaitEventPhase;
  return 0;
}

int EndIndicationSend(Engine& e) {
  RecordLast(e);
  if (e.SendFrame(kLeadRequest, kKindEndIndication, kSubNone, PackEndIndication(e.args.end_class, e.args.end_detail)) !=
      0) {
    return -1;
  }
  if (e.Link() != nullptr) e.Link()->WaitDisconnect();
  e.phase = DataLinkPhase;
  e.receive_mode = kReceiveNothing;
  return 0;
}

int DeleteRequestSend(Engine& e) {
  const int option = e.args.value;
  return SendRequest(e, kKindDelete, static_cast<std::uint8_t>(option >= 1 && option <= 3 ? option : 0));
}

int MoveRequestSend(Engine& e) { return SendRequest(e, kKindMove, kSubNone); }

int MakeDirectoryRequestSend(Engine& e) { return SendRequest(e, kKindMakeDirectory, kSubNone); }

int FileInfoRequestSend(Engine& e) {
  switch (e.args.kind) {
    case 0: return SendRequest(e, kKindFileInfoGet, kSubFirstMatch);
    case 1: return SendRequest(e, kKindFileInfoGet, kSubNextMatch);
    default: return SendRequest(e, kKindFileInfoSet, kSubNone);
  }
}

int DiskInfoRequestSend(Engine& e) { return SendRequest(e, kKindDiskInformation, kSubNone); }

int TimeRequestSend(Engine& e) {
  if (e.args.kind == 0) {
    e.args.SetData(PackTime(e.args.time));
    return SendRequest(e, kKindTimeSet, kSubNone);
  }
  e.args.length = 0;
  return SendRequest(e, kKindTimeGet, kSubNone);
}

int DisplayRequestSend(Engine& e) { return SendRequest(e, kKindDisplayData, kSubNone); }

int BuzzerRequestSend(Engine& e) {
  e.args.length = 0;
  return SendRequest(e, kKindBuzzer, kSubNone);
}

int IdGetRequestSend(Engine& e) { return SendRequest(e, kKindIdGet, e.args.sub_code); }

int FileReceive(Engine& e) {
  e.receive_mode = kReceiveFileDataOrEnd;
  e.phase = FileDataReceivePhase;
  e.file_open = false;
  return 0;
}

namespace {

// After these the peer is not expected to send more of a transfer.
bool WaitsInPhaseOne(const Engine& e) {
  switch (e.last_event) {
    case HtFileReceiveListSend:
    case HtFileDataAnswerSend:
    case HtFileSending:
      return true;
    default:
      return e.last_event >= kFirstCommandEvent && (e.last_event - kFirstCommandEvent) % 4 == 1;
  }
}

}  // namespace

int WaitCommand(Engine& e) {
  e.receive_mode = kReceiveRequest;
  const bool entries_left = e.entries_done < e.entry_count;
  switch (e.phase) {
    case DataLinkPhase:
    case FileDataSendPhase:
      e.phase = WaitEventPhase;
      break;
    case WaitEventPhase:
      if (e.last_event == HtFileInformationAnswerSend && e.answer_kind == 2) {
        // A folder entry was accepted: the next entry of the transfer, if any, is due.
        e.phase = entries_left ? FileInformationReceivePhase : WaitEventPhase;
      } else if (!WaitsInPhaseOne(e)) {
        e.phase = FileInformationReceivePhase;
      }
      break;
    case FileDataReceivePhase:
      e.phase = entries_left ? FileInformationReceivePhase : WaitEventPhase;
      break;
    default:
      break;
  }
  return 0;
}

}  // namespace kirp::handlers
