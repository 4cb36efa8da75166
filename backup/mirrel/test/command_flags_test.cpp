// The command line: which run it asks for, and KIRP_MRL's command lines.
#include <gtest/gtest.h>

#include "mirrel/paths.h"
#include "shell.h"

namespace mirrel::shell {
namespace {

// Each row pairs a command line with the exact flags expected. One leading slash is skipped and
// the next slash ends the command, so "/sfd/r" gives only f (0x8) and d (0x200) beside kSendFlag.
// After s, unknown letters and blanks add nothing; after r, only blanks may follow, so "rs" gives
// 0, as does a leading blank.
TEST(CommandFlags, TheCommandBeforeTheFirstSlashChoosesTheRun) {
  const struct {
    std::u16string line;
    ce::DWORD flags;
  } cases[] = {
      {u"", 0},
      {u"s", kSendFlag},
      {u"S", kSendFlag},
      {u"srfad", kSendFlag | 0x1 | 0x8 | 0x20 | 0x200},
      {u"sRFTAUYD", kSendFlag | 0x1 | 0x8 | 0x10 | 0x20 | 0x40 | 0x80 | 0x200},
      {u"sfd", kSendFlag | 0x8 | 0x200},
      {u"sxq1", kSendFlag},
      {u"s r", kSendFlag | 0x1},
      {u"/sfd/r", kSendFlag | 0x8 | 0x200},
      {u"sf /d", kSendFlag | 0x8},
      {u"r", kReceiveFlag},
      {u"R   ", kReceiveFlag},
      {u"/r", kReceiveFlag},
      {u"r/anything", kReceiveFlag},
      {u"rs", 0},
      {u" r", 0},
      {u"x", 0},
      {u"help", 0},
  };
  for (const auto& c : cases) {
    // Narrowing each UTF-16 unit to a char keeps the failure text readable because every row is
    // ASCII.
    EXPECT_EQ(ReadCommandFlags(c.line), c.flags) << std::string(c.line.begin(), c.line.end());
  }
}

TEST(CommandFlags, KirpMrlGetsTheLinkOptionTheTimeOptionAndTheScript) {
  SelectionFlags s{};
  const Paths windows = MakePaths(u"\\Windows\\Mirrel.exe");
  EXPECT_EQ(SendCommandLine(windows, s), u"/Y={IrDA,,H} /P \\Windows\\$MirrelTmp\\$Script.$$$");
  // The flag stays set for the quoted-path check below, which therefore expects /T too.
  s[kDateAndTime] = true;
  EXPECT_EQ(SendCommandLine(windows, s), u"/Y={IrDA,,H} /T /P \\Windows\\$MirrelTmp\\$Script.$$$");
  EXPECT_EQ(SendCommandLine(MakePaths(u"\\Program Files\\Mirrel.exe"), s),
            u"/Y={IrDA,,H} /T /P \"\\Program Files\\$MirrelTmp\\$Script.$$$\"")
      << "a script path with a blank stays one name";
  EXPECT_EQ(std::u16string(kReceiveCommandLine), u"/Y={IrDA,,}");
}

// The program's file name is dropped and its folder becomes the base: KIRP_MRL.exe sits beside it,
// the script and dumps in $MirrelTmp.
TEST(Paths, AllLieInTheProgramsFolder) {
  const Paths p = MakePaths(u"\\Windows\\Mirrel.exe");
  EXPECT_EQ(p.program_folder, u"\\Windows");
  EXPECT_EQ(p.temp, u"\\Windows\\$MirrelTmp");
  EXPECT_EQ(p.script, u"\\Windows\\$MirrelTmp\\$Script.$$$");
  EXPECT_EQ(p.registry_dump, u"\\Windows\\$MirrelTmp\\$CopyStart.$$$");
  EXPECT_EQ(p.database_dump, u"\\Windows\\$MirrelTmp\\$DBStart.$$$");
  EXPECT_EQ(p.transfer_program, u"\\Windows\\KIRP_MRL.exe");
  // A program in the root must not yield a doubled backslash.
  EXPECT_EQ(MakePaths(u"\\Mirrel.exe").temp, u"\\$MirrelTmp");
}

}  // namespace
}  // namespace mirrel::shell
