// The option rows are the one source of the command lines: the usage texts (both languages) and the
// manual page name exactly the options the rows read, and the global options are taken by every
// command, before or after a tool's name.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/messages.h"
#include "cli/options.h"
#include "cli/palette.h"
#include "cli/tool_args.h"
#include "cli/view_tools.h"
#include "support/harness.h"
#include "support/manual_page.h"
#include "support/run_binary.h"
#if VELOMI_HAVE_EXPLORE
#include "explore/explore.h"
#endif
#if VELOMI_HAVE_MOVIE
#include "movie/movie_tool.h"
#endif

namespace velomi::cli {
namespace {

std::string ManualSection(const std::string& heading) {
  const std::string section = test::ManualSection(heading);
  EXPECT_FALSE(section.empty()) << heading;
  return section;
}

std::set<std::string> NamesIn(const std::string& text) { return test::OptionNamesIn(text); }

template <typename Args>
std::set<std::string> RowNames(std::span<const OptionRow<Args>> rows) {
  std::set<std::string> names;
  for (const auto& row : rows) {
    names.insert(std::string(row.name));
    if (!row.alias.empty()) names.insert(std::string(row.alias));
  }
  return names;
}

TEST(OptionRows, TheProgramsUsageListAndManualNameEveryRowOnce) {
  const auto rows = ProgramOptions();
  std::multiset<std::string> listed(ProgramUsageOrder().begin(), ProgramUsageOrder().end());
  std::multiset<std::string> named;
  for (const OptionSpec& row : rows) named.insert(std::string(row.name));
  EXPECT_EQ(listed, named);
  for (const Language language : {Language::kEnglish, Language::kSwedish}) {
    const std::string usage = UsageText(language);
    for (const OptionSpec& row : rows) {
      EXPECT_FALSE(row.help.In(language).empty()) << row.name;
      const std::string line = OptionListLine(row.name, row.value.In(language), row.help.In(language));
      EXPECT_NE(usage.find(line), std::string::npos) << line;
    }
  }
  // The manual's OPTIONS: one entry per row, the first line of each naming it.
  const std::string options = ManualSection("OPTIONS");
  std::set<std::string> entries;
  std::istringstream lines(options);
  std::string line;
  bool afterTp = false;
  while (std::getline(lines, line)) {
    if (afterTp)
      for (const std::string& n : NamesIn(line)) entries.insert(n);
    afterTp = line == ".TP";
  }
  EXPECT_EQ(entries, RowNames(rows));
}

struct ToolText {
  const char* name;
  std::set<std::string> rows;                                 // the tool's own
  std::vector<std::pair<std::string, std::string>> shown[2];  // name or alias, value; English, Swedish
  std::string usage[2];
};

template <typename Args>
ToolText Tool(const char* name, std::span<const OptionRow<Args>> rows, const std::string& english,
              const std::string& swedish) {
  ToolText t{name, RowNames(rows), {}, {english, swedish}};
  for (const auto& row : rows) {
    if (row.stops) continue;  // --help, told apart from the options
    for (int k = 0; k < 2; ++k) {
      const Language language = k == 0 ? Language::kEnglish : Language::kSwedish;
      t.shown[k].push_back(
          {std::string(row.alias.empty() ? row.name : row.alias), std::string(row.value.In(language))});
      t.shown[k].push_back({std::string(row.name), std::string(row.value.In(language))});
    }
  }
  return t;
}

std::string ToolUsage(CliMessage usage, Language language) {
  SetToolLanguage(language);
  return Say(usage);
}

TEST(OptionRows, EachToolsUsageAndManualNameItsRows) {
  const std::set<std::string> globals = RowNames(GlobalRows<GlobalOptions>());
  const ToolText tools[] = {
      Tool<RenderArgs>("render", RenderRows(), ToolUsage(CliMessage::kRenderUsage, Language::kEnglish),
                       ToolUsage(CliMessage::kRenderUsage, Language::kSwedish)),
      Tool<CycleArgs>("cycle", CycleRows(), ToolUsage(CliMessage::kCycleUsage, Language::kEnglish),
                      ToolUsage(CliMessage::kCycleUsage, Language::kSwedish)),
      Tool<ViewArgs>("view", ViewRows(), ToolUsage(CliMessage::kViewUsage, Language::kEnglish),
                     ToolUsage(CliMessage::kViewUsage, Language::kSwedish)),
      Tool<InfoArgs>("info", InfoRows(), ToolUsage(CliMessage::kInfoUsage, Language::kEnglish),
                     ToolUsage(CliMessage::kInfoUsage, Language::kSwedish)),
      Tool<PaletteRequest>("palette", PaletteRows(), PaletteUsage(Language::kEnglish),
                           PaletteUsage(Language::kSwedish)),
  };
  const std::string manual = ManualSection("PICTURE TOOLS") + ManualSection("PALETTE TOOLS");
  const std::set<std::string> inManual = NamesIn(manual);
  for (const ToolText& t : tools) {
    for (int k = 0; k < 2; ++k) {
      // Each own row shown with its value's name ("-o OUT.png", "[--size WxH]", "--force").
      for (std::size_t i = 0; i < t.shown[k].size(); i += 2) {
        const auto& [shortName, value] = t.shown[k][i];
        const std::string a = value.empty() ? shortName : shortName + " " + value;
        const std::string b = value.empty() ? t.shown[k][i + 1].first : t.shown[k][i + 1].first + " " + value;
        EXPECT_TRUE(t.usage[k].find(a) != std::string::npos || t.usage[k].find(b) != std::string::npos)
            << t.name << ": " << a << "\n"
            << t.usage[k];
      }
      // And nothing the rows do not read.
      for (const std::string& n : NamesIn(t.usage[k]))
        EXPECT_TRUE(t.rows.count(n) || globals.count(n)) << t.name << " shows " << n;
    }
    for (const std::string& n : t.rows) EXPECT_TRUE(inManual.count(n) || n == "--output") << t.name << ": " << n;
  }
  // The manual says the global options of every tool.
  for (const std::string& n : globals) EXPECT_TRUE(inManual.count(n)) << n;
}

// One usage text a tool: two texts merged into one would say two different command lines.
TEST(OptionRows, EachToolsUsageSaysOneCommandLine) {
  for (const CliMessage usage :
       {CliMessage::kRenderUsage, CliMessage::kCycleUsage, CliMessage::kViewUsage, CliMessage::kInfoUsage}) {
    for (const auto& [language, word] :
         {std::pair{Language::kEnglish, "Usage:"}, {Language::kSwedish, "Anv\u00e4ndning:"}}) {
      const std::string text = ToolUsage(usage, language);
      EXPECT_EQ(text.rfind(word, 0), 0u) << text;
      EXPECT_EQ(text.find(word, 1), std::string::npos) << text;
    }
  }
}

// Every row that takes a value refuses an empty one, given as "--name=" or as an empty word after
// it: a mistake naming the option (its own check's words, or "needs a value").
template <typename Args>
void ExpectEveryValueRowRefusesEmpty(const char* command, std::span<const OptionRow<Args>> rows) {
  for (const auto& table : {GlobalRows<Args>(), rows}) {
    for (const OptionRow<Args>& row : table) {
      if (!row.takesValue) continue;
      const std::string name(row.name);
      for (std::vector<std::string> args : {std::vector<std::string>{command, name + "="}, {command, name, ""}}) {
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        Args a;
        std::string mistake;
        try {
          ReadCommandLine<Args>({GlobalRows<Args>(), rows}, static_cast<int>(argv.size()), argv.data(), a);
        } catch (const UsageError& e) {
          mistake = e.Text(Language::kEnglish);
        } catch (const ToolError& e) {
          if (e.code == kExitMistake) mistake = e.message;
        } catch (const PaletteFailure& e) {
          if (e.code == kExitMistake && e.usage) mistake = e.message;
        } catch (...) {
          ADD_FAILURE() << command << " " << args[1] << ": another exception";
        }
        EXPECT_NE(mistake.find(name), std::string::npos) << command << " " << args[1] << " was taken: " << mistake;
      }
    }
  }
}

TEST(OptionRows, NoOptionTakesAnEmptyValue) {
  SetToolLanguage(Language::kEnglish);
  ExpectEveryValueRowRefusesEmpty<Options>("velomi", ProgramOptions());
  ExpectEveryValueRowRefusesEmpty<RenderArgs>("render", RenderRows());
  ExpectEveryValueRowRefusesEmpty<CycleArgs>("cycle", CycleRows());
  ExpectEveryValueRowRefusesEmpty<ViewArgs>("view", ViewRows());
  ExpectEveryValueRowRefusesEmpty<InfoArgs>("info", InfoRows());
  ExpectEveryValueRowRefusesEmpty<PaletteRequest>("palette", PaletteRows());
#if VELOMI_HAVE_EXPLORE
  ExpectEveryValueRowRefusesEmpty<explore::ExploreArgs>("explore", explore::ExploreRows());
#endif
#if VELOMI_HAVE_MOVIE
  ExpectEveryValueRowRefusesEmpty<movie::MovieArgs>("movie", movie::MovieRows());
#endif
  // The window's file options as a run gives them: one line and a usage exit, no file-system words.
  test::TempFolder folder;
  const test::BinaryResult r = test::RunBinaryAsGiven(folder.path(), {"--lang", "en", "--state-dump="});
  EXPECT_FALSE(folder.Has("s.json"));
  EXPECT_EQ(r.code, kExitMistake);
  EXPECT_EQ(r.err, "velomi: --state-dump needs a value\nTry \"velomi --help\".\n");
}

}  // namespace
}  // namespace velomi::cli
