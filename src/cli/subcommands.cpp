/*
 * Keeps the fixed table of subcommands, with the optional tools present only when built in, and
 * finds a row by exact name. A found row is a pointer into the table passed in, valid as long as
 * that table is.
 */
#include "cli/subcommands.h"

#include "cli/palette.h"
#include "cli/tools.h"
#if VELOMI_HAVE_EXPLORE
#include "explore/explore.h"
#endif
#if VELOMI_HAVE_MOVIE
#include "movie/movie_tool.h"
#endif

namespace velomi::cli {
namespace {

// One row per subcommand: {"name", RunName} (and its action words).
constexpr Subcommand kSubcommands[] = {
    {"palette", RunPalette, 1}, {"render", RunRender}, {"cycle", RunCycle}, {"view", RunViewTool}, {"info", RunInfo},
#if VELOMI_HAVE_EXPLORE
    {"explore", RunExplore},
#endif
#if VELOMI_HAVE_MOVIE
    {"movie", movie::RunMovie},
#endif
};

}  // namespace

std::span<const Subcommand> Subcommands() { return kSubcommands; }

const Subcommand* FindSubcommand(std::span<const Subcommand> table, std::string_view name) {
  // The empty test comes first because front() needs a character.
  if (name.empty() || name.front() == '-') return nullptr;
  for (const Subcommand& row : table)
    if (row.name == name) return &row;
  return nullptr;
}

}  // namespace velomi::cli
