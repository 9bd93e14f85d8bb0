#include "movie/movie_tool.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "cli/tools.h"
#include "cli/view_tools.h"
#include "colour/rotation.h"
#include "core/kinds.h"
#include "movie/film_encoder.h"
#include "movie/frame_files.h"
#include "movie/movie_messages.h"

namespace velomi::movie {

namespace fs = std::filesystem;
using cli::CliMessage;

namespace {

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

double ParseSeconds(const std::string& option, const std::string& text) {
  double v = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, v);
  if (text.empty() || ec != std::errc() || ptr != end || !(v > 0) || !std::isfinite(v))
    throw Fail(MovieMessage::kNeedsSeconds, {option, text});
  return v;
}

std::pair<int, int> ParseRange(const std::string& text) {
  const auto colon = text.find(':');
  auto number = [&](const std::string& part) {
    long long v = 0;
    const char* end = part.data() + part.size();
    auto [ptr, ec] = std::from_chars(part.data(), end, v);
    if (part.empty() || ec != std::errc() || ptr != end || v < 1 || v > kMostFrames)
      throw Fail(MovieMessage::kFramesForm, {text});
    return static_cast<int>(v);
  };
  if (colon == std::string::npos) throw Fail(MovieMessage::kFramesForm, {text});
  const int a = number(text.substr(0, colon)), b = number(text.substr(colon + 1));
  if (b < a) throw Fail(MovieMessage::kFramesForm, {text});
  return {a, b};
}

// A queue of frames between the drawing and the writing thread, a few frames long, so that neither
// waits for the other while both have work.
struct FrameJob {
  FramePicture picture;
  std::string path;  // the frame file to write, or empty
  bool film = true;  // into the film
};

class FrameWriter {
 public:
  FrameWriter(FilmWriter* film) : film_(film), thread_([this] { Work(); }) {}
  ~FrameWriter() { Close(); }

  // False once writing has failed (the problem is then in Problem()).
  bool Push(FrameJob job) {
    std::unique_lock lock(mutex_);
    space_.wait(lock, [&] { return queue_.size() < kDepth || !problem_.empty(); });
    if (!problem_.empty()) return false;
    queue_.push_back(std::move(job));
    ready_.notify_one();
    return true;
  }
  // Waits for every frame to be written; false when anything failed.
  bool Close() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
      ready_.notify_one();
    }
    if (thread_.joinable()) thread_.join();
    return problem_.empty();
  }
  std::string Problem() const { return problem_; }
  bool FrameFileFailed() const { return frameFileFailed_; }
  const std::string& FailedPath() const { return failedPath_; }

 private:
  static constexpr std::size_t kDepth = 3;

  void Work() {
    for (;;) {
      FrameJob job;
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return !queue_.empty() || closed_; });
        if (queue_.empty()) return;
        job = std::move(queue_.front());
        queue_.pop_front();
        space_.notify_one();
      }
      std::string problem;
      if (!job.path.empty() && !WriteFramePng(job.path, job.picture)) {
        problem = "frame";
        frameFileFailed_ = true;
        failedPath_ = job.path;
      } else if (job.film && film_ && !film_->Add(job.picture.pixels.data(), job.picture.colours)) {
        problem = film_->Problem();
        if (problem.empty()) problem = "film";
      }
      if (!problem.empty()) {
        std::lock_guard lock(mutex_);
        problem_ = problem;
        queue_.clear();
        space_.notify_all();
        return;
      }
    }
  }

  FilmWriter* film_;
  std::mutex mutex_;
  std::condition_variable ready_, space_;
  std::deque<FrameJob> queue_;
  bool closed_ = false;
  std::string problem_;
  bool frameFileFailed_ = false;
  std::string failedPath_;
  std::thread thread_;
};

// The view lines as a PNG carries them.
std::string LinesText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// "3, 7-9, 12"
std::string NumberList(const std::vector<int>& numbers) {
  std::string text;
  for (std::size_t i = 0; i < numbers.size();) {
    std::size_t j = i;
    while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1) ++j;
    if (!text.empty()) text += ", ";
    text += std::to_string(numbers[i]);
    if (j > i) text += "-" + std::to_string(numbers[j]);
    i = j + 1;
    if (text.size() > 200 && i < numbers.size()) {
      text += ", ...";
      break;
    }
  }
  return text;
}

