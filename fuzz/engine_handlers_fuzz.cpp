// The engine's receiving handlers, behind the operations that lead to them:
// whatever frames a peer sends, each operation ends with a result and a
// status, touches no memory outside its buffers and leaves no file open.
// The first byte picks the road: 0 serving (requests, transfers, appends
// and every command the peer can ask), 1 initiating (each request of this
// side and the answers it reads, from the request that the second byte
// picks on), 2 asking for files and receiving them (both after the peer's
// IdleNotice). The rest is the peer's stream; when it runs out the link is
// lost.
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_entry.h"
#include "kirp/byte_order.h"
#include "kirp/command_code.h"
#include "kirp/engine_operations.h"
#include "kirp/scratch_terminal.h"
#include "kirp/test_files.h"
#include "kirp/test_timer_flags.h"
#include "kirp/transfer_engine.h"
#include "scripted_transport.h"

namespace {

using namespace kirp;

constexpr const char* kSendFile = "\\FlashDisk\\SEND.BIN";
constexpr const char* kReceiveFile = "\\Temp\\RECV.BIN";

// One scratch terminal for the run (removed at exit); each input starts with
// a fresh \Temp and the file this side sends.
ScratchTerminal& Terminal() {
  static ScratchTerminal terminal;
  static const bool ready = WriteTestFile(kSendFile, std::string(7000, 'x'), 0x80);
  (void)ready;
  return terminal;
}

void FreshTemp(ScratchTerminal& terminal) {
  std::error_code ignored;
  const auto temp = terminal.Files() / "Temp";
  std::filesystem::remove_all(temp, ignored);
  std::filesystem::create_directories(temp, ignored);
}

std::vector<std::uint8_t> InfoRecord(const std::string& name, std::uint32_t size) {
  FileInfoRecord r{size, {6, 8, 2005, 30, 7, 14}, 0x20, name};
  std::vector<std::uint8_t> out(kFileInfoHeadSize + name.size() + 1);
  PackFileInfo(r, out);
  out.pop_back();
  return out;
}

// The files of a transfer the peer has announced: each FileInformation is
// answered and a file's data received, until the peer ends it.
int ReceiveTransfer(Engine& e, std::span<std::uint8_t> buffer) {
  for (int entry = 0; entry < 8; ++entry) {
    const int code = WaitFrame(e, buffer);
    if (code != kCommandFileInformation) return code;
    const bool folder = (e.received_info.attributes & kAttributeFolder) != 0;
    if (SendAnswer(e, folder ? 2 : 1) != 0) return -1;
    if (!folder && (ReceiveFileData(e, kReceiveFile, 0) != 0 || SendAnswer(e, 3) != 0)) return -1;
  }
  return 0;
}

void Serve(Engine& e) {
  std::array<std::uint8_t, kFrameBufferSize> buffer{};
  for (int request = 0; request < 16; ++request) {
    const int code = WaitCommand(e, request % 2, "fuzz", buffer);
    int result = 0;
    switch (code) {
      case kCommandTransInformation:
        result = SendAnswer(e, 0) == 0 ? ReceiveTransfer(e, buffer) : -1;
        break;
      case kCommandFileAppendRequest: {
        std::string target = kReceiveFile;
        result = ReceiveAppend(e, target);
        break;
      }
      case kCommandFileDeleteRequest: result = AnswerDelete(e); break;
      case kCommandFileMoveRequest: result = AnswerMove(e); break;
      case kCommandMakeDirectoryRequest: result = AnswerMakeDirectory(e); break;
      case kCommandSystemTimeSetRequest: result = AnswerSystemTime(e, 10, {}); break;
      case kCommandSystemTimeGetRequest: result = AnswerSystemTime(e, 11, {1, 1, 2024, 0, 0, 12}); break;
      case kCommandFileInfoGetRequest: result = AnswerFileInfo(e, 10, 0, InfoRecord("SEND.BIN", 7000)); break;
      case kCommandFileInfoSetRequest: result = AnswerFileInfo(e, 11, 0, {}); break;
      case kCommandDiskInformationRequest: result = AnswerDiskInfo(e, {1000000, 500000, 0}); break;
      case kCommandDisplayDataRequest: result = AnswerDisplay(e); break;
      case kCommandBuzzerRequest: result = AnswerBuzzer(e); break;
      case kCommandIdGetRequest: {
        auto record = PackId(TerminalIdAnswerRecord());
        result = AnswerIdGet(e, "x", kIdRecordSize, record);
        break;
      }
      case kCommandFileReceiveList:
      case kCommandIdleNotice:
      case kCommandFileInformation:
        break;
      default:
        return;  // the end, a failure or the link lost
    }
    if (result != 0) return;
  }
}

// Each request of the initiating side, reading the peer's answers.
int Request(Engine& e, int which) {
  std::array<std::uint8_t, kFrameBufferSize> answer{};
  switch (which) {
    case 0: {
      const auto info = PackTransInfo({1, 7000, 0});
      if (SendTransferInfo(e, 0, info) != 0) return -1;
      if (SendTransferInfo(e, 1, InfoRecord("\\Temp\\SEND.BIN", 7000)) != 0) return -1;
      return SendFileData(e, kSendFile);
    }
    case 1: return RequestDelete(e, 0, 2, "\\Temp\\A.TXT::\\Temp\\B.TXT");
    case 2: return RequestMove(e, "\\Temp\\A.TXT", "\\Temp\\B.TXT");
    case 3: return RequestMakeDirectory(e, InfoRecord("\\Temp\\NEW", 0));
    case 4: return RequestFileInfo(e, 0, "\\Temp\\*.*", answer);
    case 5: return RequestFileInfoSet(e, InfoRecord("\\Temp\\A.TXT", 0));
    case 6: return RequestDiskInfo(e, "\\", answer);
    case 7: {
      TimeRecord time{};
      return RequestSystemTime(e, 1, time);
    }
    case 8: return RequestDisplay(e, "fuzz");
    case 9: return RequestBuzzer(e);
    case 10: {
      auto record = PackId(TerminalIdRequestRecord());
      std::uint16_t length = kIdRecordSize;
      return RequestIdGet(e, "x", length, record);
    }
    default: return SendAppend(e, kSendFile, "\\Temp\\LOG.TXT");
  }
}

// The initiating side starts once the waiting peer has sent its IdleNotice.
bool PeerIdle(Engine& e) {
  std::array<std::uint8_t, kFrameBufferSize> buffer{};
  return WaitFrame(e, buffer) == kCommandIdleNotice;
}

void Initiate(Engine& e, int first) {
  if (!PeerIdle(e)) return;
  for (int i = 0; i < 12; ++i) {
    if (Request(e, (first + i) % 12) != 0) return;
  }
}

void AskForFiles(Engine& e) {
  std::array<std::uint8_t, kFrameBufferSize> buffer{};
  if (!PeerIdle(e)) return;
  if (RequestFileList(e, 2, "\\Host\\*.*::\\Other\\A.TXT") != 0) return;
  if (WaitFrame(e, buffer) != kCommandTransInformation || SendAnswer(e, 0) != 0) return;
  ReceiveTransfer(e, buffer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  ScratchTerminal& terminal = Terminal();
  FreshTemp(terminal);
  const int road = data[0] % 3;
  fuzz::ScriptedTransport transport({data + 2, size - 2});
  StatusLog log;
  TestTimerFlags flags;
  TransferEngine engine(log, flags);
  engine.SetLink(&transport);
  LinkRecord link;
  link.role = static_cast<std::int16_t>(road == 0 ? kRoleWait : kRoleInitiate);
  link.disconnect_wait = 0;
  SerialRecord serial;
  serial.disconnect_wait = 0;
  if (LinkOpen(engine, kLinkSerial, &link, nullptr, &serial, nullptr) != 0 || LinkConnect(engine) != 0) return 0;
  switch (road) {
    case 0: Serve(engine); break;
    case 1: Initiate(engine, data[1] % 12); break;
    default: AskForFiles(engine); break;
  }
  LinkClose(engine);
  if (engine.receive_file != nullptr || engine.send_file != nullptr) __builtin_trap();  // a file left open
  return 0;
}
