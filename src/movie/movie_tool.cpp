/*
 * Runs the movie command: it either draws the frames of a film from keyframes, and encodes them if
 * an output is given, or encodes a folder of frames already drawn. Arguments are parsed through a
 * table of option rows into MovieArgs and checked before drawing or encoding starts. The main
 * thread then draws or reads frames in order and hands them to a FrameWriter, whose own thread
 * writes frame files and feeds the encoder. The output is written under a temporary path and
 * committed after the encoder has finished, so a failure on the way leaves it uncommitted.
 * Problems are thrown as tool errors.
 */
#include "movie/movie_tool.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "cli/command_line.h"
#include "cli/engine_choice.h"
#include "cli/tool_args.h"
#include "cli/tools.h"
#include "cli/view_tools.h"
#include "colour/rotation.h"
#include "core/kinds.h"
#include "movie/film_encoder.h"
#include "movie/frame_files.h"
#include "movie/movie_messages.h"
#include "view/view.h"
#if VELOMI_HAVE_DEEP
#include "deep/deep_picture.h"
#include "deep/program_view.h"
#endif

namespace velomi::movie {

namespace fs = std::filesystem;
using cli::CliMessage;

namespace {

// A frame deeper than doubles can tell is drawn by the deep engine, as velomi render draws the
// frame's PNG (which carries the view with every digit); false for a frame the program's own
// arithmetic draws.
bool DrawDeepFrame(const view::View& frameView, const ProgramState& state, int threads,
                   const std::function<void(int, const std::uint8_t*)>& row) {
#if VELOMI_HAVE_DEEP
  const std::string name = frameView.title.empty() ? std::string("film") : frameView.title;
  try {
    // Asked before anything is drawn, so a false return means that no row has been delivered and
    // the caller can draw the whole frame itself.
    if (!cli::DeepEngineDraws(frameView, state, name)) return false;
    const deep::DeepView dv = deep::DeepViewOf(frameView, state);
    deep::CheckView(dv);
    deep::DrawDeepPicture(dv, state.insideMethod, state.outsideMethod, threads, row, [](int) {});
    return true;
  } catch (const deep::DeepViewError& e) {
    // Deep-engine errors are turned into a failure that names the view, with "film" standing in
    // for an empty title.
    throw deep::DeepViewFailure(name, e);
  }
#else
  (void)frameView;
  (void)state;
  (void)threads;
  (void)row;
  // Without the deep engine built in, the caller's ordinary drawing handles all frames.
  return false;
#endif
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

double ParseSeconds(const std::string& option, const std::string& text) {
  double v = 0;
  const char* end = text.data() + text.size();
  // from_chars stops at the first character it can't use, so "5s" leaves ptr short of the end and
  // is refused. It also accepts "nan" and "inf": `!(v > 0)` catches the first and isfinite the
  // second.
  auto [ptr, ec] = std::from_chars(text.data(), end, v);
  if (text.empty() || ec != std::errc() || ptr != end || !(v > 0) || !std::isfinite(v))
    throw Fail(MovieMessage::kNeedsSeconds, {option, text});
  return v;
}

// A:B or A:B:S.
FrameRange ParseRange(const std::string& text) {
  // "10:20:5" is cut at its colons into 10, 20 and 5, and the last part ends the loop because the
  // search is capped at the text's size. A trailing colon leaves an empty part, which is refused.
  std::vector<int> numbers;
  for (std::size_t from = 0;;) {
    const std::size_t colon = std::min(text.find(':', from), text.size());
    const std::string part = text.substr(from, colon - from);
    long long v = 0;
    const char* end = part.data() + part.size();
    auto [ptr, ec] = std::from_chars(part.data(), end, v);
    // The size test comes before the push, so a fourth part fails here. Holding parts to
    // kMostFrames also keeps the frame loop's additions well within int.
    if (part.empty() || ec != std::errc() || ptr != end || v < 1 || v > kMostFrames || numbers.size() == 3)
      throw Fail(MovieMessage::kFramesForm, {text});
    numbers.push_back(static_cast<int>(v));
    if (colon == text.size()) break;
    from = colon + 1;
  }
  if (numbers.size() < 2 || numbers[1] < numbers[0]) throw Fail(MovieMessage::kFramesForm, {text});
  return {numbers[0], numbers[1], numbers.size() == 3 ? numbers[2] : 1};
}

// A queue of frames between the drawing and the writing thread, a few frames long, so that neither
// waits for the other while both have work.
struct FrameJob {
  FramePicture picture;
  std::string path;  // the frame file to write, or empty
  bool film = true;  // into the film
};

// A bounded queue with one producer and one consumer. mutex_ guards queue_, closed_ and problem_
// while the thread runs; ready_ wakes the writing thread and space_ the drawing one. The
// FilmWriter is borrowed, may be null when only frame files are wanted, and must outlive this
// object.
class FrameWriter {
 public:
  // thread_ is the last member declared, so the mutex, conditions and queue exist before Work
  // starts using them. A new member that Work touches has to go above it.
  FrameWriter(FilmWriter* film) : film_(film), thread_([this] { Work(); }) {}
  ~FrameWriter() { Close(); }

  // False once writing has failed (the problem is then in Problem()).
  bool Push(FrameJob job) {
    std::unique_lock lock(mutex_);
    // Also wakes on a failure; otherwise a full queue whose writer has stopped would block the
    // drawing thread forever.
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
      // Closing doesn't drop frames: the thread works through what is queued and leaves once the
      // queue is empty.
      closed_ = true;
      ready_.notify_one();
    }
    // The joinable test lets the destructor call Close again after an explicit call. After the
    // join, problem_ can be read without the lock.
    if (thread_.joinable()) thread_.join();
    return problem_.empty();
  }
  // Read without the mutex, like the two accessors below, so call them only after Close has joined
  // the thread.
  std::string Problem() const { return problem_; }
  bool FrameFileFailed() const { return frameFileFailed_; }
  const std::string& FailedPath() const { return failedPath_; }

 private:
  // Each waiting job holds a whole picture, about 2 MB of pixels at 1920 x 1080, so the depth
  // bounds memory as well as waiting.
  static constexpr std::size_t kDepth = 3;

  void Work() {
    for (;;) {
      FrameJob job;
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return !queue_.empty() || closed_; });
        // An empty queue after the wait can only mean that it was closed.
        if (queue_.empty()) return;
        job = std::move(queue_.front());
        queue_.pop_front();
        space_.notify_one();
      }
      // The slow file and encoder work runs outside the lock, so that Push can go on meanwhile.
      std::string problem;
      // The frame file is written before the frame goes to the encoder. If the file fails, the
      // frame isn't added to the film.
      if (!job.path.empty() && !WriteFramePng(job.path, job.picture)) {
        problem = "frame";
        frameFileFailed_ = true;
        failedPath_ = job.path;
      } else if (job.film && film_ && !film_->Add(job.picture.pixels.data(), job.picture.colours)) {
        problem = film_->Problem();
        // An empty problem_ means success everywhere in this class, so a failure without a text
        // still needs some word.
        if (problem.empty()) problem = "film";
      }
      if (!problem.empty()) {
        std::lock_guard lock(mutex_);
        // After the first failure the thread ends for good. Waiting jobs are dropped and a blocked
        // Push is woken, finds problem_ set and returns false.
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

// "3, 7-9, 12"
std::string NumberList(const std::vector<int>& numbers) {
  // Expects ascending numbers. For 3, 7, 8, 9, 12 the run from 7 extends j to 9 and gives "7-9",
  // and i resumes at 12. Past 200 characters the list ends in "..." so that a nearly empty folder
  // doesn't fill the terminal.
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
  // Makes one level only; a missing parent is an error. The second is_directory accepts a folder
  // that something else created between the check above and this call.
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
  // A GIF has no codec, so --codec and --quality are not looked at for it.
  if (IsGifOutput(a.output)) return settings;
  settings.codec = a.codec ? FindCodec(*a.codec) : &DefaultCodecFor(a.output);
  if (!settings.codec) throw Fail(MovieMessage::kCodecUnknown, {*a.codec});
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  // Lossless codecs are exempt from the even-size rule.
  if (!settings.codec->lossless && (width % 2 != 0 || height % 2 != 0))
    throw Fail(MovieMessage::kEvenSize, {std::string(settings.codec->name), size});
  if (a.quality) {
    const Codec& c = *settings.codec;
    // The option row only held the number to 0..63; the range that counts depends on the codec,
    // which is known only now.
    if (c.lossless || *a.quality < c.lowestQuality || *a.quality > c.highestQuality)
      throw cli::Fail(CliMessage::kNeedsWholeNumber, {"--quality", std::to_string(c.lowestQuality),
                                                      std::to_string(c.highestQuality), std::to_string(*a.quality)});
    settings.quality = a.quality;
  }
  if (auto problem = FilmProblem(a.output, settings)) {
    // FilmProblem answers with the fixed words "no encoder" and "container", which must match its
    // own spelling. Any other text is shown as the reason FFmpeg can't be used.
    if (*problem == "no encoder") throw Fail(MovieMessage::kCodecMissing, {std::string(settings.codec->name)});
    if (*problem == "container")
      throw Fail(MovieMessage::kCodecNotIn, {std::string(settings.codec->name), Quoted(a.output)});
    throw Fail(MovieMessage::kNoFfmpeg, {*problem});
  }
  return settings;
}

// A keyframe with what is needed to colour it. KeysOf leaves `colours` empty, and MakeFilm fills
// it once the palette choice is known.
struct Key {
  view::View view;
  std::optional<double> seconds;
  cli::LoadedView loaded;  // for its colours
  PaletteStore colours;
};

cli::LoadedView Loaded(const view::View& v, const std::string& folder, std::optional<PaletteStore> pngColours) {
  cli::LoadedView l;
  l.state = view::StateOf(v);
  l.title = v.title;
  l.folder = folder;
  l.pngColours = std::move(pngColours);
  return l;
}

// The keyframes a KEY names: a view (.fid, view PNG, .velomi) or a .velomi list of keyframes.
std::vector<Key> KeysOf(const std::string& path) {
  std::vector<Key> keys;
  std::string ext = fs::path(path).extension().string();
  // Taking unsigned char matters because tolower is undefined for negative values, which bytes of
  // non-ASCII names can be.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  if (ext == ".velomi") {
    // A list gives one Key per entry, with its time if it has one. The other branch gives a single
    // Key without a time.
    const std::string folder = fs::path(path).parent_path().string();
    for (view::Keyframe& k : view::ReadKeyframeFile(path))
      keys.push_back({k.view, k.seconds, Loaded(k.view, folder, std::nullopt), {}});
  } else {
    view::ViewFile file = view::ReadViewFile(path);
    keys.push_back({file.view, std::nullopt, Loaded(file.view, file.folder, file.pngColours), {}});
  }
  for (const Key& k : keys) {
    const Renderer kind = KindOf(k.view.type).renderer;
    if (kind != Renderer::kEscapeTime && kind != Renderer::kNewton)
      throw Fail(MovieMessage::kNotAPlaneView, {Quoted(path)});
  }
  return keys;
}

std::array<std::uint8_t, 768> Rotated(PaletteStore colours, long steps) {
  // Counts on 255 rotations bringing the colours back to the start, so 260 steps cost only 5. The
  // palette is a copy, and the keyframe's own colours stay unrotated.
  for (long i = 0; i < steps % 255; ++i) RotateColoursOnce(colours);
  return cli::EightBitColours(colours);
}

// The progress line of a film on a terminal: the frame, frames a second and the time left (the
// tools' own line says the end).
class FrameProgress {
 public:
  // The count includes both ends: 1:10:4 draws 1, 5 and 9, and (10 - 1) / 4 + 1 = 3. count_ is
  // declared before end_, which is built from it.
  FrameProgress(const FrameRange& frames, bool quiet)
      : frames_(frames),
        count_((frames.last - frames.first) / frames.step + 1),
        shown_(!quiet && ::isatty(STDERR_FILENO) == 1),
        start_(std::chrono::steady_clock::now()),
        end_("movie", CliMessage::kUnitFrames, count_, quiet) {}
  // Frame `number` is done.
  void Done(int number) {
    if (!shown_) return;
    const auto now = std::chrono::steady_clock::now();
    const int done = (number - frames_.first) / frames_.step + 1;
    // Redraws at most ten times a second, but the last frame is always shown so that the line
    // doesn't stop short.
    if (done < count_ && now - lastShown_ < std::chrono::milliseconds(100)) return;
    lastShown_ = now;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    // The average since the start. 3 of 12 frames in 6 seconds is 0.5 a second, so 9 / 0.5 = 18
    // seconds remain, shown as 0:18. Frames found ready count too and raise the rate.
    const double rate = seconds > 0 ? done / seconds : 0;
    const long left = rate > 0 ? static_cast<long>((count_ - done) / rate + 0.5) : 0;
    char rateText[32], leftText[32];
    std::snprintf(rateText, sizeof rateText, "%.2f", rate);
    std::snprintf(leftText, sizeof leftText, "%ld:%02ld", left / 60, left % 60);
    std::fprintf(
        stderr, "\r%s ",
        Say(MovieMessage::kProgress, {std::to_string(number), std::to_string(frames_.last), rateText, leftText})
            .c_str());
    std::fflush(stderr);
  }
  void Finish(const std::string& what) { end_.Finish(what); }

