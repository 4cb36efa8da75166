/*
 * Decides which handler runs for a phase and an event, and supplies the trace texts and the
 * mapping from frame to event. NamedPhases gives each event a bit mask of phases at compile time;
 * the PhaseEventMatrix constructor combines the masks with the caller's handlers and fills the
 * gaps with rejecters, so that Cell is a plain lookup. The tables and the arithmetic on command
 * events rely on the numbering of MatrixEvent: 28 transfer events, then ten commands of four
 * events each.
 */
#include "kirp/matrix.h"

#include "kirp/engine.h"
#include "kirp/frame.h"

namespace kirp {

namespace {

constexpr std::string_view kPhaseTexts[kPhaseCount] = {
    "Data Link Phase",
    "Wait Event Phase",
    "File Information Send Phase",
    "File Information Receive Phase",
    "File Data Send Phase",
    "File Data Receive Phase",
    "Command Answer Phase",
};

// Events 0 to 27; the empty ones have no trace text.
constexpr std::string_view kTransferEventTexts[kFirstCommandEvent] = {
    "HT Execute INIT Proc",
    "HT Execute OPEN Proc",
    "",
    "HT Execute Trans.Information Frame Send Proc",
    "HT Execute File Information Frame Send Proc",
    "HT Execute File Recive List Frame Send Proc",
    "HT Execute Trans.Information Answer Frame Send Proc",
    "HT Execute File Information Answer Frame Send Proc",
    "HT Execute File Data Answer Frame Send Proc",
    "HT Execute File Sending Proc",
    "HT Execute File Receive Proc",
    "HT Execute Idle Notice Frame Send Proc",
    "HT Execute Wait Command Proc",
    "",
    "",
    "",
    "",
    "",
    "PC Execute Transffer Answer Frame Receive",
    "PC Execute Trans.Information Frame Receive",
    "PC Execute File Information Frame Receive",
    "PC Execute File Data Frame Receive",
    "PC Execute File Receive List Frame Receive",
    "PC Execute Idle Notice Frame Receive",
    "PC Execute End Indication (Normal) Frame Receive",
    "PC Execute End Indication (Key STOP) Frame Receive",
    "PC Execute End Indication (Protocol Err) Frame Receive",
    "PC Execute End Indication (File Err) Frame Receive",
};

// Indexed by (event - kFirstCommandEvent) / 4, so the order has to follow the command groups of
// MatrixEvent. The tests compare the texts letter by letter, spelling included.
constexpr std::string_view kCommandWords[10] = {
    "File Append",      "File Delete",      "File Move",          "Make Dircetory", "File Information",
    "Disk Information", "System Information", "Display Data",     "Buzzer",         "ID Get",
};

// "AP Execute File Append Request Frame Send" and the like, built once.
struct CommandTexts {
  std::string texts[kEventCount - kFirstCommandEvent];
  CommandTexts() {
    constexpr const char* kWho[4] = {"AP Execute ", "AP Execute ", "PC Execute ", "PC Execute "};
    constexpr const char* kWhat[4] = {" Request Frame Send", " Answer Frame Send", " Request Frame Receive",
                                      " Answer Frame Receive"};
    for (int i = 0; i < kEventCount - kFirstCommandEvent; ++i) {
      // The quotient picks the command and the remainder the kind of event.
      // PcDiskInformationAnswerReceive is event 51, so i is 23: word 5, "Disk Information", with
      // entry 3 of kWho and kWhat.
      texts[i] = std::string(kWho[i % 4]) + std::string(kCommandWords[i / 4]) + kWhat[i % 4];
    }
  }
};

const CommandTexts& Commands() {
  // Built on the first call and kept until the program ends, which lets EventTraceText return
  // views into these strings.
  static const CommandTexts texts;
  return texts;
}

// Bit p stands for phase p: Phases({1, 2, 4}) is 2 + 4 + 16 = 0x16.
constexpr unsigned Phases(std::initializer_list<int> phases) {
  unsigned mask = 0;
  for (int p : phases) mask |= 1u << p;
  return mask;
}
constexpr unsigned kAllPhases = 0x7F;
constexpr unsigned kSessionPhases = Phases({1, 2, 3, 4, 5, 6});

// The phases in which the protocol names a handler for each event.
constexpr std::array<unsigned, kEventCount> NamedPhases() {
  // Starts from 0, so an event left out below has no named phase and is rejected everywhere.
  std::array<unsigned, kEventCount> m{};
  m[HtInit] = Phases({0});
  m[HtOpen] = Phases({0});
  m[HtClose] = kAllPhases;
  m[HtTransInformationSend] = Phases({1});
  m[HtFileInformationSend] = Phases({2});
  m[HtFileReceiveListSend] = Phases({1});
  m[HtTransInformationAnswerSend] = Phases({1});
  m[HtFileInformationAnswerSend] = Phases({3});
  m[HtFileDataAnswerSend] = Phases({5});
  m[HtFileSending] = Phases({4});
  m[HtFileReceive] = Phases({3});
  m[HtIdleNoticeSend] = Phases({1});
  m[HtWaitCommand] = Phases({0, 1, 4, 5});
  m[HtEndNormalSend] = Phases({1});
  for (int e = HtEndKeyStopSend; e <= HtEndOtherErrSend; ++e) m[e] = kSessionPhases;
  m[PcTransferAnswerReceive] = Phases({1, 2, 4});
  m[PcTransInformationReceive] = Phases({1});
  m[PcFileInformationReceive] = Phases({3});
  m[PcFileDataReceive] = Phases({5});
  m[PcFileReceiveListReceive] = Phases({1});
  m[PcIdleNoticeReceive] = Phases({1});
  m[PcEndNormalReceive] = Phases({1});
  for (int e = PcEndKeyStopReceive; e <= PcEndFileErrReceive; ++e) m[e] = kSessionPhases;
  for (int e = kFirstCommandEvent; e < kEventCount; e += 4) {
    m[e] = Phases({1});      // request send
    m[e + 1] = Phases({6});  // answer send
    m[e + 2] = Phases({1});  // request receive
    m[e + 3] = Phases({6});  // answer receive
  }
  // These two replace what the loop has set, so they have to follow it: append answers are also
  // named in a file data phase, 5 for sending and 4 for receiving.
  m[ApFileAppendAnswerSend] = Phases({5, 6});
  m[PcFileAppendAnswerReceive] = Phases({4, 6});
  return m;
}
constexpr std::array<unsigned, kEventCount> kNamedPhases = NamedPhases();

bool InRange(int phase, int event) { return phase >= 0 && phase < kPhaseCount && event >= 0 && event < kEventCount; }

int Reject(Engine& engine, bool peer) {
  // Taken from the engine, not passed in, so its phase and event must still be those of the cell
  // that was looked up.
  engine.last_phase = engine.phase;
  engine.last_event = engine.event;
  engine.SetEndStatus(EsParameter, kParamEventNotExpected, peer);
  return -1;
}

}  // namespace

bool IsLocalEvent(int event) {
  if (event >= HtInit && event <= HtEndOtherErrSend) return true;
  // In each command group the two send events come first: ApBuzzerAnswerSend is 61, and (61 - 28)
  // % 4 = 1 makes it local, while the next event, 62, gives 2 and is a received one.
  return event >= kFirstCommandEvent && event < kEventCount && (event - kFirstCommandEvent) % 4 < 2;
}

std::string_view EventTraceText(int event) {
  if (event < 0 || event >= kEventCount) return "No Entry Event Code";
  if (event < kFirstCommandEvent) return kTransferEventTexts[event];
  return Commands().texts[event - kFirstCommandEvent];
}

std::string_view PhaseTraceText(int phase) {
  if (phase < 0 || phase >= kPhaseCount) return "No Entry Phase Code";
  return kPhaseTexts[phase];
}

int FrameKindToEvent(std::span<const std::uint8_t> frame) {
  // Lead, kind and sub-code are read below without further tests, so the header has to be
  // complete.
  if (frame.size() < kFrameHeaderSize) return -1;
  const bool request = frame[0] == kLeadRequest;
  const std::uint8_t sub = frame[2];
  switch (frame[1]) {
    case kKindTransfer:
      if (!request) return PcTransferAnswerReceive;
      if (sub == kSubTransInfo) return PcTransInformationReceive;
      if (sub == kSubFileInfo) return PcFileInformationReceive;
      // Each remaining sub-code counts as file data; the tests expect the same event for 'd' and
      // 'q'.
      return PcFileDataReceive;
    case kKindAppend:
      return request ? PcFileAppendRequestReceive : PcFileAppendAnswerReceive;
    case kKindReceiveList:
      return request ? PcFileReceiveListReceive : -1;
    case kKindIdleNotice:
      return request ? PcIdleNoticeReceive : -1;
    case kKindEndIndication: {
      if (!request) return -1;
      // The class is data byte 1; a frame too short to carry it counts as an
      // error end here and is refused by its length afterwards.
      const int cls = frame.size() >= kFrameHeaderSize + 2 ? frame[kFrameHeaderSize + 1] : -1;
      // Host codes end the same way as EsNormal: the tests expect it for 0xDC, 0xF6 and 0xF7,
      // while 0xF8 is the key stop. A class that matches none of the conditions, such as 0xF9,
      // ends as a protocol error.
      if (cls == EsNormal || (cls >= EsHostCodeFirst && cls <= EsHostCodeLast)) return PcEndNormalReceive;
      if (cls == EsKeyStop) return PcEndKeyStopReceive;
      if (cls >= EsFile && cls <= EsWriteProtected) return PcEndFileErrReceive;
      return PcEndProtocolErrReceive;
    }
    case kKindDelete:
      return request ? PcFileDeleteRequestReceive : PcFileDeleteAnswerReceive;
    case kKindMove:
      return request ? PcFileMoveRequestReceive : PcFileMoveAnswerReceive;
    case kKindMakeDirectory:
      return request ? PcMakeDirectoryRequestReceive : PcMakeDirectoryAnswerReceive;
    // The two kinds share their events; the kind byte in the frame still tells them apart.
    case kKindFileInfoSet:
    case kKindFileInfoGet:
      return request ? PcFileInformationRequestReceive : PcFileInformationAnswerReceive;
    case kKindDiskInformation:
      return request ? PcDiskInformationRequestReceive : PcDiskInformationAnswerReceive;
    case kKindTimeGet:
    case kKindTimeSet:
      return request ? PcSystemInformationRequestReceive : PcSystemInformationAnswerReceive;
    case kKindDisplayData:
      return request ? PcDisplayDataRequestReceive : PcDisplayDataAnswerReceive;
    case kKindBuzzer:
      return request ? PcBuzzerRequestReceive : PcBuzzerAnswerReceive;
    case kKindIdGet:
      return request ? PcIdGetRequestReceive : PcIdGetAnswerReceive;
    default:
      return -1;
  }
}

int RejectLocalEvent(Engine& engine) { return Reject(engine, false); }
int RejectReceivedFrame(Engine& engine) { return Reject(engine, true); }

bool PhaseEventMatrix::IsNamedCell(int phase, int event) {
  // The range test has to come first, since it guards both the table index and the shift.
  return InRange(phase, event) && (kNamedPhases[static_cast<std::size_t>(event)] & (1u << phase)) != 0;
}

PhaseEventMatrix::PhaseEventMatrix(const EventHandlers& handlers) {
  for (int phase = 0; phase < kPhaseCount; ++phase) {
    for (int event = 0; event < kEventCount; ++event) {
      // One handler serves all named phases of its event, so a handler that acts differently by
      // phase has to look at the engine's phase.
      MatrixHandler handler = handlers[static_cast<std::size_t>(event)];
      if (handler == nullptr || !IsNamedCell(phase, event)) {
        // A file information or file data frame in phase 1 is rejected without the peer flag, so
        // unlike other unexpected frames it does not suppress the EndIndication.
        const bool local = IsLocalEvent(event) ||
                           (phase == WaitEventPhase && (event == PcFileInformationReceive || event == PcFileDataReceive));
        handler = local ? &RejectLocalEvent : &RejectReceivedFrame;
      }
      cells_[static_cast<std::size_t>(phase)][static_cast<std::size_t>(event)] = handler;
    }
  }
}

MatrixHandler PhaseEventMatrix::Cell(int phase, int event) const {
  // Together with the filled table this gives a callable handler for every pair of numbers, so
  // RunMatrix needs no null test.
  if (!InRange(phase, event)) return &RejectLocalEvent;
  return cells_[static_cast<std::size_t>(phase)][static_cast<std::size_t>(event)];
}

}  // namespace kirp
