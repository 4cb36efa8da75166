// Received frames at the edges of what the protocol allows.
#include "engine_fixture.h"

namespace kirp::test {
namespace {

class FrameEdgesTest : public EngineFixture {
 protected:
  FrameEdgesTest() { Connect(); }
};

TEST_F(FrameEdgesTest, AnyMarkerButMoreEndsTheFile) {
  StartTransfer(1, 4, 0);
  Announce(InfoRecord("\\Temp\\M.TXT", 4));
  peer_.Send(kLeadRequest, kKindTransfer, kSubFileData, DataRecord(0, Bytes{'a', 'b'}, kMarkerMore));
  peer_.Send(kLeadRequest, kKindTransfer, kSubFileData, DataRecord(1, Bytes{'c', 'd'}, 0x5A));
  ASSERT_EQ(ReceiveFileData(engine_, "\\Temp\\M.TXT", 0), 0);
  EXPECT_EQ(ReadText("\\Temp\\M.TXT"), "abcd");
  EXPECT_EQ(engine_.entries_done, 1u);
}

TEST_F(FrameEdgesTest, TransInformationWithAnOverwriteFlagOfTwo) {
  peer_.Send(kLeadRequest, kKindTransfer, kSubTransInfo, TransInfo(1, 1, 2));
  EXPECT_EQ(WaitCommand(engine_, 0, {}, buffer_), -1);
  EXPECT_EQ(Status(), 0x0107);
}

TEST_F(FrameEdgesTest, TransferAnswersThatDoNotFit) {
  // A 't' answer that answers nothing this side sent.
  WriteFile("\\FlashDisk\\A.BIN", "abc");
  auto peer = std::async(std::launch::async, [&] {
    peer_.Next();
    peer_.Answer(kKindTransfer, kSubTransInfo);
    peer_.Next();
    peer_.Answer(kKindTransfer, kSubTransInfo);
  });
  ASSERT_EQ(SendTransferInfo(engine_, 0, TransInfo(1, 3, 0)), 0);
  EXPECT_EQ(SendTransferInfo(engine_, 1, InfoRecord("\\H\\A.BIN", 3)), -1);
  EXPECT_EQ(Status(), 0x0104);
  peer.get();

  // A sub-code that is no transfer answer at all.
  LinkClose(engine_);
  Connect();
  peer = std::async(std::launch::async, [&] {
    peer_.Next();
    peer_.Answer(kKindTransfer, 'x');
  });
  EXPECT_EQ(SendTransferInfo(engine_, 0, TransInfo(1, 3, 0)), -1);
  EXPECT_EQ(Status(), 0x0101);
  peer.get();

  // The append's data answer before its data.
  LinkClose(engine_);
  Connect();
  peer = std::async(std::launch::async, [&] {
    peer_.Next();
    peer_.Answer(kKindAppend, kSubFileData);
  });
  EXPECT_EQ(SendAppend(engine_, "\\FlashDisk\\A.BIN", "\\H\\A.BIN"), -1);
  EXPECT_EQ(Status(), 0x0104);
  peer.get();
}

}  // namespace
}  // namespace kirp::test