 private:
  FrameRange frames_;
  int count_;
  bool shown_;
  std::chrono::steady_clock::time_point start_, lastShown_;
  cli::Progress end_;
};

int Assemble(const MovieArgs& a) {
  if (!a.keys.empty()) throw Fail(MovieMessage::kAssembleNoKeys);
  if (a.output.empty()) throw Fail(MovieMessage::kNeedsOutput);
  const std::string dir = *a.assemble;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) throw Fail(MovieMessage::kNotAFolder, {Quoted(dir)});
  // The map sorts by frame number, so the lowest-numbered file becomes the reference for the
  // others whatever order the folder lists them in.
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
    const std::optional<FrameTag> tag = ParseFrameTag(ChunkText(header, kFrameChunkKey));
    // The number in the tag must match the one in the name, which catches a renamed or copied
    // frame that would otherwise land in the wrong place.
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
  // Missing frames are judged by the count in the tags, not by the highest file found, so a film
  // cut off at its end is noticed too.
  for (int n = 1; n <= film->frames; ++n)
    if (!files.count(n)) missing.push_back(n);
  if (!missing.empty())
    throw Fail(MovieMessage::kFramesMissing, {Quoted(dir), NumberList(missing), std::to_string(film->frames)});

  // Has to wait until here because the size and the rate come from the frames themselves.
  const FilmSettings settings = CheckedSettings(a, width, height, film->fps);
  if (!a.force) cli::RefuseExistingOutput(a.output);
  cli::OutputFile out(a.output, a.force ? Replace::kRegularFile : Replace::kNever);
  std::unique_ptr<FilmWriter> writer = OpenFilm(out.TempPath(), a.output, settings);
  FrameProgress progress({1, film->frames, 1}, a.quiet);
  bool ok = true;
  {
    // This scope makes the writing thread end before the encoder is finished. If a read below
    // throws, the destructor joins the thread while `writer` still exists.
    FrameWriter frames(writer.get());
    for (int n = 1; ok && n <= film->frames; ++n) {
      // The path stays empty, so the frame files are read but not written again.
      FrameJob job;
      if (auto problem = ReadFramePng(files[n], job.picture, true))
        throw Fail(MovieMessage::kFrameUnreadable, {Quoted(files[n]), *problem});
      ok = frames.Push(std::move(job));
      progress.Done(n);
    }
    // Close stands first so that it runs even when Push has failed; only then may Problem be read.
    ok = frames.Close() && ok;
    if (!ok) throw Fail(MovieMessage::kEncoderFailed, {Quoted(a.output), frames.Problem()}, 1);
  }
  if (!writer->Finish()) throw Fail(MovieMessage::kEncoderFailed, {Quoted(a.output), writer->Problem()}, 1);
  // The commit comes last, after the encoder has written its ending.
  out.CommitOrFail();
  progress.Finish(Say(MovieMessage::kFilmMade, {a.output, std::to_string(film->frames), std::to_string(width),
                                                std::to_string(height), std::to_string(film->fps)}));
  return 0;
}

int MakeFilm(const MovieArgs& a) {
  // The keyframes, their colours, and the fingerprint of the film.
  std::vector<Key> keys;
  for (const std::string& path : a.keys)
    for (Key& k : KeysOf(path)) keys.push_back(std::move(k));
  if (keys.size() < 2) throw Fail(MovieMessage::kNeedsTwoKeys);
  if (a.frames && !a.output.empty()) throw Fail(MovieMessage::kFramesNoOutput);
  if (a.frames && !a.framesDir) throw Fail(MovieMessage::kFramesNeedsDir);
  if (!a.frames && a.output.empty()) throw Fail(MovieMessage::kNeedsOutput);
  // Keyframes that all have times are reached at those times (scaled to --seconds when given).
  std::vector<double> times;
  // If even one keyframe has no time, `times` stays empty and FilmPath spaces the keyframes
  // evenly. Equal times are refused, since no film time would lie between them.
  if (std::all_of(keys.begin(), keys.end(), [](const Key& k) { return k.seconds.has_value(); })) {
    for (const Key& k : keys) {
      if (!times.empty() && !(*k.seconds > times.back())) throw Fail(MovieMessage::kKeyTimesRise);
      times.push_back(*k.seconds);
    }
  }
  // Named ints, not a structured binding: the frame lambdas below capture them.
  const std::pair<int, int> size = FilmSize(a);
  const int width = size.first, height = size.second;
  const int frames = FilmFrames(a, static_cast<int>(keys.size()),
                                times.empty() ? std::nullopt : std::optional<double>(times.back() - times.front()));
  const FrameRange range = a.frames.value_or(FrameRange{1, frames, 1});
  // Only the end needs checking, as ParseRange has already made the start at least 1 and no later
  // than the end.
  if (range.last > frames) {
    std::string given = std::to_string(range.first) + ":" + std::to_string(range.last);
    if (range.step != 1) given += ":" + std::to_string(range.step);
    throw Fail(MovieMessage::kFramesBeyond, {given, std::to_string(frames)});
  }
  std::optional<FilmSettings> settings;
  // Checked before the folder is made and drawing begins, so a bad codec or size doesn't surface
  // after hours of work.
  if (!a.output.empty()) settings = CheckedSettings(a, width, height, a.fps);

  // The fingerprint chains size, frame count, rate, cycling and limit rule, then each keyframe's
  // text, time and colours in order. It goes into the frame tags, so a change to one of them keeps
  // frames of the earlier film from being reused. A new setting that alters the pictures belongs
  // in it as well.
  std::uint64_t film = Hash(std::to_string(width) + "x" + std::to_string(height) + " " + std::to_string(frames) + " " +
                            std::to_string(a.fps) + " " + std::to_string(a.cycle.value_or(-1)) + " " +
                            (a.limit == LimitRule::kAuto ? "auto" : "keys"));
  std::vector<view::View> views;
  for (Key& key : keys) {
    std::string paletteName, note;
    // The colours must be chosen before they are hashed below and before the frame loop rotates
    // them.
    key.colours = cli::ChooseColours(key.loaded, a.palette, paletteName, note);
    if (!note.empty() && !a.quiet) std::fprintf(stderr, "velomi movie: %s\n", note.c_str());
    film = Hash(view::VelomiText(key.view) + (key.seconds ? std::to_string(*key.seconds) : ""), film);
    const auto bytes = cli::EightBitColours(key.colours);
    film = Hash(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), film);
    views.push_back(key.view);
  }
  // Passing the rate as the number of easing frames makes each gentle end one second long.
  const FilmPath path(views, times, frames, a.fps);

