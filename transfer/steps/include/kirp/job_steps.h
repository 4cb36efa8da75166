// The numbered job steps of the transfer thread. Every step is a function
// of the run's state that returns the number of the next step.
#pragma once

namespace kirp {

enum JobStep : int {
  kStepAwaitHost = 0,  // open, connect as the waiting side, identities, IdleNotice, the first request
  // 1 to 7: kStepStartJob, by the job's type: open, connect as the waiting side, identities, the job's step
  kStepStartJobFirst = 1,
  kStepStartJobLast = 7,
  kStepStartPeer = 8,  // open, connect as the initiating side, then wait for the peer
  // Serving steps, one per request.
  kStepServeFileList = 9,
  kStepServeReceive = 10,
  kStepServeAppend = 11,
  kStepServeDelete = 12,
  kStepServeMove = 13,
  kStepServeMakeDir = 14,
  kStepServeFileInfoGet = 15,
  kStepServeFileInfoSet = 16,
  kStepServeDiskInfo = 17,
  kStepServeTimeGet = 18,
  kStepServeTimeSet = 19,
  kStepServeDisplay = 20,
  kStepServeBuzzer = 21,
  kStepServeIdGet = 22,
  // Initiating steps, one per job type.
  kStepSendFiles = 23,     // /S
  kStepReceiveFiles = 24,  // /R
  kStepAppend = 25,        // /A
  kStepDelete = 26,        // /D
  kStepMove = 27,          // /N
  kStepListFile = 29,      // /P
  kStepTimeSend = 35,      // /T
  kStepJobEnd = 40,        // the next job, or the EndIndication
  kStepClose = 41,         // close the link
  kStepFinish = 42,        // leave the machine
  kStepAwaitNext = 43,     // wait for the peer's next request
};

}  // namespace kirp
