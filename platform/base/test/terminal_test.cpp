/*
 * Checks a terminal's key = value settings, first as text parsed in memory, then as a file reached
 * through a Terminal. The file tests work in a root folder named by process id, which they remove
 * at the end. UpdateConf changes the settings through a callback, and Conf must give what the file
 * holds at that moment, whoever wrote it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "ce/terminal.h"

namespace {

TEST(TerminalConf, ParsesCommentsBlanksAndSpaces) {
  auto conf = ce::TerminalConf::Parse("# a terminal\n\ncom1 = /dev/pts/3\n  tz_bias=-540 \nbroken line\n");
  EXPECT_EQ(conf.Get("com1", ""), "/dev/pts/3");
  EXPECT_EQ(conf.GetInt("tz_bias", 0), -540);
  EXPECT_EQ(conf.GetInt("missing", 7), 7);
  EXPECT_FALSE(conf.Get("broken line").has_value());
  EXPECT_EQ(ce::TerminalConf::Parse(conf.Format()).Values(), conf.Values());
}

TEST(Terminal, UpdateConfReplacesAtomically) {
  auto root = std::filesystem::temp_directory_path() / ("ce_terminal_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "run");
  ce::Terminal term(root);
  ASSERT_TRUE(term.UpdateConf([](ce::TerminalConf& c) { c.Set("irda_nickname", "T1"); }));
  // This update must start from the first one's result, or irda_nickname would be gone below.
  ASSERT_TRUE(term.UpdateConf([](ce::TerminalConf& c) { c.Set("irda_id", "0x1234"); }));
  auto conf = term.Conf();
  EXPECT_EQ(conf.Get("irda_nickname", ""), "T1");
  EXPECT_EQ(conf.GetInt("irda_id", 0), 0x1234);
  EXPECT_FALSE(std::filesystem::exists(term.ConfPath().string() + ".new"));
  std::filesystem::remove_all(root);
}

TEST(Terminal, ConfChangesAreSeenAtOnce) {
  auto root = std::filesystem::temp_directory_path() / ("ce_terminal_conf_" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "run");
  ce::Terminal term(root);
  EXPECT_TRUE(term.Conf().Values().empty());  // no file yet
  std::ofstream(term.ConfPath()) << "k = 1\n";
  EXPECT_EQ(term.Conf().Get("k", ""), "1");
  // Both texts are 6 bytes, so the size cannot reveal the change. The temporary stream closes at
  // the end of the statement, which flushes the text before Conf reads it.
  std::ofstream(term.ConfPath(), std::ios::trunc) << "k = 2\n";  // in place, same size, same second
  EXPECT_EQ(term.Conf().Get("k", ""), "2");
  ASSERT_TRUE(ce::Terminal(root).UpdateConf([](ce::TerminalConf& c) { c.Set("k", "3"); }));  // another reader's change
  EXPECT_EQ(term.Conf().Get("k", ""), "3");
  // Copied after "3" was read, so a remembered value would show up once the file is gone.
  const ce::Terminal copy = term;
  std::filesystem::remove(term.ConfPath());
  EXPECT_TRUE(copy.Conf().Values().empty());
  std::filesystem::remove_all(root);
}

}  // namespace
