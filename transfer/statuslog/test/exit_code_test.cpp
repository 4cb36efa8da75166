/*
 * Checks the status to exit code mapping with one table, each row giving a status, the last file
 * operation and the code expected.
 */
#include "kirp/exit_code.h"

#include <gtest/gtest.h>

namespace kirp {
namespace {

TEST(ExitCode, WholeTable) {
  using Op = LastFileOperation;
  struct Case {
    std::uint16_t status;
    Op op;
    std::uint16_t exit;
  };
  // 0x0206 appears with all four operations because only there does the operation decide the code;
  // 0x0108 with a write shows that it is ignored outside the file classes. 0x0F01 and 0x0F81 lie
  // on either side of the bit 7 test.
  const Case cases[] = {
      {0x0000, Op::kNone, 0x0000},
      {0x0105, Op::kNone, 0x0100},          {0x0100, Op::kNone, 0x0100},
      {0x0108, Op::kWriteReceived, 0x0100}, {0x01FF, Op::kNone, 0x0100},
      {0x0202, Op::kWriteReceived, 0x0280}, {0x0203, Op::kReadSent, 0x0280},
      {0x0210, Op::kWriteReceived, 0x0281},
      {0x0206, Op::kWriteReceived, 0x0282}, {0x0206, Op::kReadSent, 0x0283},
      {0x0206, Op::kSetReceivedTime, 0x0280}, {0x0206, Op::kNone, 0x0280},
      {0x0320, Op::kWriteReceived, 0x0282}, {0x0370, Op::kReadSent, 0x0283},
      {0x0320, Op::kNone, 0x0280},
      {0x0400, Op::kNone, 0x0284},          {0x0405, Op::kWriteReceived, 0x0284},
      {0x0F81, Op::kNone, 0x0F80},          {0x0F82, Op::kNone, 0x0F80},
      {0x0F83, Op::kNone, 0x0F80},          {0x0F00, Op::kNone, 0x0F00},
      {0x0F01, Op::kNone, 0x0F01},
      {0xF800, Op::kNone, 0xF800},          {0xDC00, Op::kNone, 0xDC00},
      {0xDC12, Op::kNone, 0xDC12},          {0xF7FF, Op::kNone, 0xF7FF},
      {0xA010, Op::kNone, 0xA010},          {0xA020, Op::kNone, 0xA020},
      {0xA030, Op::kNone, 0xA030},          {0x0501, Op::kNone, 0x0501},
      {0xF901, Op::kNone, 0xF901},
  };
  for (const Case& c : cases) {
    // EXPECT lets the remaining rows run after a failure, and the message names the row. The
    // operation is cast because a scoped enum has no stream output of its own.
    EXPECT_EQ(EndStatusToExitCode(c.status, c.op), c.exit) << std::hex << c.status << " op " << int(c.op);
  }
}

}  // namespace
}  // namespace kirp
