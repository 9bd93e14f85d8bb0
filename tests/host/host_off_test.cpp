// With the host's mouse and strip turned off, every scenario of the golden corpus gives its
// recorded outputs: the options add nothing to what the program does.
#include <gtest/gtest.h>

#include "support/golden.h"

namespace velomi::test {
namespace {

TEST(HostOff, EveryScenarioGivesItsRecordedOutputsWithoutMouseAndStrip) {
  int replayed = 0;
  for (const std::string& name : GoldenScenarioNames()) {
    // These use the mouse and the host's keyboard help on purpose.
    if (name.rfind("gesture-", 0) == 0 || name.rfind("host-", 0) == 0 || name.rfind("en-host-", 0) == 0) continue;
    GoldenScenario scenario = ReadGoldenScenario(name);
    scenario.name += "-host-off";  // a folder of its own beside the corpus's run
    for (GoldenStart& run : scenario.runs) {
      run.args.push_back("--no-mouse");
      run.args.push_back("--no-status");
    }
    const GoldenRun run = RunGoldenScenario(scenario);
    EXPECT_EQ(DescribeGoldenDifferences(scenario, run, ReadExpectedOutputs(scenario)), "") << name;
    ++replayed;
  }
  EXPECT_GT(replayed, 20);
}

}  // namespace
}  // namespace velomi::test