void MakeFolder(const std::string& dir) {
  std::error_code ec;
  if (fs::exists(dir, ec)) {
    if (!fs::is_directory(dir, ec)) throw Fail(MovieMessage::kNotAFolder, {Quoted(dir)});
    return;
  }
  if (!fs::create_directory(dir, ec) && !fs::is_directory(dir))
    throw Fail(MovieMessage::kCannotMakeFolder, {Quoted(dir), ec.message()});
}

// The film settings for an output, checked; throws the problem.
FilmSettings CheckedSettings(const MovieArgs& a, int width, int height, int fps) {
  FilmSettings settings;
  settings.width = width;
  settings.height = height;
  settings.fps = fps;
  settings.fast = a.preview;
  if (!IsGifOutput(a.output) && !IsFilmOutput(a.output)) throw Fail(MovieMessage::kOutputKind, {Quoted(a.output)});
  if (IsGifOutput(a.output)) return settings;
  settings.codec = a.codec ? FindCodec(*a.codec) : &DefaultCodecFor(a.output);
  if (!settings.codec) throw Fail(MovieMessage::kCodecUnknown, {*a.codec});
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  if (!settings.codec->lossless && (width % 2 != 0 || height % 2 != 0))
    throw Fail(MovieMessage::kEvenSize, {std::string(settings.codec->name), size});
  if (a.quality) {
    const Codec& c = *settings.codec;
    if (c.lossless || *a.quality < c.lowestQuality || *a.quality > c.highestQuality)
      throw cli::Fail(CliMessage::kNeedsWholeNumber, {"--quality", std::to_string(c.lowestQuality),
                                                      std::to_string(c.highestQuality), std::to_string(*a.quality)});
    settings.quality = a.quality;
  }
  if (auto problem = FilmProblem(a.output, settings)) {
    if (*problem == "no encoder") throw Fail(MovieMessage::kCodecMissing, {std::string(settings.codec->name)});
    throw Fail(MovieMessage::kCodecNotIn, {std::string(settings.codec->name), Quoted(a.output)});
  }
  return settings;
}

struct Key {
  cli::LoadedView view;
  std::vector<std::string> lines;
  PaletteStore colours;
};

std::array<std::uint8_t, 768> Rotated(PaletteStore colours, long steps) {
  for (long i = 0; i < steps % 255; ++i) RotateColoursOnce(colours);
  return cli::EightBitColours(colours);
}

int Assemble(const MovieArgs& a) {
  if (!a.keys.empty()) throw Fail(MovieMessage::kAssembleNoKeys);
  if (a.output.empty()) throw Fail(MovieMessage::kNeedsOutput);
  const std::string dir = *a.assemble;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) throw Fail(MovieMessage::kNotAFolder, {Quoted(dir)});
  std::map<int, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir, ec))
    if (auto n = FrameNumberOfName(entry.path().filename().string())) files[*n] = entry.path().string();
  if (files.empty()) throw Fail(MovieMessage::kNoFrames, {Quoted(dir)});
  // Every frame's place in its film, read before anything is written.
  std::optional<FrameTag> film;
  std::string firstPath;
  int width = 0, height = 0;
  for (const auto& [number, path] : files) {
    FramePicture header;
    if (auto problem = ReadFramePng(path, header, false))
      throw Fail(MovieMessage::kFrameUnreadable, {Quoted(path), *problem});
    const std::optional<FrameTag> tag = ParseFrameTag(header.tagText);
    if (!tag || tag->number != number) throw Fail(MovieMessage::kFrameNotOfFilm, {Quoted(path), kFrameChunkKey});
    if (!film) {
      film = tag;
      firstPath = path;
      width = header.width;
      height = header.height;
    } else if (tag->film != film->film || tag->frames != film->frames || tag->fps != film->fps ||
               header.width != width || header.height != height) {
      throw Fail(MovieMessage::kFramesOfTwoFilms, {Quoted(firstPath), Quoted(path)});
    }
  }
  std::vector<int> missing;
  for (int n = 1; n <= film->frames; ++n)
    if (!files.count(n)) missing.push_back(n);
  if (!missing.empty())
    throw Fail(MovieMessage::kFramesMissing, {Quoted(dir), NumberList(missing), std::to_string(film->frames)});

  const FilmSettings settings = CheckedSettings(a, width, height, film->fps);
  cli::OutputFile out(a.output);
  InstallFrameCleanup();
  std::unique_ptr<FilmWriter> writer = OpenFilm(out.TempPath(), a.output, settings);
  cli::Progress progress("movie", CliMessage::kUnitFrames, film->frames, a.quiet);
  bool ok = true;
  {
    FrameWriter frames(writer.get());
    for (int n = 1; ok && n <= film->frames; ++n) {
      FrameJob job;
      if (auto problem = ReadFramePng(files[n], job.picture, true))
        throw Fail(MovieMessage::kFrameUnreadable, {Quoted(files[n]), *problem});
      ok = frames.Push(std::move(job));
      progress.Advance(n);
    }
    ok = frames.Close() && ok;
    if (!ok) throw Fail(MovieMessage::kEncoderFailed, {Quoted(a.output), frames.Problem()}, 1);
  }
  if (!writer->Finish()) throw Fail(MovieMessage::kEncoderFailed, {Quoted(a.output), writer->Problem()}, 1);
  if (!out.Commit()) throw cli::Fail(CliMessage::kCannotBeWritten, {Quoted(a.output)}, 1);
  progress.Finish(Say(MovieMessage::kFilmMade, {a.output, std::to_string(film->frames), std::to_string(width),
                                                std::to_string(height), std::to_string(film->fps)}));
  return 0;
}

