// Two engines over one link: the initiating side and the waiting (serving)
// side, each on its own thread, exchanging identities and a whole transfer
// each way, a folder among the entries, and the end of the session.
#include <thread>

#include "engine_fixture.h"

namespace kirp::test {
namespace {

// One terminal's side of the link.
struct Side {
  // The transport is one end of the shared link, 0 or 1. The engine is built from the log and the
  // flags and gets the transport through SetLink before the link is opened.
  Side(std::shared_ptr<MemoryLink> link, int end, int role) : transport(std::move(link), end), engine(log, flags) {
    engine.SetLink(&transport);
    record.role = static_cast<std::int16_t>(role);
    record.disconnect_wait = 10;
  }
  int Open() {
    SerialRecord serial;
    // A link that does not open gives -1 without trying to connect. Otherwise the result is that
    // of LinkConnect.
    if (LinkOpen(engine, kLinkSerial, &record, nullptr, &serial, nullptr) != 0) return -1;
    return LinkConnect(engine);
  }

  MemoryTransport transport;
  TestTimerFlags flags;
  StatusLog log;
  // Members are built in the order they are declared, so the engine must stay below the flags and
  // the log it is built from.
  TransferEngine engine;
  LinkRecord record;
  // Holds requests and their records. File data does not pass through it, as ReceiveFileData is
  // not given this buffer.
  std::array<std::uint8_t, 2048> buffer{};
};

std::span<const std::uint8_t> RequestData(const Side& s) {
  // The length stands in bytes 3 and 4 of the header. The span points into the side's buffer, so
  // what is needed from it must be copied out before the next WaitFrame overwrites it.
  return std::span(s.buffer.data() + kFrameHeaderSize, GetU16(s.buffer.data() + 3));
}

// The serving side: answers the identity, then serves until the peer ends.
// Returns the status it ended with, or a line that says what went wrong.
std::string Serve(Side& s) {
  if (s.Open() != 0) return "open";
  auto id = PackId(TerminalIdRequestRecord());
  std::uint16_t length = kIdRecordSize;
  // The array goes in with this side's request and comes back with the peer's identity, which the
  // next line compares.
  if (RequestIdGet(s.engine, "x", length, id) != 0) return "identity";
  if (UnpackId(id)->information != TerminalIdAnswerRecord().information) return "peer's identity";
  // The first request comes from WaitCommand and later ones from WaitFrame at the end of the loop.
  // Both give the same codes.
  int code = WaitCommand(s.engine, 0, {}, s.buffer);
  for (;;) {
    switch (code) {
      case 2: {  // files come
        const TransInfoRecord t = *UnpackTransInfo(RequestData(s));
        if (SendAnswer(s.engine, 0) != 0) return "answer t";
        // Exactly as many entries are read as were announced, with folders counted. Anything but a
        // file information in between ends the serving with a message.
        for (int i = 0; i < t.file_count; ++i) {
          if (WaitFrame(s.engine, s.buffer) != 3) return "file information";
          const FileInfoRecord r = *UnpackFileInfo(RequestData(s));
          if (r.attributes & kAttributeFolder) {
            // The folder is made before its answer goes out, so it is there when a file for it is
            // announced.
            ce::CreateDirectory(*ToPlatformPath(r.name));
            if (SendAnswer(s.engine, 2) != 0) return "answer folder";
            continue;
          }
          // The operators keep the order and stop at the first failure: answer the information so
          // that the data may come, receive it, then answer the data.
          if (SendAnswer(s.engine, 1) != 0 || ReceiveFileData(s.engine, r.name, 0) != 0 ||
              SendAnswer(s.engine, 3) != 0) {
            return "receive " + r.name;
          }
        }
        break;
      }
      case 4: {  // the peer asks for a file
        const std::string name(TextField(RequestData(s)));
        FileInfoRecord r;
        if (FindFileDate(0, name, &r) != 0) return "no " + name;
        // The full path is put in, because a FileInformation whose name has no folder is refused
        // by the receiving engine.
        r.name = name;
        std::array<std::uint8_t, 300> record{};
        const std::size_t size = PackFileInfo(r, record);
        if (SendTransferInfo(s.engine, 0, TransInfo(1, r.size, 0)) != 0 ||
            SendTransferInfo(s.engine, 1, std::span(record.data(), size - 1)) != 0 ||
            SendFileData(s.engine, name) != 0) {
          return "send " + name;
        }
        break;
      }
      case 1: {
        bool peer = false;
        // The status and who ended the session are taken before the link is closed. A normal end
        // by the peer gives "end 0".
        const std::uint16_t status = s.engine.TakeEndStatus(&peer);
        LinkClose(s.engine);
        return peer ? "end " + std::to_string(status) : "own end";
      }
      default:
        return "request " + std::to_string(code) + " status " + std::to_string(s.engine.end_status.Value());
    }
    code = WaitFrame(s.engine, s.buffer);
  }
}

TEST(TwoEnginesTest, AWholeFileEachWay) {
  ScratchTerminal terminal;
  // Srv has to exist for the served file. The folder IN below it is made by Serve when its entry
  // arrives.
  ce::CreateDirectory(u"\\Temp\\Srv");
  const Bytes outgoing = Pattern(783873, 1);  // 257 frames: the sequence wraps
  const Bytes served = Pattern(100000, 2);
  WriteFile("\\FlashDisk\\OUT.BIN", outgoing);
  WriteFile("\\Temp\\Srv\\SRV.BIN", served);

  auto link = MemoryLink::Make();
  Side initiator(link, 0, kRoleInitiate);
  Side server(link, 1, kRoleWait);
  // Both sides need their own thread, since each waits for the other's frames. The future is
  // declared after the server, so it is destroyed first and waits for the thread while the server
  // still exists.
  auto serving = std::async(std::launch::async, [&] { return Serve(server); });

  Side& me = initiator;
  ASSERT_EQ(me.Open(), 0);
  EXPECT_EQ(me.engine.phase, DataLinkPhase);
  // The server's identity request arrives as 19 and has to be answered before the server reports
  // itself ready with 8. A transfer started earlier would meet a peer that is not serving yet.
  ASSERT_EQ(WaitFrame(me.engine, me.buffer), 19);
  auto id = PackId(TerminalIdAnswerRecord());
  ASSERT_EQ(AnswerIdGet(me.engine, "x", kIdRecordSize, id), 0);
  ASSERT_EQ(WaitFrame(me.engine, me.buffer), 8) << "the peer is ready";

  // A folder, then a file into it.
  ASSERT_EQ(SendTransferInfo(me.engine, 0, TransInfo(2, static_cast<std::uint32_t>(outgoing.size()), 0)), 0);
  ASSERT_EQ(SendTransferInfo(me.engine, 2, InfoRecord("\\Temp\\Srv\\IN", 0, kAttributeFolder)), 0);
  ASSERT_EQ(SendTransferInfo(me.engine, 1,
                             InfoRecord("\\Temp\\Srv\\IN\\OUT.BIN", static_cast<std::uint32_t>(outgoing.size()))),
            0);
  ASSERT_EQ(SendFileData(me.engine, "\\FlashDisk\\OUT.BIN"), 0) << std::hex << me.engine.end_status.Value();

  // And a file back.
  ASSERT_EQ(RequestFileList(me.engine, 1, "\\Temp\\Srv\\SRV.BIN"), 0);
  ASSERT_EQ(WaitFrame(me.engine, me.buffer), 2);
  ASSERT_EQ(SendAnswer(me.engine, 0), 0);
  ASSERT_EQ(WaitFrame(me.engine, me.buffer), 3);
  ASSERT_EQ(SendAnswer(me.engine, 1), 0);
  ASSERT_EQ(ReceiveFileData(me.engine, "\\FlashDisk\\BACK.BIN", 0), 0) << std::hex << me.engine.end_status.Value();
  ASSERT_EQ(SendAnswer(me.engine, 3), 0);

  ASSERT_EQ(SendEndIndication(me.engine, EsNormal, 0), 0);
  // The server's result is collected before this side closes its link, so the server has read the
  // EndIndication by then.
  EXPECT_EQ(serving.get(), "end 0");
  EXPECT_EQ(LinkClose(me.engine), 0);

  EXPECT_EQ(ReadFile("\\Temp\\Srv\\IN\\OUT.BIN"), outgoing);
  EXPECT_EQ(ReadFile("\\FlashDisk\\BACK.BIN"), served);
  FileInfoRecord sent, back;
  ASSERT_EQ(FindFileDate(0, "\\Temp\\Srv\\SRV.BIN", &sent), 0);
  ASSERT_EQ(FindFileDate(0, "\\FlashDisk\\BACK.BIN", &back), 0);
  // Serve took the time from the file it sent and put it in the file information, and the
  // receiving engine set it on BACK.BIN.
  EXPECT_EQ(PackTime(back.time), PackTime(sent.time)) << "the date and time came along";
  EXPECT_EQ(initiator.engine.last_sent_name, "\\FlashDisk\\OUT.BIN");
  EXPECT_EQ(initiator.engine.last_received_name, "\\FlashDisk\\BACK.BIN");
  EXPECT_EQ(server.engine.last_received_name, "\\Temp\\Srv\\IN\\OUT.BIN");
}

}  // namespace
}  // namespace kirp::test
