// The movie tool's option rows are the one source of its command line: its usage texts (both
// languages) and the manual's FILMS section name exactly the options the rows read.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "cli/view_tools.h"
#include "movie/movie_messages.h"
#include "movie/movie_tool.h"
#include "support/manual_page.h"

namespace velomi::movie {
namespace {

TEST(MovieUsage, TheUsageTextsAndTheManualNameTheRows) {
  std::set<std::string> rows;
  for (const auto& row : MovieRows()) {
    rows.insert(std::string(row.name));
    if (!row.alias.empty()) rows.insert(std::string(row.alias));
  }
  std::set<std::string> globals;
  for (const auto& row : cli::GlobalRows<cli::GlobalOptions>()) globals.insert(std::string(row.name));
  for (const Language language : {Language::kEnglish, Language::kSwedish}) {
    cli::SetToolLanguage(language);
    const std::string usage = Say(MovieMessage::kUsage);
    for (const auto& row : MovieRows()) {
      if (row.stops) continue;
      const std::string name(row.alias.empty() ? row.name : row.alias);
      const std::string value(row.value.In(language));
      EXPECT_NE(usage.find(value.empty() ? name : name + " " + value), std::string::npos) << name << "\n" << usage;
    }
    for (const std::string& n : test::OptionNamesIn(usage)) EXPECT_TRUE(rows.count(n) || globals.count(n)) << n;
  }
  const std::set<std::string> manual = test::OptionNamesIn(test::ManualSection("FILMS"));
  ASSERT_FALSE(manual.empty());
  for (const std::string& n : rows) EXPECT_TRUE(manual.count(n) || n == "--output" || n == "--help" || n == "-h") << n;
  for (const std::string& n : manual) EXPECT_TRUE(rows.count(n) || globals.count(n)) << n;
}

}  // namespace
}  // namespace velomi::movie
