// The step machine of the transfer thread: the start of a run, the steps
// that open, connect and end a session, the identity exchange, the waits
// for the peer's requests, and the end of the run.
#include "kirp/transfer_thread.h"

#include "kirp/command_code.h"
#include "kirp/engine_operations.h"
#include "kirp/exit_code.h"
#include "kirp/recovery_journal.h"
#include "transfer_run.h"

namespace kirp {

TransferRun::TransferRun(const TransferThreadSetup& setup)
    : table(*setup.table), engine(*setup.log, *setup.flags), dialog(setup.dialog) {
  if (dialog != nullptr) {
    display.emplace(*dialog);
    engine.display = &*display;
  }
}

int TransferRun::WaitFrame() {
  buffer.fill(0);
  return kirp::WaitFrame(engine, buffer);
}

bool TransferRun::Expect(int result, int code) {
  if (result == code) return true;
  // An EndIndication brings the peer's status, a failure its own; any other
  // request was not expected here.
  if (result > kCommandEndIndication && engine.end_status.Value() == kStatusSuccess) Record(kStatusNotExpected);
  return false;
}

std::optional<int> ServingStep(int command_code) {
  switch (command_code) {
    case kCommandTransInformation: return kStepServeReceive;
    case kCommandFileReceiveList: return kStepServeFileList;
    case kCommandFileAppendRequest: return kStepServeAppend;
    case kCommandFileDeleteRequest: return kStepServeDelete;
    case kCommandFileMoveRequest: return kStepServeMove;
    case kCommandMakeDirectoryRequest: return kStepServeMakeDir;
    case kCommandSystemTimeSetRequest: return kStepServeTimeSet;
    case kCommandFileInfoGetRequest: return kStepServeFileInfoGet;
    case kCommandFileInfoSetRequest: return kStepServeFileInfoSet;
    case kCommandDiskInformationRequest: return kStepServeDiskInfo;
    case kCommandSystemTimeGetRequest: return kStepServeTimeGet;
    case kCommandDisplayDataRequest: return kStepServeDisplay;
    case kCommandBuzzerRequest: return kStepServeBuzzer;
    case kCommandIdGetRequest: return kStepServeIdGet;
    default: return std::nullopt;
  }
}

int InitiatingStep(int job_type) {
  switch (job_type) {
    case JobSendFiles: return kStepSendFiles;
    case JobReceiveFiles: return kStepReceiveFiles;
    case JobAppend: return kStepAppend;
    case JobDeleteOnHost: return kStepDelete;
    case JobMoveOnHost: return kStepMove;
    case JobListFile: return kStepListFile;
    case JobSendTime: return kStepTimeSend;
    default: return kStepJobEnd;  // a wait-for-host job has none: it is passed over
  }
}

namespace {

// The link records of LinkOpen from job 0's settings: every job of a run
// uses job 0's link.
LinkSettings LinkSettingsOf(const TransferJob& job) {
  LinkSettings s;
  s.kind = job.link;
  s.link.role = static_cast<std::int16_t>(job.role == kJobRoleInitiate ? kRoleInitiate : kRoleWait);
  s.link.link_word = job.linkWord;
  switch (job.link) {
    case kLinkSerial:
      s.link.connect_wait = job.serialConnectWait;
      s.link.receive_wait = job.serialReceiveWait;
      s.link.disconnect_wait = job.serialDisconnectWait;
      break;
    case kLinkLan:
      s.link.connect_wait = job.lanConnectWait;
      s.link.receive_wait = job.lanReceiveWait;
      s.link.disconnect_wait = job.lanDisconnectWait;
      break;
    default:
      s.link.connect_wait = job.irdaConnectWait;
      s.link.receive_wait = job.irdaReceiveWait;
      s.link.disconnect_wait = job.irdaDisconnectWait;
      break;
  }
  s.link.display_mode = job.disp;
  s.irda.window = static_cast<std::int16_t>(job.irdaBaud == 96 ? 2 : job.irdaBaud == 384 ? 8 : 32);
  s.irda.send_size = job.irdaSendSize;
  s.irda.receive_size = job.irdaReceiveSize;
  s.serial.rate = job.serialBaud;
  s.serial.data_bits = job.serialDataBits;
  s.serial.stop_bits = job.serialStopBits;
  s.serial.parity = job.serialParity;
  s.serial.connect_wait = job.serialConnectWait;
  s.serial.receive_wait = job.serialReceiveWait;
  s.serial.disconnect_wait = job.serialDisconnectWait;
  s.lan.send_size = job.lanSendSize;
  s.lan.receive_size = job.lanReceiveSize;
  return s;
}

// LinkOpen with job 0's link and LinkConnect: false when either fails.
bool OpenAndConnect(TransferRun& run) {
  const LinkSettings s = LinkSettingsOf(run.table.jobs[0]);
  return LinkOpen(run.engine, s.kind, &s.link, &s.irda, &s.serial, &s.lan) == 0 && LinkConnect(run.engine) == 0;
}

// This terminal's identity to the peer, and the peer's into the status log:
// 43, or 40 when the exchange fails.
int ExchangeId(TransferRun& run) {
  auto record = PackId(TerminalIdRequestRecord());
  std::uint16_t length = kIdRecordSize;
  if (RequestIdGet(run.engine, "x", length, record) != 0) return kStepJobEnd;
  if (length < kIdRecordSize) std::fill(record.begin() + length, record.end(), std::uint8_t{0});
  StatusLog& log = run.engine.Log();
  WriteStatusLog(log, kLogProtocolVersion, reinterpret_cast<const char*>(&record[2]), 1);
  WriteStatusLog(log, kLogTargetId, reinterpret_cast<const char*>(&record[3]), 3);
  const std::string session = FormatSessionId(GetU16(record.data()));
  WriteStatusLog(log, kLogSessionId, session.data(), session.size());
  return kStepAwaitNext;
}

// Where a request that a wait gave leads: its serving step; an EndIndication
// closes the link; anything else ends the job (a request without a serving
// step was not expected there).
int Dispatch(TransferRun& run, int code) {
  if (auto step = ServingStep(code)) return *step;
  if (code == kCommandEndIndication) return kStepClose;
  run.Expect(code, 0);
  return kStepJobEnd;
}

}  // namespace

int StepAwaitHost(TransferRun& run) {
  if (!OpenAndConnect(run)) return kStepFinish;
  if (ExchangeId(run) != kStepAwaitNext) return kStepJobEnd;
  const TransferJob& job = run.Job();
  run.buffer.fill(0);
  const int code = WaitCommand(run.engine, job.names.empty() ? 0 : 1, job.names, run.buffer);
  return Dispatch(run, code);
}

int StepStartJob(TransferRun& run, int step) {
  if (!OpenAndConnect(run)) return kStepFinish;
  if (ExchangeId(run) != kStepAwaitNext) return kStepJobEnd;
  static constexpr int kJobTypeOfStep[] = {0, JobSendFiles, JobReceiveFiles, JobAppend, JobDeleteOnHost,
                                           JobMoveOnHost, JobListFile, JobSendTime};
  return InitiatingStep(kJobTypeOfStep[step]);
}

int StepStartPeer(TransferRun& run) {
  if (!OpenAndConnect(run)) return kStepFinish;
  return StepAwaitNext(run);
}

int StepAwaitNext(TransferRun& run) {
  const int code = run.WaitFrame();
  if (code < 0) return kStepJobEnd;
  if (code == kCommandIdleNotice) {
    // The peer is ready for this side's job. A wait-for-host job has none:
    // the notice was not expected.
    if (run.Job().type == JobWaitForHost) return run.Fail(kStatusNotExpected);
    return InitiatingStep(run.Job().type);
  }
  if (auto step = ServingStep(code)) return *step;
  return kStepClose;
}

int StepJobEnd(TransferRun& run) {
  bool peer = false;
  const std::uint16_t status = run.engine.TakeEndStatus(&peer);
  ++run.table.current;
  if (status == kStatusSuccess && run.table.current < run.table.count) return InitiatingStep(run.Job().type);
  run.final_status = status;
  if (!peer) {
    const auto cls = static_cast<std::uint8_t>(status >> 8);
    const auto detail = static_cast<std::uint8_t>(status);
    if (SendEndIndication(run.engine, cls, detail) != 0) {
      // The peer is gone: the link's failure becomes the final status.
      bool ignored = false;
      run.final_status = run.engine.TakeEndStatus(&ignored);
      SendEndIndication(run.engine, cls, detail);
    }
  }
  return kStepClose;
}

int StepClose(TransferRun& run) {
  LinkClose(run.engine);
  return kStepFinish;
}

int RunStep(TransferRun& run, int step) {
  switch (step) {
    case kStepAwaitHost: return StepAwaitHost(run);
    case kStepStartPeer: return StepStartPeer(run);
    case kStepServeFileList: return StepServeFileList(run);
    case kStepServeReceive: return StepServeReceive(run);
    case kStepServeAppend: return StepServeAppend(run);
    case kStepServeDelete: return StepServeDelete(run);
    case kStepServeMove: return StepServeMove(run);
    case kStepServeMakeDir: return StepServeMakeDir(run);
    case kStepServeFileInfoGet: return StepServeFileInfoGet(run);
    case kStepServeFileInfoSet: return StepServeFileInfoSet(run);
    case kStepServeDiskInfo: return StepServeDiskInfo(run);
    case kStepServeTimeGet: return StepServeTimeGet(run);
    case kStepServeTimeSet: return StepServeTimeSet(run);
    case kStepServeDisplay: return StepServeDisplay(run);
    case kStepServeBuzzer: return StepServeBuzzer(run);
    case kStepServeIdGet: return StepServeIdGet(run);
    case kStepSendFiles: return StepSendFiles(run);
    case kStepReceiveFiles: return StepReceiveFiles(run);
    case kStepAppend: return StepAppend(run);
    case kStepDelete: return StepDelete(run);
    case kStepMove: return StepMove(run);
    case kStepListFile: return StepListFile(run);
    case kStepTimeSend: return StepTimeSend(run);
    case kStepJobEnd: return StepJobEnd(run);
    case kStepClose: return StepClose(run);
    case kStepAwaitNext: return StepAwaitNext(run);
    case kStepFinish: return kStepFinish;
    default:
      if (step >= kStepStartJobFirst && step <= kStepStartJobLast) return StepStartJob(run, step);
      // No such step: the run ends with an invalid parameter.
      return run.Fail(kStatusParameterNotValid);
  }
}

namespace {

// The first step, from job 0: its type, or StepStartPeer when job 0
// initiates; a run that cannot start records its status and finishes.
int FirstStep(TransferRun& run) {
  const TransferJob& job = run.table.jobs[0];
  int step = 0;
  switch (job.type) {
    case JobSendFiles:
    case JobReceiveFiles:
    case JobAppend:
    case JobDeleteOnHost:
    case JobMoveOnHost: step = job.type; break;
    case JobListFile: step = 6; break;
    case JobSendTime: step = 7; break;
    case JobWaitForHost:
      if (job.role != kJobRoleWait) {
        run.Record((EsParameter << 8) | kParamWaitWithInitiate);
        return kStepFinish;
      }
      return kStepAwaitHost;
    default:
      run.Record(kStatusParameterNotValid);
      return kStepFinish;
  }
  return job.role == kJobRoleInitiate ? static_cast<int>(kStepStartPeer) : step;
}

}  // namespace

TransferOutcome RunTransfer(const TransferThreadSetup& setup) {
  // What a run that was cut off left behind is put right first; this run's
  // working files are kept in the journal until they are gone.
  const auto journal = RecoveryJournal::Claim();
  TransferRun run(setup);
  TransferOutcome outcome;
  run.engine.SetLink(run.table.link.transport.get());
  run.table.current = 0;

  int step = kStepFinish;
  if (run.table.count > 0) {
    step = FirstStep(run);
  } else {
    run.Record(kStatusParameterNotValid);  // no job at all
  }
  for (;;) {
    outcome.steps.push_back(step);
    const int next = RunStep(run, step);
    if (step == kStepClose || step == kStepFinish) break;
    step = next;
  }

  std::uint16_t status = 0;
  if (run.final_status) {
    status = *run.final_status;
  } else {
    bool peer = false;
    status = run.engine.TakeEndStatus(&peer);
  }
  StatusLog& log = run.engine.Log();
  const std::string status_text = FormatLogHex(status);
  WriteStatusLog(log, kLogEndStatus, status_text.data(), status_text.size());
  run.search.CloseSearch();
  WriteStatusLog(log, kLogSentFile, run.engine.last_sent_name.data(), run.engine.last_sent_name.size());
  WriteStatusLog(log, kLogReceivedFile, run.engine.last_received_name.data(), run.engine.last_received_name.size());
  WriteStatusLog(log, kLogWriteFile);

  outcome.end_status = status;
  outcome.exit_code = EndStatusToExitCode(status, run.engine.last_file_operation);
  return outcome;
}

ce::DWORD TransferThread(const TransferThreadSetup& setup) { return RunTransfer(setup).exit_code; }

}  // namespace kirp
