// termsim range, driven as a person would, while two terminals have their
// IrDA stacks open in this process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ce/irda_medium.h"
#include "ce/terminal.h"
#include "ce/testing/irda_space.h"
#include "ce/testing/run_tool.h"
#include "ce/testing/temp_terminal.h"

namespace {

// Runs `termsim range ARGS`; its exit status and what it printed.
int Range(const std::vector<std::string>& args, std::string* out = nullptr) {
  std::vector<std::string> argv{"termsim", "range"};
  argv.insert(argv.end(), args.begin(), args.end());
  const auto r = ce::test::RunTool(argv);
  if (out) *out = r.out;
  return r.status;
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

  const std::string dir = b.Root().string();
  std::string out;
  ASSERT_EQ(Range({dir, "out"}), 0);
  EXPECT_TRUE(station_a->Discover().empty());
  ASSERT_EQ(Range({dir}, &out), 0);
  EXPECT_EQ(out, "out\n");
  ASSERT_EQ(Range({dir, "in"}), 0);
  ASSERT_EQ(station_a->Discover().size(), 1u);
  EXPECT_EQ(station_a->Discover()[0].id, 0x0000BBBBu);
  ASSERT_EQ(Range({dir}, &out), 0);
  EXPECT_EQ(out, "in\n");

  EXPECT_EQ(Range({dir, "sideways"}), 2);
  EXPECT_EQ(Range({"/no/such/terminal", "out"}), 2);
}

}  // namespace
