/*
 * Writes the log through the file layer into a scratch terminal and reads it back from the host's
 * side, first over an existing file and then with its folder gone.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ce/file.h"
#include "kirp/scratch_terminal.h"
#include "kirp/status_log.h"

namespace kirp {
namespace {

// The markers in angle brackets make a refused path or a missing file show up in the failed
// comparison instead of passing for an empty file.
std::string HostFile(const std::u16string& path) {
  auto host = ce::HostPathOf(path);
  if (!host) return "<refused>";
  std::ifstream in(*host, std::ios::binary);
  if (!in) return "<missing>";
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(StatusLogFile, WrittenAnewWithNineLines) {
  ScratchTerminal terminal;
  {
    // The old file is longer than the log, so any tail left uncut would show. The block closes the
    // stream before the log is written.
    std::ofstream earlier(*ce::HostPathOf(u"\\Windows\\KIRP_MRL.LOG"), std::ios::binary);
    earlier << std::string(2000, 'x');
  }
  StatusLog log;
  WriteStatusLog(log, kLogEndStatus, "0xf800", 6);
  WriteStatusLog(log, kLogSentFile, "\\FlashDisk\\A.TXT", 16);
  WriteStatusLog(log, 9, "nothing", 7);
  WriteStatusLog(log, kLogWriteFile);
  EXPECT_EQ(HostFile(u"\\Windows\\KIRP_MRL.LOG"), log.FileContents());
  EXPECT_EQ(log.Line(kLogEndStatus), "End Status   : 0xf800");

  // Without a \Windows folder nothing is written, and nothing fails.
  std::filesystem::remove_all(*ce::HostPathOf(u"\\Windows"));
  WriteStatusLog(log, kLogWriteFile);
  EXPECT_EQ(ce::GetFileAttributes(u"\\Windows\\KIRP_MRL.LOG"), ce::INVALID_FILE_ATTRIBUTES);
}

}  // namespace
}  // namespace kirp
