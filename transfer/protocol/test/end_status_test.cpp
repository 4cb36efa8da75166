/*
 * Checks how class and detail form a status word, how a file error becomes one, and how classes
 * are grouped at the edges of their ranges.
 */
#include "kirp/end_status.h"

#include <gtest/gtest.h>

namespace kirp {
namespace {

TEST(EndStatus, WordAndPeerFlag) {
  EndStatus s;
  EXPECT_EQ(s.Value(), 0);
  s.Set(EsLink, kLinkLost);
  EXPECT_EQ(s.Value(), kStatusLinkLost);
  EXPECT_FALSE(s.peer);
  // The bool as second argument selects the overload that takes a whole word, which splits 0xF800
  // into class 0xF8 and detail 0.
  s.Set(0xF800, true);  // the last one set wins
  EXPECT_EQ(s.cls, EsKeyStop);
  EXPECT_EQ(s.detail, 0);
  EXPECT_TRUE(s.peer);
  s.Clear();
  EXPECT_EQ(s.Value(), 0);
  EXPECT_FALSE(s.peer);
  auto wire = PackEndIndication(EsFile, 0x05);
  EXPECT_EQ(wire[0], 0x05);
  EXPECT_EQ(wire[1], EsFile);
}

TEST(EndStatus, FileErrorClassFollowsTheErrorNumber) {
  EXPECT_EQ(FileErrorStatus(2), 0x0202);
  // 18 is 0x12, the last number of class 2; 19 is 0x13, the first of class 3.
  EXPECT_EQ(FileErrorStatus(18), 0x0212);
  EXPECT_EQ(FileErrorStatus(19), 0x0313);
  EXPECT_EQ(FileErrorStatus(32), 0x0320);
  EXPECT_EQ(FileErrorStatus(0x170), 0x0370);  // only the low byte is kept
}

TEST(EndStatus, GroupsByClass) {
  struct Case {
    std::uint8_t cls;
    EndGroup group;
  };
  const Case cases[] = {
      {0x00, EndGroup::kNormal},   {0xDC, EndGroup::kNormal}, {0xF6, EndGroup::kNormal},
      {0xF7, EndGroup::kNormal},   {0xF8, EndGroup::kKeyStop}, {0xF9, EndGroup::kOther},
      {0x01, EndGroup::kProtocol}, {0x02, EndGroup::kFile},    {0x03, EndGroup::kFile},
      {0x04, EndGroup::kFile},     {0x05, EndGroup::kOther},   {0x0F, EndGroup::kOther},
      {0xA0, EndGroup::kOther},    {0xDB, EndGroup::kOther},
  };
  // The cast to int makes a failure print the class as a hex number instead of a character.
  for (const Case& c : cases) EXPECT_EQ(GroupOfClass(c.cls), c.group) << std::hex << int(c.cls);
}

}  // namespace
}  // namespace kirp
