// velomi explore [VIEW] [--size WxH] [--fullscreen] [--threads N] [--lang sv|en]
//                [--headless --events FILE [--out DIR]]
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "cli/tool_args.h"
#include "explore/session.h"

namespace velomi::explore {

struct ExploreArgs : cli::ToolArgs {
  std::string view;  // empty: the start view
  std::optional<std::pair<int, int>> size;
  bool fullscreen = false, headless = false;
  std::optional<std::string> events;
  std::string out = ".";
  cli::PictureOptions picture;  // --points, --seed of attractor and IFS pictures
};
// The explorer's own option rows (the global ones come from cli::GlobalRows).
cli::ToolRows<ExploreArgs> ExploreRows();
// Reads the command line (argv[0] is "explore"); throws cli::ToolError. `help` is set on --help.
ExploreArgs ParseExploreArgs(int argc, char** argv, bool& help);

// The view to start with and its colours: VIEW (a plane picture) at `size`, or the start view.
struct StartPoint {
  View view;
  PaletteStore colours;
  std::string note;  // where the colours came from when not the named palette
};
StartPoint LoadStart(const ExploreArgs& args, int width, int height);

// Replays the events of --events and writes each resting picture into --out: exit code.
int RunHeadless(const ExploreArgs& args, Language language);
// The window: exit code.
int RunWindow(const ExploreArgs& args, Language language);

// The JSON line of a resting picture: its file, its view at full precision, and the timings.
std::string RestLine(const std::string& picture, const Frame& frame, const Session& session, const Timings& t);

}  // namespace velomi::explore

namespace velomi::cli {
int RunExplore(int argc, char** argv);
}
