// Two explorers appending to one keyframe list at the same moment: each keeps what the other added.
#include <gtest/gtest.h>

#include <string>

#include "support/harness.h"
#include "support/run_binary.h"
#include "view/view.h"

namespace velomi {
namespace {

TEST(SharedKeyframes, TwoExplorersAppendingAtOnceLoseNoKeyframe) {
  test::TempFolder folder;
  folder.Write("VELOMI.PAL", std::string(768, '\0'));
  std::string events;
  for (int i = 0; i < 60; ++i) events += "key keyframe\n";
  folder.Write("e.txt", events);
  const std::vector<std::string> args = {"explore", "--headless", "--events", "e.txt", "--size", "16x12", "--out", "."};
  test::BinaryChild other(folder.path(), args);
  const test::BinaryResult mine = test::RunBinaryAsGiven(folder.path(), args);
  const test::BinaryResult theirs = other.Wait();
  ASSERT_EQ(mine.code, 0) << mine.err;
  ASSERT_EQ(theirs.code, 0) << theirs.err;
  EXPECT_EQ(view::ReadKeyframeFile((folder.path() / "keyframes.velomi").string()).size(), 120u);
}

}  // namespace
}  // namespace velomi
