/*
 * Writes cabinets in memory and reads them back, once whole and then spoiled in several ways. A
 * refusal has to come with a reason as well as without members.
 */
#include <gtest/gtest.h>

#include <string>

#include "ce/cabinet.h"

namespace {

TEST(Cabinet, WrittenMembersReadBackWhole) {
  // Larger than the 32768 bytes that one Cabinet data block holds, so the member has to span
  // several blocks.
  std::string big(300000, '\0');
  // The pattern repeats every 251 bytes, out of step with power-of-two block sizes, so swapped
  // blocks would show.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 % 251);
  auto cab = ce::WriteCabinet({{"package.txt", "ORVIK package 1\n"}, {"big.bin", big}, {"empty", ""}});
  ASSERT_TRUE(cab);
  std::string error;
  auto members = ce::ReadCabinet(*cab, &error);
  ASSERT_TRUE(members) << error;
  ASSERT_EQ(members->size(), 3u);
  EXPECT_EQ((*members)[0].name, "package.txt");
  EXPECT_EQ((*members)[1].bytes, big);
  EXPECT_EQ((*members)[2].bytes, "");
}

TEST(Cabinet, RefusesWhatIsNoWholeCabinet) {
  auto cab = ce::WriteCabinet({{"a.txt", std::string(50000, 'a')}});
  ASSERT_TRUE(cab);
  std::string damaged = *cab;
  // The length stays right, so only a check of the content can notice this.
  damaged[damaged.size() / 2] ^= 0x55;
  damaged[damaged.size() / 2 + 1] ^= 0x55;
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"text", "ORVIK package 1\n"},
      {"header only", cab->substr(0, 36)},
      {"cut short", cab->substr(0, cab->size() - 100)},
      {"damaged data", damaged},
  };
  for (const auto& [what, bytes] : cases) {
    std::string error;
    EXPECT_FALSE(ce::ReadCabinet(bytes, &error)) << what;
    EXPECT_FALSE(error.empty()) << what;
  }
}

}  // namespace
