// velomi movie run as a user runs it: every frame is the picture velomi render draws of the
// frame's view, the films decode to those frames (exactly for the lossless codec), frames spread
// over parallel workers assemble to the same film, and mistakes leave nothing behind.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>

#include "cli/picture.h"
#include "cli/tool_support.h"
#include "cli/view_tools.h"
#include "core/arith.h"
#include "movie/frame_files.h"
#include "view/view.h"

namespace velomi::e2e {
namespace {

using movie::FrameFileName;
using movie::FramePicture;
using movie::ReadFramePng;

// The lines that Key writes for the corner, the step and the constant go through this one format,
// so the keyframes' numbers all have the same form.
std::string RealLine(double v) { return FixedText(v, 18, 20); }

// Builds a keyframe as the bytes of a definition file, from thirteen lines whose order is the
// format: title, type, left, top, step, the two colourings, size, palette, constant and limit. The
// size is fixed at 640 x 480, so the view's plane width is step * 640: the step 0.0078125 gives 5,
// and 0.1 / 640 gives 0.1.
std::string Key(int type, double left, double top, double step, double re = 0, double im = 0, int inside = 1,
                int outside = 1) {
  return DefinitionFile({"key", std::to_string(type), RealLine(left), RealLine(top), RealLine(step),
                         std::to_string(inside), std::to_string(outside), "640", "480", "VELOMI.PAL", RealLine(re),
                         RealLine(im), "200"});
}

// The default view and one inside it near the seahorses.
const std::string kWhole = Key(101, -2.5, 1.875, 0.0078125);
// Spans -0.80 to -0.70 across and 0.2 down to 0.125, a fiftieth of the width of kWhole.
const std::string kSeahorse = Key(101, -0.80, 0.2, 0.1 / 640);
// Spans -0.7465 to -0.7445 across and 0.1 down to 0.0985. That is just below the bottom edge of
// kSeahorse (0.125), so a path from there to here shifts sideways in the plane as well as zooming.
const std::string kDeeper = Key(101, -0.7465, 0.1, 0.002 / 640);

// A .velomi list of keyframes with their times.
std::string KeyframeList(const std::vector<std::pair<double, std::string>>& keys) {
  // Lines takes the file's bytes apart again, because a view is built from separate lines. The
  // keyframes keep the order in which they are passed, and the callers give rising times.
  std::vector<view::Keyframe> frames;
  for (const auto& [seconds, fid] : keys) frames.push_back({seconds, view::ViewFromDefinitionLines(Lines(fid))});
  return view::KeyframeText(frames);
}

// 8 frames of 48 x 36 (2 seconds at 4 frames a second).
const std::vector<std::string> kSmall = {"--size", "48x36", "--fps", "4", "--seconds", "2", "--threads", "2"};
// Must stay the product of --fps and --seconds in kSmall (4 * 2). The tests use it both as the
// expected count and as the number of the last frame file.
constexpr int kFrames = 8;

// Puts the subcommand in front and runs in the test's own work folder, so the relative names in
// the arguments refer to files written through f.
ToolRun Movie(const UserFolder& f, std::vector<std::string> args) {
  args.insert(args.begin(), "movie");
  return RunTool(f.work(), args);
}

// Takes the first list by value and returns it with the second appended, so shared constants such
// as kSmall stay unchanged and calls can be nested.
std::vector<std::string> With(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Uses EXPECT rather than ASSERT because an ASSERT cannot stand in a function that returns a
// value. After a failed read the test is marked failed but goes on with whatever the picture then
// holds.
FramePicture Frame(const fs::path& path) {
  FramePicture p;
  const auto problem = ReadFramePng(path.string(), p, true);
  EXPECT_FALSE(problem) << path << ": " << problem.value_or("");
  return p;
}

// Turns colour numbers into RGB bytes through the frame's own colour table, which holds three
// bytes per entry: a pixel of number 5 takes bytes 15, 16 and 17. The result has the same packed
// layout as Decoded::frames, so the two compare directly.
std::vector<std::uint8_t> Rgb(const FramePicture& p) {
  std::vector<std::uint8_t> rgb(p.pixels.size() * 3);
  for (std::size_t i = 0; i < p.pixels.size(); ++i)
    for (int c = 0; c < 3; ++c) rgb[3 * i + c] = p.colours[3 * p.pixels[i] + c];
  return rgb;
}

// ---- decoding a film through libavformat ------------------------------------------------------

struct Decoded {
  // These defaults are also the result of a film that cannot be opened, so such a film shows up as
  // zero size and zero frames in the checks that follow.
  int width = 0, height = 0;
  AVRational rate{0, 1};
  // In the order the decoder gives them out, rows packed with no padding: 48 x 36 makes 5184
  // bytes.
  std::vector<std::vector<std::uint8_t>> frames;  // RGB24
};

// Reads packets of the best video stream, hands them to the decoder, and converts the frames that
// come out to RGB24. Returns an empty result when the file does not open or has no video stream;
// the callers notice this by the frame count.
Decoded Decode(const fs::path& path) {
  Decoded d;
  av_log_set_level(AV_LOG_ERROR);  // the decoders' greetings
  AVFormatContext* format = nullptr;
  // A failed open frees the context itself, so this return has nothing to close, unlike the one
  // after the stream search.
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return d;
  // Reads ahead in the file to fill in what the header may leave out, so it comes before the
  // stream is chosen and its frame rate is taken.
  avformat_find_stream_info(format, nullptr);
  const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (index < 0) {
    avformat_close_input(&format);
    return d;
  }
  AVStream* stream = format->streams[index];
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  AVCodecContext* context = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(context, stream->codecpar);
  avcodec_open2(context, codec, nullptr);
  d.width = context->width;
  d.height = context->height;
  d.rate = stream->avg_frame_rate;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  SwsContext* scale = nullptr;
  // Empties the decoder. One packet may yield no frame, one or several, so the loop runs until the
  // decoder asks for more input or reports the end. Called after each packet sent, it also keeps
  // the decoder ready to accept the next one.
  auto take = [&]() {
    while (avcodec_receive_frame(context, frame) == 0) {
      // The first call creates the scaler from null, and later calls reuse it while size and pixel
      // format stay the same. The size is not changed here, only the pixel format. Full chroma
      // interpolation and accurate rounding keep the conversion's own error small, which matters
      // for the exact comparison.
      scale = sws_getCachedContext(scale, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                   frame->width, frame->height, AV_PIX_FMT_RGB24,
                                   SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
      std::vector<std::uint8_t> rgb(3 * static_cast<std::size_t>(frame->width) * frame->height);
      std::uint8_t* planes[1] = {rgb.data()};
      const int strides[1] = {3 * frame->width};
      sws_scale(scale, frame->data, frame->linesize, 0, frame->height, planes, strides);
      d.frames.push_back(std::move(rgb));
    }
  };
  while (av_read_frame(format, packet) >= 0) {
    // Packets of other streams are passed over, but they still reach the unref below.
    if (packet->stream_index == index) {
      avcodec_send_packet(context, packet);
      take();
    }
    // av_read_frame hands over a new reference on each turn, so the old one has to be released
    // here or its data would leak.
    av_packet_unref(packet);
  }
  // A null packet tells the decoder that the input has ended. Codecs that hold frames back for
  // reordering release them only now; without this and the last take() the film would seem to lack
  // its final frames.
  avcodec_send_packet(context, nullptr);
  take();
  // Still null if no frame was decoded, which sws_freeContext accepts.
  sws_freeContext(scale);
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&context);
  avformat_close_input(&format);
  return d;
}

// Peak signal-to-noise ratio in decibels, higher meaning more alike. Both pictures must have the
// same length, and not be empty.
double Psnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  double sum = 0;
  // The bytes are promoted to int before the subtraction, so a negative difference does not wrap
  // round.
  for (std::size_t i = 0; i < a.size(); ++i) sum += (a[i] - b[i]) * (a[i] - b[i]);
  const double mse = sum / static_cast<double>(a.size());
  // Equal pictures would divide by zero, so they get the fixed value 99. A mean squared error of
  // 650.25, which is an error of 25.5 on the scale to 255, gives 10 * log10(100) = 20, the least
  // the film test accepts.
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// ---- the tests --------------------------------------------------------------------------------

struct PathCase {
  // Shown as the trace of a failure, since all the cases run inside one test.
  const char* name;
  // Written to the work folder and passed to the tool in this order, which is the order of the
  // path.
  std::vector<std::pair<std::string, std::string>> keys;  // file name, bytes
  std::vector<std::string> options;
  bool asPng = false;  // the first keyframe given as velomi render's PNG of it
};

// A keyframe's .velomi text.
std::string VelomiOf(const std::string& fid) { return view::VelomiText(view::ViewFromDefinitionLines(Lines(fid))); }

#if VELOMI_HAVE_DEEP
// Below the doubles' reach (a zoom from 10^-18 to 10^-20 wide at the tip of the filament at c = i)
// the frames come from the deep engine: each is what velomi render draws of the frame's PNG, and
// the picture has detail that doubles, which see one column there, cannot give.
TEST(MovieTool, FramesBeyondTheDoublesAreTheDeepEnginesRenders) {
  UserFolder f;
  // The coordinates are passed as text because a double could not hold them: near 1 neighbouring
  // doubles are about 2.2e-16 apart, far more than the 3.6e-19 added to the top.
  const auto key = [](const char* left, const char* top, const char* step) {
    view::View v;
    v.type = 101;
    v.left = left;
    v.top = top;
    v.step = step;
    v.width = 48;
    v.height = 36;
    v.maxIter = 600;
    return view::VelomiText(v);
  };
  // Both views are centred on c = i. Here half the width is 24 * 2e-20 = 4.8e-19 and half the
  // height 18 * 2e-20 = 3.6e-19, which are just the offsets of left and top. The second view has
  // the same centre and is a hundred times narrower.
  f.Write("a.velomi", key("-4.8e-19", "1.00000000000000000036", "2e-20"));
  f.Write("b.velomi", key("-4.8e-21", "1.0000000000000000000036", "2e-22"));
  // No -o is given, so the run is only asked for frames. They stay in the folder for the checks
  // below.
  const ToolRun run =
      Movie(f, With({"a.velomi", "b.velomi", "--limit", "keys", "--frames", "1:8", "--frames-dir", "frames", "--quiet"},
                    kSmall));
  ASSERT_EQ(run.code, 0) << run.err;
  // The two ends and a frame between them, where the view is computed by the path rather than
  // given as a keyframe.
  for (int n : {1, 4, 8}) {
    const std::string name = "frames/" + FrameFileName(n);
    const FramePicture frame = Frame(f.work() / name);
    const ToolRun render = RunTool(f.work(), {"render", name, "-o", "r.png", "--force", "--quiet"});
    ASSERT_EQ(render.code, 0) << render.err;
    // Compares colour numbers, not colours. The render knows the view only from the frame's PNG,
    // so a coordinate rounded when it was stored would show here as well.
    EXPECT_EQ(test::ReadPng((f.work() / "r.png").string()).samples, frame.pixels) << name;
    const ToolRun info = RunTool(f.work(), {"info", name});
    EXPECT_NE(info.out.find("Drawn by:        the deep engine"), std::string::npos) << info.out;
    std::size_t differentNeighbours = 0;
    for (std::size_t i = 1; i < frame.pixels.size(); ++i) differentNeighbours += frame.pixels[i] != frame.pixels[i - 1];
    // There are 1728 pixels, so at least 87 neighbours must differ. If all columns were alike,
    // each row would have one colour and only the 35 steps from one row to the next could differ,
    // so such a picture fails.
    EXPECT_GT(differentNeighbours, frame.pixels.size() / 20) << name;
  }
}
#endif

// Compares the frames in three ways: all of them with a picture drawn inside the test, three
// frames of the first case with the binary's render, and the colour tables of the cycling case
// with those of a GIF from velomi cycle.
TEST(MovieTool, EveryFrameIsTheRenderOfItsView) {
  const std::vector<PathCase> cases = {
      {"zoom in", {{"a.fid", kWhole}, {"b.fid", kSeahorse}}, {}},
      {"zoom out", {{"a.fid", kSeahorse}, {"b.fid", kWhole}}, {}},
      {"pan", {{"a.fid", kWhole}, {"b.fid", Key(101, -2.0, 1.5, 0.0078125)}}, {}},
      {"three keys", {{"a.fid", kWhole}, {"b.fid", kSeahorse}, {"c.fid", kDeeper}}, {"--limit", "keys"}},
      {"julia",
       {{"a.fid", Key(102, -2, 1.5, 4.0 / 640, -0.8, 0.156, 2, 3)},
        {"b.fid", Key(102, -1, 0.75, 2.0 / 640, -0.75, 0.11, 2, 3)}},
       {}},
      {"cycling", {{"a.fid", kWhole}, {"b.fid", kSeahorse}}, {"--cycle", "7"}},
      {"keyframe list", {{"list.velomi", KeyframeList({{0.0, kWhole}, {0.5, kSeahorse}, {2.0, kDeeper}})}}, {}},
      {"a view PNG and a .velomi view", {{"a.fid", kWhole}, {"b.velomi", VelomiOf(kSeahorse)}}, {}, true},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.name);
    UserFolder f;
    std::vector<std::string> args;
    for (const auto& [name, bytes] : c.keys) {
      f.Write(name, bytes);
      args.push_back(name);
    }
    // Replaces the first argument by a PNG rendered from it, so the path starts from the view
    // carried in a picture instead of a definition file.
    if (c.asPng) {
      ASSERT_EQ(RunTool(f.work(), {"render", args[0], "-o", "a.png", "--quiet"}).code, 0);
      args[0] = "a.png";
    }
    const ToolRun run =
        Movie(f, With(With(args, {"--frames", "1:8", "--frames-dir", "frames"}), With(kSmall, c.options)));
    ASSERT_EQ(run.code, 0) << run.err;
    std::vector<std::uint8_t> previousColours;
    bool coloursMoved = false;
    for (int n = 1; n <= kFrames; ++n) {
      const fs::path file = f.work() / "frames" / FrameFileName(n);
      const FramePicture frame = Frame(file);
      ASSERT_EQ(frame.width, 48);
      ASSERT_EQ(frame.height, 36);
      // It carries its view whole, which the reader takes first.
      EXPECT_FALSE(movie::ChunkText(frame, view::kVelomiChunkKey).empty());
      // The frame's view, drawn as velomi render draws it.
      const cli::LoadedView view = cli::ReadView(file.string());
      std::vector<std::uint8_t> expected;
      cli::PictureOptions o;
      o.threads = 1;
      // Rows are appended as they arrive, 48 bytes of colour numbers each, so the comparison
      // relies on their coming from top to bottom.
      cli::DrawPicture(
          view.state, o, [&](int, const std::uint8_t* row) { expected.insert(expected.end(), row, row + 48); },
          [](int) {});
      EXPECT_EQ(frame.pixels, expected) << "frame " << n;
      const std::vector<std::uint8_t> colours(frame.colours.begin(), frame.colours.end());
      // The first frame has nothing before it to compare with, hence the test for n > 1.
      if (n > 1 && colours != previousColours) coloursMoved = true;
      previousColours = colours;
    }
    // Checks both directions: the colours have to change somewhere in the cycling film, and have
    // to stay the same through all the others.
    EXPECT_EQ(coloursMoved, c.options.size() == 2 && c.options[0] == "--cycle");
    // Compares addresses, which works because c is a reference into the vector. The binary is
    // started for the first case only.
    if (&c == &cases.front()) {
      // And the binary itself, on the first, a middle and the last frame.
      for (int n : {1, 5, 8}) {
        const std::string name = "frames/" + FrameFileName(n);
        // r.png is written anew for each of the three frames, hence --force.
        const ToolRun render = RunTool(f.work(), {"render", name, "-o", "r.png", "--force", "--quiet"});
        ASSERT_EQ(render.code, 0) << render.err;
        EXPECT_EQ(test::ReadPng((f.work() / "r.png").string()).samples, Frame(f.work() / name).pixels) << name;
      }
      const ToolRun info = RunTool(f.work(), {"info", "frames/" + FrameFileName(1)});
      EXPECT_NE(info.out.find("Drawn by:        the program's own engine"), std::string::npos) << info.out;
    }
    if (c.options.size() == 2 && c.options[0] == "--cycle") {
      // The colours of the frame at film time t are those velomi cycle shows at that time: its
      // GIF's frame floor(t / delay).
      const ToolRun cycle = RunTool(f.work(), {"cycle", "a.fid", "-o", "c.gif", "--speed", c.options[1], "--frames",
                                               "60", "--size", "8x6", "--quiet"});
      ASSERT_EQ(cycle.code, 0) << cycle.err;
      int error = 0;
      GifFileType* gif = DGifOpenFileName((f.work() / "c.gif").c_str(), &error);
      ASSERT_NE(gif, nullptr);
      // Loads all the images at once; SavedImages and the extension blocks read below are filled
      // by this call.
      ASSERT_EQ(DGifSlurp(gif), GIF_OK);
      GraphicsControlBlock control{};
      ASSERT_EQ(DGifSavedExtensionToGCB(gif, 0, &control), GIF_OK);
      // The delay is the divisor below, so a zero has to stop the test here.
      ASSERT_GT(control.DelayTime, 0);
      for (int n = 1; n <= kFrames; ++n) {
        // GIF delays are in hundredths of a second, and frame n stands at (n - 1) * 25 of them.
        // With a delay of 5, for instance, frame 4 stands at 75 and must show image 15. The
        // integer division gives the image still on screen at a time between two changes.
        const int shown = (n - 1) * 100 / 4 / control.DelayTime;  // 4 frames a second
        ASSERT_LT(shown, gif->ImageCount);
        const ColorMapObject* map = gif->SavedImages[shown].ImageDesc.ColorMap;
        ASSERT_NE(map, nullptr);
        std::vector<std::uint8_t> expected;
        for (int i = 0; i < 256; ++i)
          expected.insert(expected.end(), {map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue});
        const FramePicture frame = Frame(f.work() / "frames" / FrameFileName(n));
        EXPECT_EQ(std::vector<std::uint8_t>(frame.colours.begin(), frame.colours.end()), expected) << "frame " << n;
      }
      DGifCloseFile(gif, &error);
    }
  }
}

// Lossy codecs cannot be compared byte for byte, so their frames have to be close to their own PNG
// and closer to it than to any other. The lossless codec has to give back the very bytes.
TEST(MovieTool, FilmsOfEveryCodecDecodeToTheirFrames) {
  UserFolder f;
  f.Write("a.fid", kWhole);
  f.Write("b.fid", kSeahorse);
  struct Case {
    std::string output;
    std::vector<std::string> options;
    int width, height;
    // Set only for ffv1, whose decoded RGB must equal the PNGs' exactly.
    bool exact;
  };
  const std::vector<Case> cases = {
      {"zoom.mp4", {}, 48, 36, false},   // H.264 by default
      {"zoom.webm", {}, 48, 36, false},  // VP9 by default
      {"zoom.mkv", {"--codec", "av1"}, 48, 36, false},
      {"big.webm", {"--codec", "av1"}, 64, 64, false},
      {"exact.mkv", {"--codec", "ffv1"}, 48, 36, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
    // Named after the size, so the 48 x 36 films and the GIF further down share one folder of
    // frames, while the 64 x 64 film gets its own.
    const std::string dir = "frames" + size;
    const std::vector<std::string> args = {"a.fid", "b.fid", "--frames-dir", dir, "-o",        c.output, "--size", size,
                                           "--fps", "4",     "--seconds",    "2", "--threads", "2"};
    const ToolRun run = Movie(f, With(args, c.options));
    ASSERT_EQ(run.code, 0) << run.err;
    const Decoded d = Decode(f.work() / c.output);
    EXPECT_EQ(d.width, c.width);
    EXPECT_EQ(d.height, c.height);
    EXPECT_EQ(d.rate.num, 4);
    EXPECT_EQ(d.rate.den, 1);
    // Stops the test on a wrong count, because the loops below index d.frames up to kFrames.
    ASSERT_EQ(d.frames.size(), static_cast<std::size_t>(kFrames));
    // Loaded in full beforehand, since a decoded frame is compared with all the PNGs and not just
    // its own.
    std::vector<std::vector<std::uint8_t>> pngs;
    for (int n = 1; n <= kFrames; ++n) pngs.push_back(Rgb(Frame(f.work() / dir / FrameFileName(n))));
    for (int k = 0; k < kFrames; ++k) {
      if (c.exact) {
        EXPECT_EQ(d.frames[k], pngs[k]) << "frame " << k + 1;
        continue;
      }
      const double own = Psnr(d.frames[k], pngs[k]);
      EXPECT_GT(own, 20.0) << "frame " << k + 1;
      for (int j = 0; j < kFrames; ++j) {
        if (j == k) continue;
        // Catches frames that are swapped, repeated or shifted by one, which could still pass the
        // 20 dB limit because neighbours in a slow zoom look alike.
        EXPECT_GT(own, Psnr(d.frames[k], pngs[j])) << "frames " << k + 1 << ", " << j + 1;
      }
    }
  }
  // The moov atom before the media data.
  const std::string mp4 = f.Read("zoom.mp4");
  // With the index in front, a player can start before it has the whole file. The positions are
  // those of the first occurrence of each box name in the bytes.
  ASSERT_NE(mp4.find("moov"), std::string::npos);
  EXPECT_LT(mp4.find("moov"), mp4.find("mdat"));

  // A GIF: one image a frame, the colour numbers kept.
  ASSERT_EQ(Movie(f, With({"a.fid", "b.fid", "--frames-dir", "frames48x36", "-o", "zoom.gif"}, kSmall)).code, 0);
  EXPECT_TRUE(fs::exists(f.work() / "frames48x36" / FrameFileName(kFrames)));  // kept: the folder was given
  int error = 0;
  GifFileType* gif = DGifOpenFileName((f.work() / "zoom.gif").c_str(), &error);
  ASSERT_NE(gif, nullptr);
  ASSERT_EQ(DGifSlurp(gif), GIF_OK);
  EXPECT_EQ(gif->ImageCount, kFrames);
  EXPECT_EQ(gif->SWidth, 48);
  // RasterBits holds one colour number per pixel, so the last image compares directly with the
  // frame's pixels, without going through colours.
  const FramePicture last = Frame(f.work() / "frames48x36" / FrameFileName(kFrames));
  EXPECT_EQ(std::vector<std::uint8_t>(gif->SavedImages[kFrames - 1].RasterBits,
                                      gif->SavedImages[kFrames - 1].RasterBits + 48 * 36),
            last.pixels);
  DGifCloseFile(gif, &error);
}

// --preview: the same path at a quarter of each side, each frame about the same centre with the same
// plane width as the full film's.
TEST(MovieTool, APreviewIsTheSameFilmAQuarterTheSize) {
  // Makes the preview and the full film from the same arguments and compares the views stored in
  // their frames, not the pixels. 64 x 48 becomes 16 x 12, while the 4 frames a second and the 8
  // frames stay.
  UserFolder f;
  f.Write("a.fid", kWhole);
  f.Write("b.fid", kSeahorse);
  const std::vector<std::string> film = {"a.fid", "b.fid", "--size", "64x48", "--fps", "4", "--seconds", "2"};
  ToolRun run = Movie(f, With(film, {"-o", "quick.mp4", "--preview", "--frames-dir", "quick"}));
  ASSERT_EQ(run.code, 0) << run.err;
  run = Movie(f, With(film, {"--frames", "1:8", "--frames-dir", "full"}));
  ASSERT_EQ(run.code, 0) << run.err;
  const Decoded d = Decode(f.work() / "quick.mp4");
  EXPECT_EQ(d.width, 16);
  EXPECT_EQ(d.height, 12);
  EXPECT_EQ(d.rate.num, 4);
  ASSERT_EQ(d.frames.size(), static_cast<std::size_t>(kFrames));
  for (int n = 1; n <= kFrames; ++n) {
    const ProgramState quick = cli::ReadView((f.work() / "quick" / FrameFileName(n)).string()).state;
    const ProgramState full = cli::ReadView((f.work() / "full" / FrameFileName(n)).string()).state;
    ASSERT_EQ(quick.width, 16);
    // Width in the plane, which the preview keeps by taking a step four times as large: for the
    // first frame 5 / 64 becomes 5 / 16. It also scales the tolerances, because the centre itself
    // can be 0 and would give no usable relative error.
    const double width = full.step * full.width;
    EXPECT_NEAR(quick.step * quick.width, width, 1e-9 * width) << "frame " << n;
    EXPECT_NEAR(quick.left + quick.step * quick.width / 2, full.left + full.step * full.width / 2, 1e-9 * width);
    // The imaginary axis points up, so the centre lies below the top edge and half the height is
    // subtracted. In the first full frame that is 1.875 - 0.078125 * 24 = 0.
    EXPECT_NEAR(quick.top - quick.step * quick.height / 2, full.top - full.step * full.height / 2, 1e-9 * width);
  }
}

// On a terminal a progress line tells the frame, the rate and the time left, then the tools' end line.
TEST(MovieTool, OnATerminalAProgressLineTellsTheFrameTheRateAndTheTimeLeft) {
  // Runs the binary under a pseudo-terminal, since output caught through a plain pipe would not
  // count as a terminal.
  UserFolder f;
  f.Write("a.fid", kWhole);
  f.Write("b.fid", kSeahorse);
  // The language is fixed because the checks below look for English text.
  std::vector<std::string> args = With({"velomi", "--lang", "en", "movie", "a.fid", "b.fid", "-o", "z.mp4"}, kSmall);
  std::vector<char*> argv;
  // The pointers lead into the strings of args, so args must not change or go away before execv
  // has used them.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string binary = test::TestBinary(), folder = f.work().string();
  int terminal = -1;
  const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
  ASSERT_GE(child, 0);
  if (child == 0) {
    // _exit ends the child at once, without running the exit handlers and flushing the buffers it
    // inherited from the test process.
    if (chdir(folder.c_str()) != 0) _exit(127);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  std::string shown;
  char buffer[4096];
  // Reads everything before waiting for the child: once the terminal's buffer is full the child
  // would block on writing, and a waitpid placed first would then not return. When the child has
  // closed its side, Linux reports an error rather than 0, and either one ends the loop.
  for (ssize_t got; (got = read(terminal, buffer, sizeof buffer)) > 0;)
    shown.append(buffer, static_cast<std::size_t>(got));
  close(terminal);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << shown;
  // The carriage return in front shows that the line is redrawn in place instead of starting a new
  // one.
  EXPECT_NE(shown.find("\rframe 8 of 8, "), std::string::npos) << shown;
  EXPECT_NE(shown.find(" frames/s, 0:00 left"), std::string::npos) << shown;
  EXPECT_NE(shown.find("z.mp4: 8 frames of 48 x 36 at 4 frames a second"), std::string::npos) << shown;
}

TEST(MovieTool, FramesSpreadOverParallelWorkersAssembleToTheSameFilm) {
  UserFolder f;
  f.Write("a.fid", kWhole);
  f.Write("b.fid", kSeahorse);
  // One run, its frames in a folder of its own beside the film (removed when it is done).
  ToolRun run = Movie(f, With({"a.fid", "b.fid", "-o", "one.mkv", "--codec", "ffv1"}, kSmall));
  ASSERT_EQ(run.code, 0) << run.err;
  // The frames folder is removed only when the tool chose it itself; a folder named by
  // --frames-dir stays, as the later steps need.
  EXPECT_FALSE(fs::exists(f.work() / "one.mkv.frames"));

  // Three workers, each every third frame.
  std::string command = "cd '" + f.work().string() + "' && parallel --halt now,fail=1 -j3 '" + test::TestBinary() +
                        "' movie a.fid b.fid --frames {}:8:3 --frames-dir shared --quiet";
  for (const std::string& o : kSmall) command += " " + o;
  // The values replace {} in the command: 1:8:3 draws frames 1, 4 and 7, 2:8:3 draws 2, 5 and 8,
  // and 3:8:3 draws 3 and 6. Together they cover the 8 frames once, with no overlap between the
  // workers.
  command += " ::: 1 2 3 >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  // Drawn again, nothing is drawn: every frame is there with its view.
  const auto before = fs::last_write_time(f.work() / "shared" / FrameFileName(5));
  run = Movie(f, With({"a.fid", "b.fid", "--frames", "1:8", "--frames-dir", "shared"}, kSmall));
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.err.find("0 frames drawn, 8 already there"), std::string::npos) << run.err;
  // The message alone could be wrong; the unchanged time shows that the file was not written
  // again.
  EXPECT_EQ(fs::last_write_time(f.work() / "shared" / FrameFileName(5)), before);

  // Neither the keyframes nor a frame rate are passed here, yet the film has to run at 4 frames a
  // second, as checked below.
  run = Movie(f, {"--assemble", "shared", "-o", "many.mkv", "--codec", "ffv1"});
  ASSERT_EQ(run.code, 0) << run.err;
  // The films are compared by their decoded frames, not as files. As ffv1 is lossless, any
  // difference between the frames drawn would show.
  const Decoded one = Decode(f.work() / "one.mkv"), many = Decode(f.work() / "many.mkv");
  ASSERT_EQ(one.frames.size(), static_cast<std::size_t>(kFrames));
  EXPECT_EQ(one.frames, many.frames);
  EXPECT_EQ(many.rate.num, 4);

  // A missing frame is named, and no film is made.
  fs::remove(f.work() / "shared" / FrameFileName(5));
  // Two neighbours are removed so that the message has to join them into one range, 5-6.
  fs::remove(f.work() / "shared" / FrameFileName(6));
  run = Movie(f, {"--assemble", "shared", "-o", "gap.mp4"});
  EXPECT_EQ(run.code, 2);
  EXPECT_NE(run.err.find("frames 5-6 of 8 are missing"), std::string::npos) << run.err;
  EXPECT_FALSE(f.Has("gap.mp4"));
}

// Interrupts a real run after its second frame, checks what is left on disk, then repeats the same
// command and expects the complete film.
TEST(MovieTool, AnInterruptRemovesTheUnfinishedFilmAndKeepsTheFinishedFrames) {
  UserFolder f;
  f.Write("a.fid", kWhole);
  f.Write("b.fid", kSeahorse);
  // Asks for 10 * 6 = 60 frames on a single thread, to leave time for the interrupt before the
  // film is done.
  const std::vector<std::string> args = {"movie", "a.fid",     "b.fid", "-o",     "z.mp4", "--frames-dir",
                                         "fr",    "--size",    "64x48", "--fps",  "10",    "--seconds",
                                         "6",     "--threads", "1",     "--quiet"};
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (chdir(f.work().c_str()) != 0) _exit(127);
    std::vector<char*> argv = {const_cast<char*>("velomi")};
    // execv takes pointers to non-const characters but does not change them, so the cast does no
    // harm.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(test::TestBinary().c_str(), argv.data());
    _exit(127);
  }
  // Some frames in, Ctrl+C.
  const fs::path second = f.work() / "fr" / FrameFileName(2);
  // Looks every 10 ms, for about 30 seconds at most, and goes on as soon as the second frame
  // exists.
  for (int i = 0; i < 3000 && !fs::exists(second); ++i) usleep(10000);
  ASSERT_TRUE(fs::exists(second));
  kill(child, SIGINT);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The process has to end by the signal itself, not by an exit code, so that a calling shell sees
  // it was interrupted. A normal exit means the signal came too late, which the message says.
  ASSERT_TRUE(WIFSIGNALED(status)) << "the film was done before the interrupt";
  EXPECT_FALSE(f.Has("z.mp4"));
  // No file may be left that carries the film's name behind a dot, as an unfinished film would.
  for (const std::string& name : FileNames(f.work())) EXPECT_EQ(name.find(".z.mp4"), std::string::npos) << name;
  std::vector<std::string> kept = FileNames(f.work() / "fr");
  for (const std::string& name : kept) EXPECT_EQ(name.find(".part"), std::string::npos) << name;
  ASSERT_GE(kept.size(), 2u);
  // With all 60 frames there, the second run would have nothing left to draw and would prove
  // nothing about going on.
  ASSERT_LT(kept.size(), 60u);
  const auto before = fs::last_write_time(f.work() / "fr" / FrameFileName(1));
  // The same command goes on from there: the frames kept are not drawn again.
  const ToolRun run = RunTool(f.work(), args);
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_TRUE(f.Has("z.mp4"));
  EXPECT_EQ(fs::last_write_time(f.work() / "fr" / FrameFileName(1)), before);
  // The count covers both the frames kept from the interrupted run and those drawn after it.
  EXPECT_EQ(Decode(f.work() / "z.mp4").frames.size(), 60u);
}

// For a wrong command the tool must return 2, write a single line that names the problem, and
// leave the folder's listing as it was.
TEST(MovieTool, MistakesGiveOneLineAndLeaveNothing) {
  struct Case {
    std::vector<std::string> args;
    // A part of the message that must appear, enough to show that the right mistake was found.
    const char* says;
  };
  const std::vector<Case> cases = {
      {{"a.fid", "missing.fid", "-o", "z.mp4"}, "missing.fid"},
      {{"a.fid", "bad.fid", "-o", "z.mp4"}, "bad.fid"},
      {{"a.fid", "haley.fid", "-o", "z.mp4"}, "escape-time or Newton"},
      {{"a.fid", "b.fid", "-o", "z.mp4", "--size", "49x36"}, "even width and height"},
      {{"a.fid", "b.fid", "-o", "z.mp4", "--size", "0x36"}, "--size"},
      {{"a.fid", "b.fid", "-o", "no/such/folder/z.mp4"}, "folder"},
      {{"a.fid", "b.fid", "-o", "z.avi"}, ".mp4, .mkv, .webm, .mov or .gif"},
      {{"a.fid", "b.fid", "-o", "z.mp4", "--codec", "mpeg2"}, "h264, vp9, av1 or ffv1"},
      {{"a.fid", "b.fid", "-o", "z.mp4", "--seconds", "2", "--per-key", "1"}, "--seconds or --per-key"},
      {{"a.fid", "b.fid", "-o", "z.mp4", "--seconds", "-1"}, "--seconds"},
      {{"a.fid", "b.fid", "--frames", "3:2", "--frames-dir", "d"}, "--frames"},
      {{"a.fid", "b.fid", "--frames", "1:8:0", "--frames-dir", "d"}, "A:B:S"},
      {{"a.fid", "b.fid", "--frames", "1:8:2:1", "--frames-dir", "d"}, "A:B:S"},
      {{"a.fid", "b.fid", "--frames", "1:100", "--frames-dir", "d", "--seconds", "1", "--fps", "10"}, "beyond"},
      {{"a.fid", "-o", "z.mp4"}, "two keyframes"},
  };
  for (const Case& c : cases) {
    // Picks the argument that best tells the cases apart: the fourth if there is one, such as 3:2,
    // and otherwise the second.
    SCOPED_TRACE(c.args[c.args.size() > 3 ? 3 : 1]);
    // A new folder for each case, so files left by one cannot hide or cause a failure in the next.
    UserFolder f;
    f.Write("a.fid", kWhole);
    f.Write("b.fid", kSeahorse);
    // The third line should be the left edge, so reading fails there although the title and type
    // are fine.
    f.Write("bad.fid", "title\r\n101\r\nnot a number\r\n");
    f.Write("haley.fid", Key(3, -2.5, 1.875, 0.0078125));
    // Listed after the inputs are written, so the comparison at the end sees only what the tool
    // added or removed.
    const auto before = FileNames(f.work());
    const ToolRun run = Movie(f, c.args);
    EXPECT_EQ(run.code, 2) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    // Counting line ends catches both a second message and a message without its final newline.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(FileNames(f.work()), before);
  }
}

}  // namespace
}  // namespace velomi::e2e