int MakeFilm(const MovieArgs& a) {
  if (a.keys.size() < 2) throw Fail(MovieMessage::kNeedsTwoKeys);
  if (a.frames && !a.output.empty()) throw Fail(MovieMessage::kFramesNoOutput);
  if (a.frames && !a.framesDir) throw Fail(MovieMessage::kFramesNeedsDir);
  if (!a.frames && a.output.empty()) throw Fail(MovieMessage::kNeedsOutput);
  const auto [width, height] = FilmSize(a);
  const int frames = FilmFrames(a);
  const int first = a.frames ? a.frames->first : 1;
  const int last = a.frames ? a.frames->second : frames;
  if (last > frames)
    throw Fail(MovieMessage::kFramesBeyond,
               {std::to_string(first) + ":" + std::to_string(last), std::to_string(frames)});
  std::optional<FilmSettings> settings;
  if (!a.output.empty()) settings = CheckedSettings(a, width, height, a.fps);

  // The keyframes, their colours, and the fingerprint of the film.
  std::vector<Key> keys;
  std::vector<std::vector<std::string>> keyLines;
  std::uint64_t film = Hash(std::to_string(width) + "x" + std::to_string(height) + " " + std::to_string(frames) + " " +
                            std::to_string(a.fps) + " " + std::to_string(a.cycle.value_or(-1)) + " " +
                            (a.limit == LimitRule::kAuto ? "auto" : "keys"));
  for (const std::string& path : a.keys) {
    Key key{cli::ReadView(path), cli::ReadViewLines(path), {}};
    const Renderer kind = KindOf(key.view.state.fractalType).renderer;
    if (kind != Renderer::kEscapeTime && kind != Renderer::kNewton)
      throw Fail(MovieMessage::kNotAPlaneView, {Quoted(path)});
    std::string paletteName, note;
    key.colours = cli::ChooseColours(key.view, a.palette, paletteName, note);
    if (!note.empty() && !a.quiet) std::fprintf(stderr, "velomi movie: %s\n", note.c_str());
    film = Hash(LinesText(key.lines), film);
    const auto bytes = cli::EightBitColours(key.colours);
    film = Hash(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), film);
    keyLines.push_back(key.lines);
    keys.push_back(std::move(key));
  }
  const FilmPath path(keyLines, frames, a.fps);

  std::optional<cli::OutputFile> out;
  if (settings) out.emplace(a.output);
  // The frames folder: the one given, else one beside the film that goes when the film is done.
  const bool ownFolder = !a.framesDir;
  const std::string dir = a.framesDir ? *a.framesDir : a.output + ".frames";
  MakeFolder(dir);
  std::unique_ptr<FilmWriter> writer;
  if (settings) {
    writer = OpenFilm(out->TempPath(), a.output, *settings);
    if (!writer->Problem().empty()) throw Fail(MovieMessage::kEncoderFailed, {Quoted(a.output), writer->Problem()}, 1);
  }
  InstallFrameCleanup();

  const int count = last - first + 1;
  cli::Progress progress("movie", CliMessage::kUnitFrames, count, a.quiet);
  int drawn = 0, found = 0;
  {
    FrameWriter frameWriter(writer.get());
    bool ok = true;
    for (int number = first; ok && number <= last; ++number) {
      const int k = number - 1;
      const FrameSpot spot = path.SpotOf(k);
      const Key& key = keys[static_cast<std::size_t>(spot.fieldsKey)];
      const std::vector<std::string> lines = path.FrameLines(k, width, height, a.limit);
      const long steps = a.cycle ? RotationSteps(*a.cycle, static_cast<double>(k) / a.fps) : 0;
      FrameJob job;
      job.film = static_cast<bool>(writer);
      job.picture.viewText = LinesText(lines);
      job.picture.tagText = FrameTagText({number, frames, a.fps, HashText(film)});
      job.picture.colours = Rotated(key.colours, steps);
      const std::string file = (fs::path(dir) / FrameFileName(number)).string();
      // A frame drawn before with this view, in this film, is taken as it is.
      FramePicture present;
      if (!ReadFramePng(file, present, job.film) && present.viewText == job.picture.viewText &&
          present.tagText == job.picture.tagText && present.width == width && present.height == height &&
          present.colours == job.picture.colours) {
        ++found;
        if (!job.film) {
          progress.Advance(number - first + 1);
          continue;
        }
        job.picture.pixels = std::move(present.pixels);
      } else {
        ++drawn;
        const cli::LoadedView view = cli::ViewOfLines(lines, key.view.folder);
        job.picture.width = width;
        job.picture.height = height;
        job.picture.pixels.resize(static_cast<std::size_t>(width) * height);
        cli::DrawPicture(
            view.state, a.picture,
            [&](int y, const std::uint8_t* row) {
              std::copy(row, row + width, job.picture.pixels.begin() + static_cast<std::ptrdiff_t>(y) * width);
            },
            [](int) {});
        job.path = file;
      }
      job.picture.width = width;
      job.picture.height = height;
      ok = frameWriter.Push(std::move(job));
      progress.Advance(number - first + 1);
    }
    ok = frameWriter.Close() && ok;
    if (!ok) {
      if (frameWriter.FrameFileFailed())
        throw cli::Fail(CliMessage::kCannotBeWritten, {Quoted(frameWriter.FailedPath())}, 1);
      throw Fail(MovieMessage::kEncoderFailed, {Quoted(a.output), frameWriter.Problem()}, 1);
    }
  }
  if (writer) {
    if (!writer->Finish()) throw Fail(MovieMessage::kEncoderFailed, {Quoted(a.output), writer->Problem()}, 1);
    if (!out->Commit()) throw cli::Fail(CliMessage::kCannotBeWritten, {Quoted(a.output)}, 1);
    if (ownFolder) {
      std::error_code ec;
      for (int number = 1; number <= frames; ++number) fs::remove(fs::path(dir) / FrameFileName(number), ec);
      fs::remove(dir, ec);  // only when nothing else is in it
    }
    progress.Finish(Say(MovieMessage::kFilmMade, {a.output, std::to_string(frames), std::to_string(width),
                                                  std::to_string(height), std::to_string(a.fps)}));
  } else {
    progress.Finish(Say(MovieMessage::kFramesMade, {std::to_string(drawn), std::to_string(found), dir}));
  }
  return 0;
}

}  // namespace

