/*
 * Asks for the space on several paths of a temporary terminal and checks whose figures come back.
 * Settings are stored per mount, while the queries also name folders inside a mount, other letter
 * case and null output pointers. A figure that is not set comes from the host, and a mount set to
 * fail reports that it is not ready.
 */
#include <gtest/gtest.h>

#include "ce/file.h"
#include "ce/testing/temp_terminal.h"
#include "file_test_util.h"

namespace {

TEST(DiskSpace, PerMountFromTheConfigurationOrTheHost) {
  ce::test::TempTerminal term;
  term.AddMount(u"FlashDisk");
  term.AddMount(u"Storage Card");
  ASSERT_TRUE(ce::CreateDirectory(u"\\FlashDisk\\Data"));
  // Cut to 32 bits, 5000000000 would read back as 705032704, so the checks below need the full 64
  // bits.
  term.SetConf("space.\\FlashDisk.free", "5000000000");  // above 4 GB
  term.SetConf("space.\\FlashDisk.total", "8000000000");
  term.SetConf("space.\\.free", "65536");
  term.SetConf("space.\\Storage Card.fail", "1");

  std::uint64_t free = 0, total = 0, total_free = 0;
  ASSERT_TRUE(ce::GetDiskFreeSpaceEx(u"\\FlashDisk\\Data", &free, &total, &total_free));
  EXPECT_EQ(free, 5000000000ull);
  EXPECT_EQ(total, 8000000000ull);
  EXPECT_EQ(total_free, 5000000000ull);
  ASSERT_TRUE(ce::GetDiskFreeSpaceEx(u"\\flashdisk", nullptr, &total, nullptr));
  EXPECT_EQ(total, 8000000000ull);

  ASSERT_TRUE(ce::GetDiskFreeSpaceEx(u"\\", &free, &total, nullptr));
  EXPECT_EQ(free, 65536u);
  EXPECT_GE(total, free);  // the host's size
  ASSERT_TRUE(ce::CreateDirectory(u"\\Windows"));
  // \Windows is a folder and not a mount, so the root's 65536 answers for it.
  ASSERT_TRUE(ce::GetDiskFreeSpaceEx(u"\\Windows", &free, nullptr, nullptr));
  EXPECT_EQ(free, 65536u);

  EXPECT_FAILS_WITH(ce::GetDiskFreeSpaceEx(u"\\Storage Card", &free, &total, nullptr), ce::ERROR_NOT_READY);
  EXPECT_FAILS_WITH(ce::GetDiskFreeSpaceEx(u"\\No Card", &free, &total, nullptr), ce::ERROR_PATH_NOT_FOUND);

  // Without configuration: the host's figures.
  term.SetConf("space.\\FlashDisk.free", "");
  term.SetConf("space.\\FlashDisk.total", "");
  ASSERT_TRUE(ce::GetDiskFreeSpaceEx(u"\\FlashDisk", &free, &total, nullptr));
  EXPECT_GT(total, 0u);
  EXPECT_LE(free, total);
}

}  // namespace
