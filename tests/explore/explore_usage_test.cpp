// The explorer's option rows are the one source of its command line: its usage text (both
// languages) and the manual's EXPLORER section name exactly the options the rows and the global
// rows read.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "cli/command_line.h"
#include "explore/explore.h"
#include "explore/texts.h"
#include "support/manual_page.h"

namespace velomi::explore {
namespace {

TEST(ExploreUsage, TheUsageTextsAndTheManualNameTheRows) {
  std::set<std::string> own, globals;
  for (const auto& row : ExploreRows()) {
    own.insert(std::string(row.name));
    if (!row.alias.empty()) own.insert(std::string(row.alias));
  }
  for (const auto& row : cli::GlobalRows<cli::GlobalOptions>()) globals.insert(std::string(row.name));
  for (const Language language : {Language::kEnglish, Language::kSwedish}) {
    const std::set<std::string> shown = test::OptionNamesIn(Texts(language).usage);
    for (const auto& row : ExploreRows()) {
      if (row.stops) continue;  // --help
      EXPECT_TRUE(shown.count(std::string(row.name)) || shown.count(std::string(row.alias))) << row.name;
    }
    for (const std::string& n : shown) EXPECT_TRUE(own.count(n) || globals.count(n)) << "the usage shows " << n;
  }
  const std::set<std::string> manual = test::OptionNamesIn(test::ManualSection("EXPLORER"));
  ASSERT_FALSE(manual.empty());
  for (const auto& row : ExploreRows()) {
    if (row.stops) continue;
    EXPECT_TRUE(manual.count(std::string(row.name))) << row.name;
  }
}

}  // namespace
}  // namespace velomi::explore
