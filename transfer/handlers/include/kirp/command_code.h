// CommandCode: the positive result with which a received request leaves the
// engine (RunMatrix, WaitCommand, WaitFrame), for the job steps to serve.
#pragma once

namespace kirp {

enum CommandCode : int {
  kCommandEndIndication = 1,
  kCommandTransInformation = 2,
  kCommandFileInformation = 3,
  kCommandFileReceiveList = 4,
  kCommandFileAppendRequest = 5,
  kCommandFileDeleteRequest = 6,
  kCommandFileMoveRequest = 7,
  kCommandIdleNotice = 8,
  kCommandMakeDirectoryRequest = 9,
  kCommandSystemTimeSetRequest = 10,
  // 11 and 12 are not used.
  kCommandFileInfoGetRequest = 13,
  kCommandFileInfoSetRequest = 14,
  kCommandDiskInformationRequest = 15,
  kCommandSystemTimeGetRequest = 16,
  kCommandDisplayDataRequest = 17,
  kCommandBuzzerRequest = 18,
  kCommandIdGetRequest = 19,
};

}  // namespace kirp