MovieArgs ParseMovieArgs(int argc, char** argv, bool& help) {
  MovieArgs a;
  cli::ArgReader args(argc, argv);
  std::string arg;
  auto flag = [&](bool& into) {
    if (args.HasInline()) throw cli::Fail(CliMessage::kTakesNoValue, {arg});
    into = true;
  };
  while (args.Next(arg)) {
    if (arg == "--help" || arg == "-h") {
      help = true;
      return a;
    } else if (arg == "-o" || arg == "--output") {
      a.output = args.Value(arg);
    } else if (arg == "--size") {
      int w = 0, h = 0;
      cli::ParseSize(arg, args.Value(arg), w, h);
      a.size = {w, h};
    } else if (arg == "--fps") {
      a.fps = static_cast<int>(cli::ParseWhole(arg, args.Value(arg), 1, 240));
    } else if (arg == "--seconds") {
      a.seconds = ParseSeconds(arg, args.Value(arg));
    } else if (arg == "--per-key") {
      a.perKey = ParseSeconds(arg, args.Value(arg));
    } else if (arg == "--cycle") {
      a.cycle = static_cast<int>(cli::ParseWhole(arg, args.Value(arg), 0, 9));
    } else if (arg == "--codec") {
      a.codec = args.Value(arg);
      if (!FindCodec(*a.codec)) throw Fail(MovieMessage::kCodecUnknown, {*a.codec});
    } else if (arg == "--quality") {
      a.quality = static_cast<int>(cli::ParseWhole(arg, args.Value(arg), 0, 63));
    } else if (arg == "--limit") {
      const std::string v = args.Value(arg);
      if (v != "auto" && v != "keys") throw Fail(MovieMessage::kLimitRule, {v});
      a.limit = v == "auto" ? LimitRule::kAuto : LimitRule::kKeys;
    } else if (arg == "--palette") {
      a.palette = args.Value(arg);
    } else if (arg == "--frames-dir") {
      a.framesDir = args.Value(arg);
      if (a.framesDir->empty()) throw cli::Fail(CliMessage::kNeedsFolder, {arg});
    } else if (arg == "--frames") {
      a.frames = ParseRange(args.Value(arg));
    } else if (arg == "--assemble") {
      a.assemble = args.Value(arg);
    } else if (arg == "--threads") {
      a.picture.threads = static_cast<int>(cli::ParseWhole(arg, args.Value(arg), 0, 1024));
    } else if (arg == "--preview") {
      flag(a.preview);
    } else if (arg == "--quiet") {
      flag(a.quiet);
    } else if (!arg.empty() && arg[0] == '-') {
      throw cli::Fail(CliMessage::kUnknownOption, {arg});
    } else {
      a.keys.push_back(arg);
    }
  }
  if (a.seconds && a.perKey) throw Fail(MovieMessage::kSecondsOrPerKey);
  return a;
}

