// The golden corpus: every scenario of tests/golden/scenarios replayed through the binary and
// compared with its recorded outputs. With VELOMI_GOLDEN_UPDATE=1 (make golden-update) the outputs
// are recorded instead, and the files that changed are listed.
#include "support/golden.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <iostream>

#include "support/sha256.h"

namespace velomi::test {
namespace {

class Golden : public ::testing::TestWithParam<std::string> {};

TEST_P(Golden, ReplaysToTheRecordedOutputs) {
  const GoldenScenario scenario = ReadGoldenScenario(GetParam());
  const GoldenRun run = RunGoldenScenario(scenario);
  const char* update = std::getenv("VELOMI_GOLDEN_UPDATE");
  if (update && *update && std::string(update) != "0") {
    const std::vector<std::string> changes = UpdateExpectedOutputs(scenario, run.outputs);
    std::cout << "golden-update: " << scenario.name << (changes.empty() ? ": unchanged\n" : ":\n");
    for (const std::string& c : changes) std::cout << "golden-update:   " << c << "\n";
    KeepReferencePictures(run);
    return;
  }
  const GoldenOutputs expected = ReadExpectedOutputs(scenario);
  ASSERT_FALSE(expected.empty()) << "scenario " << scenario.name << " has no recorded outputs: make golden-update";
  const std::string differences = DescribeGoldenDifferences(scenario, run, expected);
  if (!differences.empty())
    ADD_FAILURE() << differences;
  else
    KeepReferencePictures(run);
}

// The digest the screenshots are compared by, against the standard's examples (the last one fills
// a second block with its padding).
TEST(Sha256, KnownDigests) {
  EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(Sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  EXPECT_EQ(Sha256Hex(std::string(1000, 'a')), "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3");
}

std::string TestName(const ::testing::TestParamInfo<std::string>& info) {
  std::string name = info.param;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Corpus, Golden, ::testing::ValuesIn(GoldenScenarioNames()), TestName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Golden);

}  // namespace
}  // namespace velomi::test
