// Reads of the flash information block by the driver's core: only the fields
// of the table, and a memory fault reported as 2.
#include <gtest/gtest.h>

#include <fstream>

#include "ce/board.h"
#include "ce/register_access.h"
#include "ce/testing/temp_terminal.h"
#include "flash_block.h"
#include "qms_driver.h"

namespace {

using namespace ce::board;

// Fills the flash information file of a temporary terminal and calls the driver's read function
// directly, without loading drivers. The calls check which word ranges are accepted, how bytes
// become words, and that a fault gives 2 and zeroed words.
TEST(QmsFlashBlock, ReadsOnlyTheTableFieldsAndReportsAMemoryFault) {
  ce::test::TempTerminal term;
  std::string block(1024, '\xFF');
  const std::string id = "ABCDEFGHIJKLMNOP";
  // Character 0 goes to byte 45 and character 1 to byte 44, so word 22, stored low byte first,
  // reads as 'A' << 8 | 'B'.
  for (std::size_t i = 0; i < 16; ++i) block[2 * (22 + i / 2) + (i % 2 == 0 ? 1 : 0)] = id[i];
  std::ofstream(Board::Current()->FlashInfoFile(), std::ios::binary) << block;

  qmsdrv::QmsDriver& d = qmsdrv::TheDriver();
  ce::WORD words[8] = {};
  struct Case {
    ce::DWORD first, count;
    int result;
  };
  // Being inside a field is not enough: 19 with 3 words is accepted but 20 with 1 is not, and 23
  // with 8 runs past word 29.
  for (const Case& c : {Case{19, 3, 0}, Case{22, 8, 0}, Case{29, 1, 0}, Case{6, 2, 0}, Case{20, 1, 3},
                        Case{18, 5, 3}, Case{8, 0, 3}, Case{29, 2, 3}, Case{0, 1, 3}, Case{23, 8, 3}}) {
    EXPECT_EQ(qmsdrv::ReadFlashBlock(d, c.first, c.count, words), c.result) << c.first << " " << c.count;
  }
  ASSERT_EQ(qmsdrv::ReadFlashBlock(d, 22, 8, words), 0);
  EXPECT_EQ(words[0], ('A' << 8) | 'B');
  EXPECT_EQ(words[7], ('O' << 8) | 'P');
  EXPECT_FALSE(ce::SetKMode(0)) << "the read left kernel mode as it found it";

  // Words 22..29 are bytes 44..59, yet a fault at byte 100 fails their read, so the read touches
  // more than it returns. The fault is injected once, and the next read succeeds.
  InjectAccessFault(AddressSpace::kKernel, kFlashInfoKernel + 100, 4, 1);
  EXPECT_EQ(qmsdrv::ReadFlashBlock(d, 22, 8, words), 2);
  for (ce::WORD w : words) EXPECT_EQ(w, 0) << "the words stay 0";
  EXPECT_EQ(qmsdrv::ReadFlashBlock(d, 22, 8, words), 0);
  ClearTestHooks();
}

}  // namespace