std::pair<int, int> FilmSize(const MovieArgs& a) {
  auto [w, h] = a.size.value_or(kDefaultFilmSize);
  if (a.preview) {
    // A quarter of each side, kept even for the 4:2:0 codecs.
    w = std::max(2, w / 4 / 2 * 2);
    h = std::max(2, h / 4 / 2 * 2);
  }
  return {w, h};
}

int FilmFrames(const MovieArgs& a) {
  const double segments = std::max<double>(1, static_cast<double>(a.keys.size()) - 1);
  const double seconds = a.seconds ? *a.seconds : a.perKey.value_or(kDefaultSecondsPerKey) * segments;
  const double frames = std::round(seconds * a.fps);
  if (!(frames <= kMostFrames))
    throw Fail(MovieMessage::kTooManyFrames,
               {std::to_string(static_cast<long long>(std::min(frames, 1e15))), std::to_string(kMostFrames)});
  return std::max(2, static_cast<int>(frames));
}

long RotationSteps(int speed, double seconds) {
  const i16 delay = RotationDelayOfKey(static_cast<u8>('0' + speed), kStartRotationDelay);
  const double pauseMs = std::max(10, 2 * static_cast<int>(delay));
  return static_cast<long>(std::floor(seconds * 1000.0 / pauseMs + 1e-9));
}

int RunMovie(int argc, char** argv) {
  return cli::RunTool("movie", argc, argv, [&]() {
    bool help = false;
    const MovieArgs a = ParseMovieArgs(argc, argv, help);
    if (help) {
      std::fputs(Say(MovieMessage::kUsage).c_str(), stdout);
      return 0;
    }
    return a.assemble ? Assemble(a) : MakeFilm(a);
  });
}

}  // namespace velomi::movie
