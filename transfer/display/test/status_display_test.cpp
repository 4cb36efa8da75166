// The status display as the transfer dialog sees it, on a manual clock.
#include "kirp/status_display.h"

#include <gtest/gtest.h>

#include <memory>

#include "ce/clock.h"
#include "kirp/recording_dialog.h"

namespace kirp {
namespace {

using W = RecordingDialog::Write;

class StatusDisplayTest : public ::testing::Test {
 protected:
  // At 100000 ms the first byte step is well past the refresh interval of a small transfer,
  // counted from a last refresh of 0.
  StatusDisplayTest() : clock_(std::make_shared<ce::ManualClock>(100000)), display_(dialog_) {
    ce::SetClockForTest(clock_);
  }
  // Takes the manual clock out again, so that it does not stay for later tests.
  ~StatusDisplayTest() override { ce::SetClockForTest(nullptr); }

  void Progress(std::uint32_t total, std::uint32_t done, std::uint32_t size, std::uint32_t file_done) {
    display_.ShowProgress(kProgressBytes, kTransferReceiving, {total, done, size, file_done, "\\Temp\\A.TXT"});
  }

  std::shared_ptr<ce::ManualClock> clock_;
  RecordingDialog dialog_;
  // Holds a reference to dialog_, which therefore has to be declared before it.
  StatusDisplay display_;
};

TEST_F(StatusDisplayTest, FileStartShowsTheTransferKindAndTheName) {
  // The bytes 95 5C are one Shift-JIS character whose second byte has the value of a backslash; it
  // must come out as 表 and not as a separator.
  display_.ShowProgress(kProgressFileStarts, kTransferAppendFromPeer, {10, 0, 10, 0, "\\Temp\\\x95\x5C.TXT"});
  EXPECT_EQ(dialog_.Writes(), (std::vector<W>{{kFieldFunction, "( Append : VANTO <----- HOST )"},
                                              {kFieldFileName, "\\Temp\\表.TXT"}}));
  // A lone lead byte fails the conversion, which blanks the field instead of leaving the earlier
  // name in it.
  display_.ShowProgress(kProgressFileStarts, kTransferSending, {10, 0, 10, 0, "\\Temp\\\x81"});
  EXPECT_EQ(dialog_.Field(kFieldFunction), "( Sending : VANTO -----> HOST )");
  EXPECT_EQ(dialog_.Field(kFieldFileName), "") << "a name that cannot be shown is not shown";

  dialog_.Clear();
  display_.ShowProgress(kProgressTransferStarts, kTransferSending, {10, 0, 10, 0, "X"});
  // A step number without a meaning is passed over like step 1.
  display_.ShowProgress(7, kTransferSending, {10, 0, 10, 0, "X"});
  EXPECT_TRUE(dialog_.Writes().empty());
}

TEST_F(StatusDisplayTest, EmptyFileShowsHundredAndTheNextFileStartsAtZero) {
  Progress(100, 0, 0, 0);
  EXPECT_EQ(display_.Percent(), 100);
  EXPECT_EQ(dialog_.Field(kFieldPercent), "100");
  EXPECT_EQ(dialog_.Field(kFieldStatus), "0Bytes of 100Bytes");
  EXPECT_EQ(dialog_.Bar(), 100);

  dialog_.Clear();
  // A total of 100 gives an interval of 0, so some time has to pass, if only 1 ms, before the next
  // write.
  clock_->Advance(1000);
  Progress(100, 30, 100, 30);
  EXPECT_EQ(display_.Percent(), 30);
  // The bar is written twice: back to 0 because the last percent was 100, then to the new 30.
  EXPECT_EQ(dialog_.Writes(), (std::vector<W>{{kFieldProgressBar, "0"},
                                              {kFieldStatus, "30Bytes of 100Bytes"},
                                              {kFieldPercent, "30"},
                                              {kFieldProgressBar, "30"}}));

  // A file that grows past its announced size never goes past 100.
  clock_->Advance(1000);
  Progress(100, 130, 100, 130);
  EXPECT_EQ(display_.Percent(), 100);
}

TEST_F(StatusDisplayTest, PercentInSixtyFourBitsAndUnsignedCounts) {
  // The interval is 4000000000 / 1024 = 3906250 ms; the clock now stands at 4100000, while its
  // start at 100000 would be too early.
  clock_->Advance(4000000);  // past the refresh interval of a 4 GB transfer
  // 3000000000 * 100 does not fit in 32 bits; in 64 bits the division gives 75.
  Progress(4000000000u, 3000000000u, 4000000000u, 3000000000u);
  EXPECT_EQ(display_.Percent(), 75);
  EXPECT_EQ(dialog_.Field(kFieldStatus), "3000000000Bytes of 4000000000Bytes");
}

TEST_F(StatusDisplayTest, RefreshAtMostOncePerTotalOverThousandTwentyFour) {
  const std::uint32_t total = 1 << 20;  // one refresh a 1024 ms
  Progress(total, 1000, total, 1000);
  EXPECT_EQ(dialog_.Field(kFieldStatus), "1000Bytes of 1048576Bytes");
  // Exactly the interval, which is still too soon.
  clock_->Advance(1024);
  Progress(total, 500000, total, 500000);
  // 500000 * 100 / 1048576 is 47.6, cut to 47.
  EXPECT_EQ(display_.Percent(), 47) << "computed, not shown";
  EXPECT_EQ(dialog_.Field(kFieldStatus), "1000Bytes of 1048576Bytes");
  clock_->Advance(1);
  Progress(total, 600000, total, 600000);
  // 1025 ms have passed since the last write; the step held back in between did not restart the
  // interval.
  EXPECT_EQ(dialog_.Field(kFieldStatus), "600000Bytes of 1048576Bytes");
  EXPECT_EQ(dialog_.Field(kFieldPercent), "57");
  // The last bytes always show, however soon.
  Progress(total, total, total, total);
  // The clock has not moved since the last write; a percent of 100 passes the interval check.
  EXPECT_EQ(dialog_.Field(kFieldPercent), "100");
  EXPECT_EQ(dialog_.Bar(), 100);

  // The tick count wraps at 2^32: still one refresh a 1024 ms.
  auto wrapping = std::make_shared<ce::ManualClock>(0xFFFFFF00ull);
  ce::SetClockForTest(wrapping);
  // A new display starts with a last refresh of 0, so its first step is shown at once.
  StatusDisplay display(dialog_);
  display.ShowProgress(kProgressBytes, 2, {total, 1, total, 1, "A"});
  EXPECT_EQ(dialog_.Field(kFieldStatus), "1Bytes of 1048576Bytes");
  // The tick count goes from FFFFFF00 past the wrap to 100 (hex); the unsigned difference is 512
  // ms, within the interval.
  wrapping->Advance(0x200);
  display.ShowProgress(kProgressBytes, 2, {total, 2, total, 2, "A"});
  EXPECT_EQ(dialog_.Field(kFieldStatus), "1Bytes of 1048576Bytes");
  // 512 + 513 = 1025 ms since the write, just over the interval.
  wrapping->Advance(0x201);
  display.ShowProgress(kProgressBytes, 2, {total, 3, total, 3, "A"});
  EXPECT_EQ(dialog_.Field(kFieldStatus), "3Bytes of 1048576Bytes");
}

TEST_F(StatusDisplayTest, FunctionTexts) {
  display_.ShowFunctionText(kFunctionMoveOnPeer, "\\Temp\\A.TXT");
  // The name given is not shown, as only kinds 2 and 4 write it; the file name field stays at its
  // blank.
  EXPECT_EQ(dialog_.Writes(), (std::vector<W>{{kFieldFileName, " "},
                                              {kFieldStatus, " "},
                                              {kFieldMessage, " "},
                                              {kFieldPercent, "  0"},
                                              {kFieldProgressBar, "0"},
                                              {kFieldFunction, "( Move/Change : VANTO ---> HOST )"}}));
  // The name of a request served here: its first 25 bytes, whole characters only.
  const std::string name = "\\FlashDisk\\ABCDEFGHIJKL\x95\x5C\x95\x5C";  // 24 bytes, then 表 over the 25th
  display_.ShowFunctionText(kFunctionDeleteHere, name);
  EXPECT_EQ(dialog_.Field(kFieldFunction), "( Delete : VANTO <----- HOST )");
  // The 23 single bytes and the first 表 with its two make exactly 25, so the second 表 is dropped.
  EXPECT_EQ(dialog_.Field(kFieldFileName), "\\FlashDisk\\ABCDEFGHIJKL表");

  dialog_.Clear();
  display_.ShowFunctionText(kFunctionPercent100);
  // Nothing is cleared for kind 100, so the other fields keep what they show.
  EXPECT_EQ(dialog_.Writes(), (std::vector<W>{{kFieldPercent, "100"}}));

  // Kinds without a text only clear.
  for (int kind : {0, 5, 9, 14}) {
    dialog_.Clear();
    display_.ShowFunctionText(kind, "X");
    // Four blanked texts and the bar; a sixth write would be a function text. 0 and 14 lie just
    // outside the kinds, 5 and 9 are the gaps among them.
    EXPECT_EQ(dialog_.Writes().size(), 5u) << kind;
  }
  for (int kind : {6, 7, 8, 10, 11, 12, 13}) {
    display_.ShowFunctionText(kind);
    EXPECT_EQ(dialog_.Field(kFieldFunction), std::string(CommandFunctionText(kind)));
    // Makes sure that the comparison above was not made with an empty text.
    EXPECT_FALSE(CommandFunctionText(kind).empty());
  }
}

}  // namespace
}  // namespace kirp
