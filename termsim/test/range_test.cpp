// termsim range, driven as a person would, while two terminals have their
// IrDA stacks open in this process.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ce/irda_medium.h"
#include "ce/terminal.h"
#include "ce/testing/irda_space.h"
#include "ce/testing/temp_terminal.h"

namespace {

// Runs termsim with `args`; its exit status and what it printed.
int Termsim(const std::string& args, std::string* out = nullptr) {
  const std::string command = "\"" + (ce::ProgramDir() / "termsim").string() + "\" " + args + " 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string text;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) text += buffer;
  const int status = ::pclose(pipe);
  if (out) *out = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(TermsimRangeTest, TakesATerminalOutOfRangeAndBack) {
  ce::test::TempIrdaSpace space;  // the tool inherits it
  ce::test::TempTerminal a, b;
  b.SetConf("irda_id", "0x0000BBBB");
  int error = 0;
  auto station_a = ce::irda::Station::Open(a.Root(), &error);
  auto station_b = ce::irda::Station::Open(b.Root(), &error);
  ASSERT_TRUE(station_a && station_b);
  ASSERT_EQ(station_a->Discover().size(), 1u);

  const std::string dir = "\"" + b.Root().string() + "\"";
  std::string out;
  ASSERT_EQ(Termsim("range " + dir + " out"), 0);
  EXPECT_TRUE(station_a->Discover().empty());
  ASSERT_EQ(Termsim("range " + dir, &out), 0);
  EXPECT_EQ(out, "out\n");
  ASSERT_EQ(Termsim("range " + dir + " in"), 0);
  ASSERT_EQ(station_a->Discover().size(), 1u);
  EXPECT_EQ(station_a->Discover()[0].id, 0x0000BBBBu);
  ASSERT_EQ(Termsim("range " + dir, &out), 0);
  EXPECT_EQ(out, "in\n");

  EXPECT_EQ(Termsim("range " + dir + " sideways"), 2);
  EXPECT_EQ(Termsim("range /no/such/terminal out"), 2);
}

}  // namespace
