// The command-line table: what each mistake says, and which words name a subcommand.
#include "cli/options.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "cli/messages.h"
#include "cli/subcommands.h"
#include "platform/script.h"

namespace velomi::cli {
namespace {

// Gives the English or Swedish text of the usage mistake that these words cause, or an empty
// string when the parser takes them. Another kind of exception passes through and fails the
// calling test.
std::string ErrorOf(std::vector<std::string> args, Language language = Language::kEnglish) {
  args.insert(args.begin(), "velomi");
  std::vector<char*> argv;
  // The pointers lead into the strings of args, so the program's name has to be inserted before
  // this loop: growing the vector afterwards could move the strings and leave argv dangling.
  for (std::string& a : args) argv.push_back(a.data());
  try {
    ParseOptions(ProgramOptions(), static_cast<int>(argv.size()), argv.data());
  } catch (const UsageError& e) {
    return e.Text(language);
  }
  return "";
}

TEST(CommandLine, EachMistakeNamesTheOption) {
  // The rows also fix which repeats are allowed: --headless twice is accepted, while an option
  // with a value, such as --dir or --status-dump, may be given once. --seed without --headless is
  // refused, yet passes when --help follows it.
  const struct {
    std::vector<std::string> args;
    // Compared in full, so a change of wording in the option rows has to be made here too. An
    // empty message means that the words must be accepted.
    const char* message;
  } cases[] = {
      {{"--dir", "a", "--dir=b"}, "--dir is given twice"},
      {{"--dir"}, "--dir needs a value"},
      {{"--dir="}, "--dir needs a folder"},
      {{"--headless=1"}, "--headless takes no value"},
      {{"-h=1"}, "unknown option \"-h=1\""},
      {{"--threads", "x"}, "--threads needs a whole number from 0 to 1024, not \"x\""},
      {{"--headless", "--keys", " ", "--fullscreen"}, "--scale and --fullscreen are for the window, not --headless"},
      {{"--poster", "800"}, "--poster needs WIDTHxHEIGHT (each 1 to 32766), not \"800\""},
      {{"--poster", "800x"}, "--poster needs WIDTHxHEIGHT (each 1 to 32766), not \"800x\""},
      {{"--poster", "0x600"}, "--poster: the width 0 is not from 1 to 32766"},
      {{"--poster", "800x40000"}, "--poster: the height 40000 is not from 1 to 32766"},
      {{"--headless", "--keys", " ", "--poster", "160X120"}, ""},
      {{"--seed", "1"},
       "--keys, --keys-file, --screenshot, --text-dump, --seed, --patience and --status-dump need --headless"},
      {{"--state-dump", "s.json", "--no-mouse", "--no-status"}, ""},
      {{"--headless", "--keys", "a", "--no-mouse", "--no-status", "--status-dump", "s.txt"}, ""},
      {{"--headless", "--keys", "a", "--status-dump", "a", "--status-dump", "b"}, "--status-dump is given twice"},
      {{"--headless"}, "--headless needs --keys SCRIPT or --keys-file FILE"},
      {{"--headless", "--keys", "a", "--keys-file", "f"}, "give either --keys or --keys-file, not both"},
      {{"--headless", "--headless", "--keys", "a"}, ""},
      {{"--seed", "1", "--help"}, ""},
      {{"--user-folder", "--dir", "a"}, "give either --user-folder or --dir, not both"},
      {{"--user-folder=x"}, "--user-folder takes no value"},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.args), c.message) << c.args.front();
}

// The escapes are the UTF-8 bytes of the Swedish letters, \xC3\xA4 for example being one letter.
// The language is applied when the caught error is turned into text, so the parse itself is the
// same as for English.
TEST(CommandLine, MistakesInSwedish) {
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--dir", "a", "--dir=b"}, "--dir \xC3\xA4r angiven tv\xC3\xA5 g\xC3\xA5nger"},
      {{"--threads", "x"}, "--threads beh\xC3\xB6ver ett heltal fr\xC3\xA5n 0 till 1024, inte \"x\""},
      {{"--headless", "--keys", " ", "--fullscreen"},
       "--scale och --fullscreen g\xC3\xA4ller f\xC3\xB6nstret, inte --headless"},
      {{"--poster", "800"}, "--poster beh\xC3\xB6ver BREDDxH\xC3\x96JD (vardera 1 till 32766), inte \"800\""},
      {{"--lang", "de"}, "--lang ska vara sv eller en, inte \"de\""},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.args, Language::kSwedish), c.message) << c.args.front();
  EXPECT_EQ(ErrorOf({"--lang=fr"}), "--lang needs sv or en, not \"fr\"");
  // Both values are valid here, so the refusal comes from the repeat alone; the later one does not
  // win.
  EXPECT_EQ(ErrorOf({"--lang", "en", "--lang", "sv"}), "--lang is given twice");
}

