// The JobTable: what one command line asks of a run, up to 20 TransferJob
// records that the transfer thread runs in order over one link, and the link
// choice that every job shares. Texts are 8-bit text in the system code page.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "kirp/link_transport.h"

namespace kirp {

inline constexpr int kMaxJobs = 20;
inline constexpr std::size_t kNamesMax = 512;       // bytes of names and of secondName
inline constexpr std::size_t kLanAddressMax = 15;   // bytes of the dotted host address
inline constexpr std::uint16_t kDefaultLanPort = 50021;

enum JobType : std::int16_t {
  JobSendFiles = 1,     // /S
  JobReceiveFiles = 2,  // /R
  JobAppend = 3,        // /A
  JobDeleteOnHost = 4,  // /D
  JobMoveOnHost = 5,    // /N
  JobWaitForHost = 6,
  JobListFile = 8,  // /P
  JobSendTime = 14,  // /T
};

// A job's role (the link choice also knows kChoiceRoleWaitNoLimit).
inline constexpr std::int16_t kJobRoleWait = 1;
inline constexpr std::int16_t kJobRoleInitiate = 2;  // role letter "H"
inline constexpr std::int16_t kChoiceRoleWaitNoLimit = 3;  // role letter "I": wait without a connect time-out

// Display modes of /W.
inline constexpr std::int16_t kDisplayNormal = 0;
inline constexpr std::int16_t kDisplayHidden = 1;
inline constexpr std::int16_t kDisplayShrunk = 17;

// Link-source flags of the link choice.
inline constexpr std::uint8_t kSourceBaudAndAddress = 1;  // read BAUD and ADDR
inline constexpr std::uint8_t kSourceDeviceName = 2;      // read DEVNM

struct TransferJob {
  std::int16_t type = JobWaitForHost;
  std::int16_t role = kJobRoleWait;
  std::int16_t optO = 1;  // 2 with the extra letter O
  std::int16_t optR = 1;  // 2 with the extra letter R
  std::int16_t disp = 0;  // 1 when the setting DISP is 1
  std::int16_t linkWord = 12;
  std::int16_t link = kLinkIrda;
  std::int16_t irdaReserved = 0;
  std::int16_t irdaBaud = 1152;  // hundreds of bit/s
  std::int16_t irdaConnectWait = 60;
  std::int16_t irdaReceiveWait = 30;
  std::int16_t irdaDisconnectWait = 3;
  std::int16_t irdaSendSize = 512;
  std::int16_t irdaReceiveSize = 1024;
  std::int16_t serialBaud = 192;
  std::int16_t serialDataBits = 8;
  std::int16_t serialParity = 0;
  std::int16_t serialStopBits = 1;
  std::int16_t serialConnectWait = 60;
  std::int16_t serialReceiveWait = 30;
  std::int16_t serialDisconnectWait = 3;
  std::int16_t serialReserved = 0;
  std::string lanAddress;  // the host's IPv4 address as dotted text, at most 15 bytes
  std::uint16_t lanPort = kDefaultLanPort;
  std::int16_t lanConnectWait = 60;
  std::int16_t lanReceiveWait = 30;
  std::int16_t lanDisconnectWait = 3;
  std::int16_t lanSendSize = 512;
  std::int16_t lanReceiveSize = 1024;
  // The first name list (names joined by "::"), the IdleNotice text of a
  // wait-for-host job, or the ListFile path; at most 512 bytes.
  std::string names;
  // The last name (target folder, second file); at most 512 bytes.
  std::string secondName;
};

// The link that all jobs of a run share, as the command line chose it.
struct LinkChoice {
  std::int16_t link = kLinkIrda;
  std::int16_t role = kJobRoleWait;
  std::int16_t rate = 1152;  // hundreds of bit/s
  std::uint8_t sources = kSourceBaudAndAddress | kSourceDeviceName;
  std::int16_t displayMode = kDisplayNormal;
  bool nineWireOff = false;  // "/8": the IrDA link does not ask for the nine-wire mode
  // The current transport object; the last job's stays the run's link.
  std::unique_ptr<LinkTransport> transport;
};

struct JobTable {
  std::array<TransferJob, kMaxJobs> jobs;
  std::int16_t count = 0;    // set by ParseCommandLine
  std::int16_t current = 0;  // set by the transfer thread
  LinkChoice link;
};

}  // namespace kirp