  std::optional<cli::OutputFile> out;
  if (settings) {
    if (!a.force) cli::RefuseExistingOutput(a.output);
    out.emplace(a.output, a.force ? Replace::kRegularFile : Replace::kNever);
  }
  // The frames folder: the one given, else one beside the film that goes when the film is done.
  const bool ownFolder = !a.framesDir;
  const std::string dir = a.framesDir ? *a.framesDir : a.output + ".frames";
  MakeFolder(dir);
  std::unique_ptr<FilmWriter> writer;
  if (settings) {
    writer = OpenFilm(out->TempPath(), a.output, *settings);
    if (!writer->Problem().empty()) throw Fail(MovieMessage::kEncoderFailed, {Quoted(a.output), writer->Problem()}, 1);
  }

  FrameProgress progress(range, a.quiet);
  int drawn = 0, found = 0;
  {
    FrameWriter frameWriter(writer.get());
    bool ok = true;
    for (int number = range.first; ok && number <= range.last; number += range.step) {
      // File names and tags count from 1, while the path and the clock count from 0.
      const int k = number - 1;
      const FrameSpot spot = path.SpotOf(k);
      const Key& key = keys[static_cast<std::size_t>(spot.fieldsKey)];
      // The frame's view, and the record velomi render makes of it when it reads the frame's PNG.
      const view::View frameView = path.FrameView(k, width, height, a.limit);
      const ProgramState state = view::StateOf(frameView);
      // The rotation is worked out from the frame's own time, not from the previous frame, so a
      // part drawn with --frames gets the same colours as in a full run.
      const long steps = a.cycle ? RotationSteps(*a.cycle, static_cast<double>(k) / a.fps) : 0;
      FrameJob job;
      job.film = static_cast<bool>(writer);
      // The order of these chunks matters: SameTexts compares them one by one with those read back
      // from an existing file, the frame tag last.
      job.picture.texts = view::PictureTexts(state, frameView);
      job.picture.texts.push_back({kFrameChunkKey, FrameTagText({number, frames, a.fps, HashText(film)})});
      job.picture.colours = Rotated(key.colours, steps);
      const std::string file = (fs::path(dir) / FrameFileName(number)).string();
      // A frame drawn before with this view, in this film, is taken as it is.
      FramePicture present;
      // ReadFramePng returns nothing on success, hence the negation; a missing or damaged file
      // simply leads to drawing. Pixels are read only when a film is being made, as the comparison
      // itself needs just the header.
      if (!ReadFramePng(file, present, job.film) && SameTexts(present.texts, job.picture.texts) &&
          present.width == width && present.height == height && present.colours == job.picture.colours) {
        ++found;
        if (!job.film) {
          progress.Done(number);
          continue;
        }
        // The path stays empty, so the file found isn't written again and only the encoder gets
        // the frame.
        job.picture.pixels = std::move(present.pixels);
      } else {
        ++drawn;
        job.picture.width = width;
        job.picture.height = height;
        job.picture.pixels.resize(static_cast<std::size_t>(width) * height);
        // Rows are placed by their number y, so this doesn't depend on the order in which they
        // arrive.
        const auto row = [&](int y, const std::uint8_t* pixels) {
          std::copy(pixels, pixels + width, job.picture.pixels.begin() + static_cast<std::ptrdiff_t>(y) * width);
        };
        if (!DrawDeepFrame(frameView, state, a.picture.threads, row))
          cli::DrawPicture(state, a.picture, row, [](int) {});
        job.path = file;
      }
      job.picture.width = width;
      job.picture.height = height;
      ok = frameWriter.Push(std::move(job));
      progress.Done(number);
    }
    // The thread must have ended before the failure details are read. A frame file that can't be
    // written is reported by its own path, anything else as an encoding failure.
    ok = frameWriter.Close() && ok;
    if (!ok) {
      if (frameWriter.FrameFileFailed())
        throw cli::Fail(CliMessage::kCannotBeWritten, {Quoted(frameWriter.FailedPath())}, 1);
      throw Fail(MovieMessage::kEncoderFailed, {Quoted(a.output), frameWriter.Problem()}, 1);
    }
  }
  if (writer) {
    if (!writer->Finish()) throw Fail(MovieMessage::kEncoderFailed, {Quoted(a.output), writer->Problem()}, 1);
    out->CommitOrFail();
    if (ownFolder) {
      std::error_code ec;
      // Runs only after the commit, so a failed run leaves its frames for the next one to reuse.
      // Just the names this film can have are removed, not whatever else the folder holds.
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

namespace {

using V = const std::string&;
using Row = cli::OptionRow<MovieArgs>;
constexpr cli::OptionScope kAny = cli::OptionScope::Any;

// One row per option: its names, whether it takes a value, its scope, a test for having been given
// or null, the setter and the value's name in both languages. The setters check what can be judged
// from one value alone; rules between options are left to ParseMovieArgs and the two film
// functions.
const Row kMovieRows[] = {
    cli::kHelpRow<MovieArgs>,
    {"--output", "-o", true, kAny, nullptr, [](MovieArgs& a, V, V v) { a.output = v; }, {"FILM", "FILM"}},
    cli::kSizeRow<MovieArgs>,
    {"--fps",
     "",
     true,
     kAny,
     nullptr,
     [](MovieArgs& a, V o, V v) { a.fps = cli::ParseNumber<int>(o, v, 1, 240); },
     {"N", "N"}},
    {"--seconds",
     "",
     true,
     kAny,
     [](const MovieArgs& a) { return a.seconds.has_value(); },
     [](MovieArgs& a, V o, V v) { a.seconds = ParseSeconds(o, v); },
     {"S", "S"}},
    {"--per-key",
     "",
     true,
     kAny,
     [](const MovieArgs& a) { return a.perKey.has_value(); },
     [](MovieArgs& a, V o, V v) { a.perKey = ParseSeconds(o, v); },
     {"S", "S"}},
    {"--cycle",
     "",
     true,
     kAny,
     nullptr,
     [](MovieArgs& a, V o, V v) { a.cycle = cli::ParseNumber<int>(o, v, 0, 9); },
     {"0..9", "0..9"}},
    {"--codec",
     "",
     true,
     kAny,
     nullptr,
     [](MovieArgs& a, V, V v) {
       // Refused while parsing, so an unknown codec is reported even when the output turns out to
       // be a GIF.
       if (!FindCodec(v)) throw Fail(MovieMessage::kCodecUnknown, {v});
       a.codec = v;
     },
     {"h264|vp9|av1|ffv1", "h264|vp9|av1|ffv1"}},
    {"--quality",
     "",
     true,
     kAny,
     nullptr,
     [](MovieArgs& a, V o, V v) { a.quality = cli::ParseNumber<int>(o, v, 0, 63); },
     {"Q", "Q"}},
    {"--limit",
     "",
     true,
     kAny,
     nullptr,
     [](MovieArgs& a, V, V v) {
       if (v != "auto" && v != "keys") throw Fail(MovieMessage::kLimitRule, {v});
       a.limit = v == "auto" ? LimitRule::kAuto : LimitRule::kKeys;
     },
     {"auto|keys", "auto|keys"}},
    cli::kPaletteRow<MovieArgs>,
    {"--frames-dir",
     "",
     true,
     kAny,
     nullptr,
     [](MovieArgs& a, V o, V v) {
       if (v.empty()) throw cli::UsageError(CliMessage::kNeedsFolder, {o});
       a.framesDir = v;
     },
     {"DIR", "MAPP"}},
    {"--frames",
     "",
     true,
     kAny,
     nullptr,
     [](MovieArgs& a, V, V v) { a.frames = ParseRange(v); },
     {"A:B[:S]", "A:B[:S]"}},
    {"--assemble", "", true, kAny, nullptr, [](MovieArgs& a, V, V v) { a.assemble = v; }, {"DIR", "MAPP"}},
    {"--preview", "", false, kAny, nullptr, [](MovieArgs& a, V, V) { a.preview = true; }},
    cli::kQuietRow<MovieArgs>,
    {"--force", "", false, kAny, nullptr, [](MovieArgs& a, V, V) { a.force = true; }},
};

}  // namespace

cli::ToolRows<MovieArgs> MovieRows() { return kMovieRows; }

MovieArgs ParseMovieArgs(int argc, char** argv, bool& help) {
  MovieArgs a;
  // Words that aren't options become keyframes in the order given, which is the order of the film.
  cli::ReadToolArgs<MovieArgs>(kMovieRows, argc, argv, a, [](MovieArgs& a, V word) { a.keys.push_back(word); });
  help = a.help;
  // Returns before the checks below, so help is shown even beside options that contradict each
  // other.
  if (help) return a;
  a.picture.threads = a.threads.value_or(0);
  if (a.seconds && a.perKey) throw Fail(MovieMessage::kSecondsOrPerKey);
  return a;
}

std::pair<int, int> FilmSize(const MovieArgs& a) {
  auto [w, h] = a.size.value_or(kDefaultFilmSize);
  // Dividing before doubling makes the sides even: 1920 x 1080 becomes 480 x 270, and a side of
  // 1366 goes to 341, then 170, then 340. Very small sides stop at 2.
  if (a.preview) {
    // A quarter of each side, kept even for the 4:2:0 codecs.
    w = std::max(2, w / 4 / 2 * 2);
    h = std::max(2, h / 4 / 2 * 2);
  }
  return {w, h};
}

int FilmFrames(const MovieArgs& a, int keys, std::optional<double> timed) {
  // --seconds is the whole film and --per-key is multiplied by the gaps between keyframes: 3
  // keyframes at 5 seconds and 30 frames a second give 2 * 5 * 30 = 300 frames. Either one
  // outranks the keyframes' own times.
  const double segments = std::max(1, keys - 1);
  double seconds = kDefaultSecondsPerKey * segments;
  if (a.seconds)
    seconds = *a.seconds;
  else if (a.perKey)
    seconds = *a.perKey * segments;
  else if (timed)
    seconds = *timed;
  const double frames = std::round(seconds * a.fps);
  // Compared as doubles before any conversion, because a huge duration wouldn't fit an int. The
  // cap of 1e15 keeps the number in the message convertible too.
  if (!(frames <= kMostFrames))
    throw Fail(MovieMessage::kTooManyFrames,
               {std::to_string(static_cast<long long>(std::min(frames, 1e15))), std::to_string(kMostFrames)});
  // FilmPath also works with at least 2 frames, so both must agree on the minimum.
  return std::max(2, static_cast<int>(frames));
}

long RotationSteps(int speed, double seconds) {
  // One step a frame of velomi cycle's GIF, whose delay is the pause of the speed.
  const double pauseMs = 10.0 * cli::CycleFrameDelay(speed);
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
    // Stands ahead of both modes, so it has taken effect before keyframes, frames or the output
    // are opened.
    cli::EnterToolFolder(a);
    return a.assemble ? Assemble(a) : MakeFilm(a);
  });
}

}  // namespace velomi::movie
