// velomi movie: zoom films through keyframes, every frame the picture velomi render draws of the
// frame's view; frames spread over several runs (--frames A:B[:S], --frames-dir) and put together
// (--assemble).
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/picture.h"
#include "cli/tool_args.h"
#include "movie/film_path.h"

namespace velomi::movie {

// The frames a run draws: A to B (from 1, both included), every S-th.
struct FrameRange {
  int first = 1, last = 1, step = 1;
};

struct MovieArgs : cli::ToolArgs {
  std::vector<std::string> keys;
  std::string output;
  std::optional<std::pair<int, int>> size;
  int fps = 30;
  std::optional<double> seconds, perKey;
  std::optional<int> cycle;  // the speed digit of the colour cycling
  std::optional<std::string> codec;
  std::optional<int> quality;
  LimitRule limit = LimitRule::kAuto;
  std::optional<std::string> palette;
  std::optional<std::string> framesDir;
  std::optional<FrameRange> frames;
  std::optional<std::string> assemble;
  bool preview = false, quiet = false;
  bool force = false;  // an existing FILM may be replaced
  cli::PictureOptions picture;
};

// The tool's own option rows (the global ones come from cli::GlobalRows), for its usage and the manual.
cli::ToolRows<MovieArgs> MovieRows();
// Reads the command line (argv[0] is "movie"); `help` is set when --help comes first. Throws the
// tool's ToolError without touching a file.
MovieArgs ParseMovieArgs(int argc, char** argv, bool& help);

// The film's size and frame count for the arguments (defaults, --preview).
inline constexpr std::pair<int, int> kDefaultFilmSize{1920, 1080};
inline constexpr double kDefaultSecondsPerKey = 5;
std::pair<int, int> FilmSize(const MovieArgs& a);
// `keys`: the keyframes' count; `timed`: the time from the first to the last keyframe when they
// all have times.
int FilmFrames(const MovieArgs& a, int keys, std::optional<double> timed);

// The colour-cycling steps done by film time `seconds` at speed digit `speed`, as the colour
// cycling takes them: one step per pause of its speed (at least 10 ms).
long RotationSteps(int speed, double seconds);

int RunMovie(int argc, char** argv);

}  // namespace velomi::movie
