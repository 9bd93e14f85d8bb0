// The explorer's history keeps its latest rest points only: a long session's memory stays flat.
#include <gtest/gtest.h>

#include <vector>

#include "explore/navigation.h"

namespace velomi::explore {
namespace {

TEST(ExploreHistory, KeepsTheLatestRestPointsOnly) {
  History h;
  View v = StartView(160, 120);
  std::vector<View> rests;
  for (std::size_t i = 0; i < History::kLongest + 20; ++i) {
    h.Rest(v);
    rests.push_back(v);
    Pan(v, 1, 0);
  }
  EXPECT_EQ(h.Size(), History::kLongest);
  EXPECT_EQ(h.Index(), History::kLongest - 1);
  View got;
  std::size_t back = 0;
  while (h.Back(got)) ++back;
  EXPECT_EQ(back, History::kLongest - 1);
  EXPECT_TRUE(SamePicture(got, rests[20]));  // the oldest kept
  ASSERT_TRUE(h.Forward(got));
  EXPECT_TRUE(SamePicture(got, rests[21]));
}

}  // namespace
}  // namespace velomi::explore
