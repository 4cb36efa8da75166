// Two pairs of terminals copying over IrDA at once, each pair in a room of
// its own (`termsim range DIR in ROOM`): every sender reaches the receiver of
// its room and no other, so each receiver ends with its own partner's file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ce/testing/irda_space.h"
#include "kirp/test_files.h"
#include "tool_terminal.h"

namespace e2e {
namespace {

TEST(IrdaRoomsTest, PairsInRoomsOfTheirOwnCopyAtOnceToTheirOwnPartner) {
  ce::test::TempIrdaSpace space;
  struct Pair {
    std::string room;
    std::string content;
    ToolTerminal sender;
    ToolTerminal receiver;
  };
  std::vector<std::unique_ptr<Pair>> pairs;
  for (const char* room : {"north", "south", "west"}) {
    auto pair = std::make_unique<Pair>();
    pair->room = room;
    pair->content = std::string("sent in the ") + room + " room\r\n" + std::string(5000, room[0]);
    pairs.push_back(std::move(pair));
  }
  for (auto& p : pairs) {
    for (const ToolTerminal* t : {&p->sender, &p->receiver})
      ASSERT_EQ(t->Tool({"range", t->Root().string(), "in", p->room}), 0);
    p->sender.Use();
    ASSERT_TRUE(kirp::WriteTestFile("\\Temp\\note.txt", p->content));
  }

  std::vector<std::unique_ptr<Process>> receiving, sending;
  for (auto& p : pairs) receiving.push_back(p->receiver.StartRunner({"/Y={IrDA,,}"}));
  for (auto& p : pairs)
    sending.push_back(p->sender.StartRunner({"/Y={IrDA,,H}", "/SR", "\\Temp\\note.txt", "\\Got\\"}));
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    EXPECT_EQ(sending[i]->Wait(), 0u) << pairs[i]->room << "\n" << pairs[i]->sender.StatusLog();
    EXPECT_EQ(receiving[i]->Wait(), 0u) << pairs[i]->room << "\n" << pairs[i]->receiver.StatusLog();
  }
  for (auto& p : pairs) {
    p->receiver.Use();
    EXPECT_EQ(kirp::ReadTestFile("\\Got\\note.txt").value_or("<missing>"), p->content) << p->room;
  }
}

}  // namespace
}  // namespace e2e
