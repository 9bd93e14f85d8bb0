// The command-line table: what each mistake says, and which words name a subcommand.
#include "cli/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/subcommands.h"

namespace velomi::cli {
namespace {

std::string ErrorOf(std::vector<std::string> args) {
  args.insert(args.begin(), "velomi");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  try {
    ParseOptions(ProgramOptions(), static_cast<int>(argv.size()), argv.data());
  } catch (const UsageError& e) {
    return e.message;
  }
  return "";
}

TEST(CommandLine, EachMistakeNamesTheOption) {
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--dir", "a", "--dir=b"}, "--dir is given twice"},
      {{"--dir"}, "--dir needs a value"},
      {{"--dir="}, "--dir needs a folder"},
      {{"--headless=1"}, "--headless takes no value"},
      {{"-h=1"}, "unknown option \"-h=1\""},
      {{"--threads", "x"}, "--threads needs a whole number from 0 to 1024, not \"x\""},
      {{"--headless", "--keys", " ", "--fullscreen"}, "--scale and --fullscreen are for the window, not --headless"},
      {{"--seed", "1"},
       "--keys, --keys-file, --screenshot, --text-dump, --state-dump, --seed and --patience need --headless"},
      {{"--headless"}, "--headless needs --keys SCRIPT or --keys-file FILE"},
      {{"--headless", "--keys", "a", "--keys-file", "f"}, "give either --keys or --keys-file, not both"},
      {{"--headless", "--headless", "--keys", "a"}, ""},
      {{"--seed", "1", "--help"}, ""},
      {{"--user-folder", "--dir", "a"}, "give either --user-folder or --dir, not both"},
      {{"--user-folder=x"}, "--user-folder takes no value"},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.args), c.message) << c.args.front();
}

int RunA(int argc, char** argv) { return argc * 10 + (argv[0][0] == 'a'); }

TEST(CommandLine, SubcommandsAreFoundByTheirWholeName) {
  const Subcommand table[] = {{"a", RunA}, {"render", RunA}};
  EXPECT_EQ(FindSubcommand(table, "a"), &table[0]);
  EXPECT_EQ(FindSubcommand(table, "render"), &table[1]);
  EXPECT_EQ(FindSubcommand(table, "rend"), nullptr);
  EXPECT_EQ(FindSubcommand(table, "--render"), nullptr);
  EXPECT_EQ(FindSubcommand(table, ""), nullptr);
  for (const Subcommand& row : Subcommands()) EXPECT_EQ(FindSubcommand(Subcommands(), row.name), &row);
}

}  // namespace
}  // namespace velomi::cli
