// The English scenarios of the corpus (en-NAME) replay the keys of their Swedish twin (NAME) with
// --lang en. Only what is shown may differ: the recorded state dumps, exit codes, printed output and
// the files of the working folder are the twin's, byte for byte, while the text screens differ.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "support/golden.h"

namespace velomi::test {
namespace {

constexpr char kPrefix[] = "en-";

// The lines of outputs.txt that do not depend on what is shown: exit codes and working files.
std::vector<std::string> ExitAndWorkLines(const std::string& outputs) {
  std::vector<std::string> lines;
  std::istringstream in(outputs);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("exit ", 0) == 0 || line.rfind("work ", 0) == 0) lines.push_back(line);
  return lines;
}

bool SameWhateverIsShown(const std::string& path) {
  const auto ends = [&](const std::string& tail) {
    return path.size() >= tail.size() && path.compare(path.size() - tail.size(), tail.size(), tail) == 0;
  };
  return ends(".json") || ends("/stdout.txt") || ends("/stderr.txt") || path.rfind("work/", 0) == 0;
}

TEST(LanguagePairs, EnglishScenariosDifferFromTheirTwinsOnlyInWhatIsShown) {
  int pairs = 0;
  const std::vector<std::string> names = GoldenScenarioNames();
  for (const std::string& name : names) {
    if (name.rfind(kPrefix, 0) != 0) continue;
    const std::string twin = name.substr(sizeof kPrefix - 1);
    ASSERT_NE(std::find(names.begin(), names.end(), twin), names.end()) << name << " has no twin " << twin;
    ++pairs;

    const GoldenScenario en = ReadGoldenScenario(name);
    const GoldenScenario sv = ReadGoldenScenario(twin);
    ASSERT_EQ(en.runs.size(), sv.runs.size()) << name;
    EXPECT_EQ(en.start, sv.start) << name;
    for (std::size_t i = 0; i < en.runs.size(); ++i) {
      std::vector<std::string> args = en.runs[i].args;
      const std::vector<std::string> option = {"--lang", "en"};
      const auto lang = std::search(args.begin(), args.end(), option.begin(), option.end());
      ASSERT_NE(lang, args.end()) << name << " run " << i + 1 << " has no --lang en";
      args.erase(lang, lang + 2);
      EXPECT_EQ(args, sv.runs[i].args) << name << " run " << i + 1;
      EXPECT_EQ(en.runs[i].keys, sv.runs[i].keys) << name << " run " << i + 1;
    }

    const GoldenOutputs enOut = ReadExpectedOutputs(en);
    const GoldenOutputs svOut = ReadExpectedOutputs(sv);
    ASSERT_FALSE(enOut.empty()) << name << " has no recorded outputs: make golden-update";
    std::vector<std::string> enPaths, svPaths;
    for (const auto& [path, bytes] : enOut) enPaths.push_back(path);
    for (const auto& [path, bytes] : svOut) svPaths.push_back(path);
    EXPECT_EQ(enPaths, svPaths) << name;

    bool textDiffers = false;
    for (const auto& [path, bytes] : enOut) {
      const auto other = svOut.find(path);
      if (other == svOut.end()) continue;
      if (path == "outputs.txt") {
        EXPECT_EQ(ExitAndWorkLines(bytes), ExitAndWorkLines(other->second)) << name;
      } else if (SameWhateverIsShown(path)) {
        EXPECT_EQ(bytes, other->second) << name << ": " << path;
      } else if (bytes != other->second) {
        textDiffers = true;
      }
    }
    EXPECT_TRUE(textDiffers) << name << " shows nothing in English";
  }
  EXPECT_GT(pairs, 0);
}

}  // namespace
}  // namespace velomi::test