// The option first, then VELOMI_LANG, then Swedish; the messages of a mistake take the same order,
// read before the options are (a malformed --lang is passed over).
TEST(CommandLine, TheLanguageOfARun) {
  // This argv is used twice, by ParseOptions and further down by CommandLineLanguage, so args must
  // stay alive and unchanged until then.
  std::vector<std::string> args = {"velomi", "--headless", "--lang", "en", "--keys", " "};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  const Options o = ParseOptions(ProgramOptions(), static_cast<int>(argv.size()), argv.data());
  EXPECT_EQ(ChooseLanguage(o, "sv"), Language::kEnglish);
  EXPECT_EQ(ChooseLanguage(Options{}, nullptr), Language::kSwedish);
  // A variable that is set but empty counts as not set.
  EXPECT_EQ(ChooseLanguage(Options{}, ""), Language::kSwedish);
  EXPECT_EQ(ChooseLanguage(Options{}, "en"), Language::kEnglish);
  // The value is matched by case, so "EN" is an error and not a silent fall back to Swedish.
  // ADD_FAILURE only records the failure; it is reached when nothing was thrown.
  try {
    ChooseLanguage(Options{}, "EN");
    ADD_FAILURE() << "VELOMI_LANG=EN accepted";
  } catch (const UsageError& e) {
    EXPECT_EQ(e.Text(Language::kEnglish), "VELOMI_LANG needs sv or en, not \"EN\"");
  }

  EXPECT_EQ(CommandLineLanguage(static_cast<int>(argv.size()), argv.data(), "sv"), Language::kEnglish);
  // None of these words yields a language: xx is not one, --bogus is unknown and the last --lang
  // has no word after it, so the reader must stop at argc. The variable then decides.
  std::vector<std::string> other = {"velomi", "--lang=xx", "--bogus", "--lang"};
  std::vector<char*> otherArgv;
  for (std::string& a : other) otherArgv.push_back(a.data());
  const int argc = static_cast<int>(otherArgv.size());
  EXPECT_EQ(CommandLineLanguage(argc, otherArgv.data(), "en"), Language::kEnglish);
  // Unlike ChooseLanguage, which throws for a bad variable, this function passes over "de" and
  // ends at the default, since it has to find a language for reporting mistakes.
  EXPECT_EQ(CommandLineLanguage(argc, otherArgv.data(), "de"), Language::kSwedish);
  EXPECT_EQ(CommandLineLanguage(argc, otherArgv.data(), nullptr), Language::kSwedish);
}

// A malformed key script is told in the language of the run; the English words are the parser's own.
TEST(CommandLine, KeyScriptMistakesInBothLanguages) {
  const char* scripts[] = {"\xFF",      "ab\xE2\x82\xAC", "{enter",   "{shift+zz}", "{code:256}",
                           "{poll:x}a", "{shot:/a}",      "{nosuch}", "a{poll:3}"};
  // A set keeps one copy of equal texts, so two scripts that got the same Swedish message would
  // make it smaller than the list of scripts.
  std::set<std::string> swedish;
  for (const char* script : scripts) {
    try {
      ParseScript(script);
      ADD_FAILURE() << script << " parsed";
    } catch (const ScriptError& e) {
      EXPECT_EQ(ScriptErrorText(Language::kEnglish, e), e.what()) << script;
      swedish.insert(ScriptErrorText(Language::kSwedish, e));
    }
  }
  // Nine scripts must give nine different texts. A script that parsed by mistake adds none and
  // shows up here as well.
  EXPECT_EQ(swedish.size(), std::size(scripts));
  try {
    // Positions count from 1: "a" and "b" are characters 1 and 2, so the bad word starts at
    // character 3.
    ParseScript("ab{nosuch}");
  } catch (const ScriptError& e) {
    EXPECT_EQ(ScriptErrorText(Language::kSwedish, e), "tangentskript: ett ok\xC3\xA4nt ord {nosuch} vid tecken 3");
  }
}

int RunA(int argc, char** argv) { return argc * 10 + (argv[0][0] == 'a'); }

TEST(CommandLine, SubcommandsAreFoundByTheirWholeName) {
  const Subcommand table[] = {{"a", RunA}, {"render", RunA}};
  // Results are compared by address, so the lookup has to return a pointer into the table it was
  // given and not to a copy.
  EXPECT_EQ(FindSubcommand(table, "a"), &table[0]);
  EXPECT_EQ(FindSubcommand(table, "render"), &table[1]);
  // The beginning of a name is not enough, and neither dashes in front nor an empty word matches a
  // row.
  EXPECT_EQ(FindSubcommand(table, "rend"), nullptr);
  EXPECT_EQ(FindSubcommand(table, "--render"), nullptr);
  EXPECT_EQ(FindSubcommand(table, ""), nullptr);
  // Each row must be found under its own name. If two rows shared a name, one lookup would return
  // the other row and fail; the comparison also needs Subcommands() to refer to the same storage
  // on each call.
  for (const Subcommand& row : Subcommands()) EXPECT_EQ(FindSubcommand(Subcommands(), row.name), &row);
}

}  // namespace
}  // namespace velomi::cli
