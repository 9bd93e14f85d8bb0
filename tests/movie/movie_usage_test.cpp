// The movie tool's option rows are the one source of its command line: its usage texts (both
// languages) and the manual's FILMS section name exactly the options the rows read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "cli/view_tools.h"
#include "movie/movie_messages.h"
#include "movie/movie_tool.h"

namespace velomi::movie {
namespace {

std::set<std::string> NamesIn(std::string text) {
  text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
  text = std::regex_replace(text, std::regex(R"(\\f[BIRP])"), " ");
  std::set<std::string> names;
  const std::regex option(R"((^|[^A-Za-z0-9-])(--[a-z][a-z-]*|-[a-z])\b)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it)
    names.insert((*it)[2]);
  return names;
}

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
    for (const std::string& n : NamesIn(usage)) EXPECT_TRUE(rows.count(n) || globals.count(n)) << n;
  }
  std::ifstream in(std::filesystem::path(VELOMI_SOURCE_DIR) / "dist" / "velomi.1");
  std::stringstream page;
  page << in.rdbuf();
  const std::string text = page.str();
  const auto start = text.find("\n.SH FILMS\n");
  ASSERT_NE(start, std::string::npos);
  const std::set<std::string> manual = NamesIn(text.substr(start, text.find("\n.SH ", start + 1) - start));
  for (const std::string& n : rows) EXPECT_TRUE(manual.count(n) || n == "--output" || n == "--help" || n == "-h") << n;
  for (const std::string& n : manual) EXPECT_TRUE(rows.count(n) || globals.count(n)) << n;
}

}  // namespace
}  // namespace velomi::movie
