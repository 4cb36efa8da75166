// Sending files: the frames that go out for files of every size, the
// sequence of each file, an answer that comes early, a folder among the
// entries, and the failures on the way.
#include "engine_fixture.h"

namespace kirp::test {
namespace {

// Unlike the receiving tests, each test calls Connect itself. The peer mostly runs on a second
// thread, because the engine's send calls wait for answers that somebody has to give meanwhile.
// The static helpers are written for that thread.
class SendFileTest : public EngineFixture {
 protected:
  // What the peer saw of one file's data.
  struct Received {
    // The file bytes of all frames joined, without the sequence and marker bytes.
    Bytes content;
    std::vector<std::uint8_t> sequences;
    std::vector<std::uint8_t> markers;
    // Lengths as the headers give them, so they count the sequence and marker bytes too: a full
    // frame shows 3064.
    std::vector<std::uint16_t> lengths;
    std::uint8_t kind = 0;
  };
  // Reads FileData frames up to the one marked last.
  static Received TakeFileData(Peer& peer) {
    Received r;
    // Ends at the first marker other than kMarkerMore. The frame count is left to the caller, so a
    // surplus or missing frame shows up in the sizes of the vectors.
    for (;;) {
      auto f = peer.Next();
      if (!f) {
        // ADD_FAILURE records the failure but does not leave the function. The return ends the
        // loop when no frame comes, and the caller gets what was read so far.
        ADD_FAILURE() << "file data missing";
        return r;
      }
      EXPECT_EQ(f->header.sub_code, kSubFileData);
      r.kind = f->header.kind;
      r.lengths.push_back(f->header.length);
      r.sequences.push_back(f->data.front());
      r.markers.push_back(f->data.back());
      // The first byte is the sequence and the last the marker. An empty file sends just these
      // two, and nothing is inserted.
      r.content.insert(r.content.end(), f->data.begin() + 1, f->data.end() - 1);
      if (f->data.back() != kMarkerMore) return r;
    }
  }
  // Answers a TransInformation and a FileInformation.
  static void AnswerHeaders(Peer& peer) {
    auto t = peer.Next();
    // ASSERT_TRUE returns from this helper alone, not from the test, and needs a function that
    // returns void.
    ASSERT_TRUE(t);
    EXPECT_EQ(t->header.kind, kKindTransfer);
    EXPECT_EQ(t->header.sub_code, kSubTransInfo);
    peer.Answer(kKindTransfer, kSubTransInfo);
    auto i = peer.Next();
    ASSERT_TRUE(i);
    EXPECT_EQ(i->header.sub_code, kSubFileInfo);
    peer.Answer(kKindTransfer, kSubFileInfo);
  }
};

TEST_F(SendFileTest, FileSizesAndTheirFrames) {
  Connect();
  struct Case {
    std::size_t size;
    std::size_t frames;
  };
  // 3062 file bytes fill a frame, so 3063 needs a second one. 783873 = 256 * 3062 + 1 needs 257
  // and takes the sequence past 255. An empty file still sends one frame, which carries the last
  // marker.
  for (const Case c : {Case{0, 1}, Case{3062, 1}, Case{3063, 2}, Case{6124, 2}, Case{783873, 257}}) {
    SCOPED_TRACE(c.size);
    const std::string path = "\\FlashDisk\\S" + std::to_string(c.size) + ".BIN";
    const Bytes content = Pattern(c.size, static_cast<unsigned>(c.size));
    WriteFile(path, content);
    auto peer = std::async(std::launch::async, [&] {
      AnswerHeaders(peer_);
      Received r = TakeFileData(peer_);
      peer_.Answer(kKindTransfer, kSubFileData);
      return r;
    });
    // The order is fixed: the transfer's information with code 0, the file's information with code
    // 1, then the data. Each call returns after the peer's answer, so AnswerHeaders must reply in
    // the same order.
    ASSERT_EQ(SendTransferInfo(engine_, 0, TransInfo(1, static_cast<std::uint32_t>(c.size), 0)), 0);
    ASSERT_EQ(SendTransferInfo(engine_, 1, InfoRecord("\\HOST\\S.BIN", static_cast<std::uint32_t>(c.size))), 0);
    ASSERT_EQ(SendFileData(engine_, path), 0) << std::hex << Status();
    // Joins the peer's thread, so r is complete before the checks read it.
    const Received r = peer.get();

    EXPECT_EQ(r.content, content);
    EXPECT_EQ(r.kind, kKindTransfer);
    ASSERT_EQ(r.sequences.size(), c.frames);
    for (std::size_t i = 0; i < c.frames; ++i) {
      // The cast wraps as the frame's byte does: frame 256 is expected to carry 0.
      EXPECT_EQ(r.sequences[i], static_cast<std::uint8_t>(i)) << "frame " << i;
      EXPECT_EQ(r.markers[i], i + 1 == c.frames ? kMarkerLast : kMarkerMore);
      if (i + 1 < c.frames) {
        EXPECT_EQ(r.lengths[i], 3064);
      }
    }
    // What is left for the last frame plus its two extra bytes: 3063 gives 3063 - 3062 + 2 = 3,
    // and an empty file gives 2.
    EXPECT_EQ(r.lengths.back(), c.size - (c.frames - 1) * 3062 + 2);
    EXPECT_EQ(engine_.phase, WaitEventPhase);
    EXPECT_EQ(dialog_.Field(kFieldPercent), "100");
    EXPECT_EQ(dialog_.Field(kFieldFunction), "( Sending : VANTO -----> HOST )");
    EXPECT_EQ(engine_.last_sent_name, path);
  }
  EXPECT_EQ(ce::OpenHandleCount(), 0u) << "every file sent is closed";
}

TEST_F(SendFileTest, EarlyAnswerThenASecondFileStartingAtSequenceZero) {
  Connect();
  const Bytes first = Pattern(10000, 1);
  const Bytes second = Pattern(10000, 2);
  WriteFile("\\FlashDisk\\A.BIN", first);
  WriteFile("\\FlashDisk\\B.BIN", second);
  auto peer = std::async(std::launch::async, [&] {
    // Each request is read before it is answered, which keeps the two threads in step.
    peer_.Next();
    peer_.Answer(kKindTransfer, kSubTransInfo);
    peer_.Next();
    // The answer to the first file's information and, in the same write, the
    // answer that takes the file before its data is out.
    Bytes answers(2 * (kPlainAnswerSize + kFrameOverhead));
    // Each answer takes 9 bytes, its plain data plus the frame overhead, so the two fill the
    // buffer end to end without a gap.
    BuildFrame(std::span(answers).first(9), kLeadAnswer, kKindTransfer, kSubFileInfo, Bytes(kPlainAnswerSize, 0));
    BuildFrame(std::span(answers).last(9), kLeadAnswer, kKindTransfer, kSubFileData, Bytes(kPlainAnswerSize, 0));
    // One write puts both answers in the link together. The second is therefore already there when
    // the engine starts on the file's data.
    peer_.Raw(answers);
    // The engine stops after the frame it was sending when the answer came.
    int early_frames = 0;
    auto f = peer_.Next();
    // The loop stops at the first frame that is not file data and keeps it in f, since that is the
    // second file's information and still has to be checked and answered.
    for (; f && f->header.sub_code == kSubFileData; f = peer_.Next()) ++early_frames;
    // 10000 bytes would take four frames (3 * 3062 = 9186, then 814), so one frame shows that the
    // engine broke off.
    EXPECT_EQ(early_frames, 1);
    EXPECT_TRUE(f && f->header.sub_code == kSubFileInfo);
    peer_.Answer(kKindTransfer, kSubFileInfo);
    Received r = TakeFileData(peer_);
    peer_.Answer(kKindTransfer, kSubFileData);
    auto end = peer_.Next();
    return std::make_pair(r, end ? end->header.kind : 0);
  });
  ASSERT_EQ(SendTransferInfo(engine_, 0, TransInfo(2, 20000, 0)), 0);
  ASSERT_EQ(SendTransferInfo(engine_, 1, InfoRecord("\\HOST\\A.BIN", 10000)), 0);
  ASSERT_EQ(SendFileData(engine_, "\\FlashDisk\\A.BIN"), 0);
  // An early answer completes the entry just as an answer after the last frame does: one of two is
  // done.
  EXPECT_EQ(engine_.phase, FileInformationSendPhase) << "the next entry is due";
  ASSERT_EQ(SendTransferInfo(engine_, 1, InfoRecord("\\HOST\\B.BIN", 10000)), 0) << std::hex << Status();
  ASSERT_EQ(SendFileData(engine_, "\\FlashDisk\\B.BIN"), 0);
  EXPECT_EQ(engine_.phase, WaitEventPhase) << "both entries done";
  ASSERT_EQ(SendEndIndication(engine_, EsNormal, 0), 0);
  auto [r, end_kind] = peer.get();
  EXPECT_EQ(r.content, second);
  // The broken-off first file used sequence 0. The second must start at 0 again and not carry on
  // from 1.
  EXPECT_EQ(r.sequences, (std::vector<std::uint8_t>{0, 1, 2, 3}));
  EXPECT_EQ(end_kind, kKindEndIndication);
}

TEST_F(SendFileTest, FolderEntryFollowedByAFile) {
  Connect();
  const Bytes content = Pattern(100);
  WriteFile("\\FlashDisk\\F.BIN", content);
  auto peer = std::async(std::launch::async, [&] {
    auto t = peer_.Next();
    peer_.Answer(kKindTransfer, kSubTransInfo);
    auto folder = peer_.Next();
    // Byte 11 of the record holds the attributes, which is how the peer tells a folder from a
    // file.
    EXPECT_EQ(folder->data[11], kAttributeFolder);
    peer_.Answer(kKindTransfer, kSubFileInfo);
    auto file = peer_.Next();
    EXPECT_EQ(TextField(std::span(file->data).subspan(kFileInfoHeadSize)), "\\HOST\\DIR\\F.BIN");
    peer_.Answer(kKindTransfer, kSubFileInfo);
    Received r = TakeFileData(peer_);
    peer_.Answer(kKindTransfer, kSubFileData);
    return r.content;
  });
  // The folder counts as one of the two entries but adds nothing to the 100 bytes.
  ASSERT_EQ(SendTransferInfo(engine_, 0, TransInfo(2, 100, 0)), 0);
  // Code 2 announces a folder. No data follows, so the answer alone finishes the entry and the
  // next information is due at once.
  ASSERT_EQ(SendTransferInfo(engine_, 2, InfoRecord("\\HOST\\DIR", 0, kAttributeFolder)), 0);
  EXPECT_EQ(engine_.phase, FileInformationSendPhase);
  ASSERT_EQ(SendTransferInfo(engine_, 1, InfoRecord("\\HOST\\DIR\\F.BIN", 100)), 0) << std::hex << Status();
  ASSERT_EQ(SendFileData(engine_, "\\FlashDisk\\F.BIN"), 0);
  EXPECT_EQ(peer.get(), content);
  EXPECT_EQ(engine_.phase, WaitEventPhase);
}

TEST_F(SendFileTest, ErrorEndIndicationWhileTheDataGoesOut) {
  Connect();
  WriteFile("\\FlashDisk\\E.BIN", Pattern(30000));
  auto peer = std::async(std::launch::async, [&] {
    AnswerHeaders(peer_);
    peer_.Send(kLeadRequest, kKindEndIndication, kSubNone, Bytes{0x06, 0x02});  // the peer's file error 0x0206
  });
  ASSERT_EQ(SendTransferInfo(engine_, 0, TransInfo(1, 30000, 0)), 0);
  ASSERT_EQ(SendTransferInfo(engine_, 1, InfoRecord("\\HOST\\E.BIN", 30000)), 0);
  // Waiting for the peer's thread here makes sure the EndIndication is in the link before the data
  // starts. Without it the number of frames sent would depend on timing.
  peer.get();
  EXPECT_EQ(SendFileData(engine_, "\\FlashDisk\\E.BIN"), -1);
  EXPECT_EQ(Status(), 0x0206);
  EXPECT_TRUE(engine_.end_status.peer) << "no EndIndication goes back";
  ASSERT_TRUE(peer_.Next());  // the one frame sent before the peer was heard
  EXPECT_EQ(ce::OpenHandleCount(), 0u);
  // An open handle could block the deletion, so this confirms the handle count from the file
  // system's side.
  EXPECT_EQ(DeletePath("\\FlashDisk\\E.BIN"), 0) << "the file is closed";
}

TEST_F(SendFileTest, SourceThatCannotBeReadIsAFileError) {
  Connect();
  // Both headers are accepted before the engine opens the source, so the missing file comes to
  // light in SendFileData and not earlier.
  auto peer = std::async(std::launch::async, [&] { AnswerHeaders(peer_); });
  ASSERT_EQ(SendTransferInfo(engine_, 0, TransInfo(1, 5, 0)), 0);
  ASSERT_EQ(SendTransferInfo(engine_, 1, InfoRecord("\\HOST\\N.BIN", 5)), 0);
  peer.get();
  EXPECT_EQ(SendFileData(engine_, "\\FlashDisk\\NONE.BIN"), -1);
  EXPECT_EQ(Status(), 0x0202);
  EXPECT_EQ(engine_.last_file_operation, LastFileOperation::kReadSent);
  // The short time limit makes Next give up and return nothing, which is the expected result here.
  EXPECT_FALSE(peer_.Next(std::chrono::milliseconds(50))) << "no data frame went out";
}

TEST_F(SendFileTest, AppendToThePeersFile) {
  Connect();
  const Bytes content = Pattern(7000);
  WriteFile("\\FlashDisk\\LOG.TXT", content, ce::FILE_ATTRIBUTE_ARCHIVE | ce::FILE_ATTRIBUTE_READONLY);
  auto peer = std::async(std::launch::async, [&] {
    // An append starts with the file's information under its own kind. No TransInformation goes
    // before it.
    auto request = peer_.Next();
    EXPECT_EQ(request->header.kind, kKindAppend);
    EXPECT_EQ(request->header.sub_code, kSubFileInfo);
    const FileInfoRecord r = *UnpackFileInfo(request->data);
    EXPECT_EQ(r.size, 7000u);
    // Archive (0x20) and read-only (0x01), as set on the source above. Reading a read-only source
    // must work.
    EXPECT_EQ(r.attributes, 0x21);
    EXPECT_EQ(r.name, "\\HOST\\LOG.TXT");
    EXPECT_EQ(r.time.second % 2, 0);
    EXPECT_EQ(request->data.back(), 0) << "the name's NUL goes with it";
    peer_.Answer(kKindAppend, kSubFileInfo);
    Received data = TakeFileData(peer_);
    peer_.Answer(kKindAppend, kSubFileData);
    return data;
  });
  // One call sends the information, waits for its answer, sends the data and waits again, so the
  // peer answers twice, both times with the append kind.
  ASSERT_EQ(SendAppend(engine_, "\\FlashDisk\\LOG.TXT", "\\HOST\\LOG.TXT"), 0) << std::hex << Status();
  const Received data = peer.get();
  EXPECT_EQ(data.kind, kKindAppend);
  EXPECT_EQ(data.content, content);
  // 7000 = 3062 + 3062 + 876, which makes three frames.
  EXPECT_EQ(data.sequences, (std::vector<std::uint8_t>{0, 1, 2}));
  EXPECT_EQ(engine_.phase, WaitEventPhase);
  EXPECT_EQ(dialog_.Field(kFieldFunction), "( Append : VANTO -----> HOST )");

  // What cannot be appended is refused before anything is sent.
  EXPECT_EQ(SendAppend(engine_, "\\FlashDisk\\NONE.TXT", "\\HOST\\LOG.TXT"), -1);
  EXPECT_EQ(Status(), kStatusParameterNotValid);
  // After the missing file come a folder as source, a source name without a folder and a target
  // name without one. The phase stays as it was, so the session can still be used.
  EXPECT_EQ(SendAppend(engine_, "\\FlashDisk", "\\HOST\\LOG.TXT"), -1);
  EXPECT_EQ(SendAppend(engine_, "LOG.TXT", "\\HOST\\LOG.TXT"), -1);
  EXPECT_EQ(SendAppend(engine_, "\\FlashDisk\\LOG.TXT", "LOG.TXT"), -1);
  EXPECT_EQ(engine_.phase, WaitEventPhase);
  EXPECT_FALSE(peer_.Next(std::chrono::milliseconds(50)));
}

}  // namespace
}  // namespace kirp::test
