/*
 * Checks the log in memory: the exact bytes of a filled and of a nearly empty log, how values are
 * cut, and the hex formats. Each test starts from its own StatusLog, so no lines carry over.
 */
#include "kirp/status_log.h"

#include <gtest/gtest.h>

#include <string>

namespace kirp {
namespace {

TEST(StatusLog, NineLinesByteForByte) {
  StatusLog log;
  log.Set(kLogProtocolVersion, "1", 1);
  // Only the first 3 bytes count, so the line ends in 603.
  log.Set(kLogTargetId, "603WORVIK", 3);
  log.Set(kLogSessionId, FormatSessionId(0));
  log.Set(kLogMatrixEvent, "PC Execute End Indication (Normal) Frame Receive");
  log.Set(kLogMatrixPhase, "Wait Event Phase");
  log.Set(kLogEndStatus, FormatLogHex(0));
  log.Set(kLogSentFile, "\\FlashDisk\\DATA.CSV");
  // 0x5C is also the backslash; both bytes must come out unchanged, as the log copies values
  // without interpreting them.
  log.Set(kLogReceivedFile, "\\Temp\\\x95\x5C.TXT");
  EXPECT_EQ(log.FileContents(),
            "KIRP_MRL.EXE (for .NET) Version : 1.00\r\n"
            "Protocl Ver. : 1\r\n"
            "Target ID.   : 603\r\n"
            "Session ID.  : 0000\r\n"
            "Matrix Event : PC Execute End Indication (Normal) Frame Receive\r\n"
            "Matrix Phase : Wait Event Phase\r\n"
            "End Status   : 0000\r\n"
            "SND File Name: \\FlashDisk\\DATA.CSV\r\n"
            "RCV File Name: \\Temp\\\x95\x5C.TXT\x1A");
}

TEST(StatusLog, ResetAndUnsetLines) {
  StatusLog log;
  // A run whose link never came up: lines 1 to 3 are bare line ends, line 6 the link error.
  log.Set(kLogEndStatus, FormatLogHex(0xA010));
  EXPECT_EQ(log.FileContents(),
            "KIRP_MRL.EXE (for .NET) Version : 1.00\r\n\r\n\r\n\r\n\r\n\r\nEnd Status   : 0xa010\r\n\r\n\x1A");
  log.Set(kLogReset);
  EXPECT_EQ(log.Line(6), "");
  EXPECT_EQ(log.Line(0), "KIRP_MRL.EXE (for .NET) Version : 1.00");
  log.Set(9, "ignored");
  log.Set(11, "ignored");
  // Compared with a new log, this shows both that the reset removed the end status and that kinds
  // 9 and 11 changed no line.
  EXPECT_EQ(log.FileContents(), StatusLog().FileContents());
}

TEST(StatusLog, ValuesAreCut) {
  StatusLog log;
  const std::string seventy(70, 'n');
  // The string converts to a view of 70 bytes, of which Set keeps 64.
  log.Set(kLogSentFile, seventy);
  EXPECT_EQ(log.Line(kLogSentFile).size(), 79u);  // 15 bytes of label and 64 of value
  EXPECT_EQ(log.Line(kLogSentFile), "SND File Name: " + std::string(64, 'n'));
  log.Set(kLogTargetId, "603", 1);  // the length given wins
  EXPECT_EQ(log.Line(kLogTargetId), "Target ID.   : 6");
  // The explicit 5 takes the view past the NUL; built from the pointer alone it would end at ab,
  // and the cut inside Set would go untested.
  log.Set(kLogReceivedFile, std::string_view("ab\0cd", 5));  // a value ends at its NUL
  EXPECT_EQ(log.Line(kLogReceivedFile), "RCV File Name: ab");
  // The null pointer skips the append, but the label has been set by then.
  log.Set(kLogMatrixEvent, nullptr, 0);  // an empty value leaves the bare label
  EXPECT_EQ(log.Line(kLogMatrixEvent), "Matrix Event : ");
}

TEST(StatusLog, HexValues) {
  EXPECT_EQ(FormatLogHex(0), "0000");
  EXPECT_EQ(FormatLogHex(5), "0x05");
  // Four is a minimum width, so longer values are not cut.
  EXPECT_EQ(FormatLogHex(0x0108), "0x108");
  EXPECT_EQ(FormatLogHex(0xF800), "0xf800");
  EXPECT_EQ(FormatSessionId(0x1234), "0x1234");
  // As a signed 16-bit number 0x8000 is -32768, and 0xFFFF is -1, hence the eight digits.
  EXPECT_EQ(FormatSessionId(0x8000), "0xffff8000");
  EXPECT_EQ(FormatSessionId(0xFFFF), "0xffffffff");
}

}  // namespace
}  // namespace kirp
