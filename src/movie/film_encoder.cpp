/*
 * Turns frames of colour numbers, each with its own 256 colours, into a film file. OpenFilm picks
 * the writer by the output's extension: giflib for .gif, FFmpeg for anything else. The order of
 * calls is OpenFilm, Add for each frame, then Finish once; the first failure is kept as the
 * problem text and makes later calls return false. FilmProblem tests codec and container
 * beforehand without writing a file. FFmpeg is reached only through the function table that Av
 * returns, which is filled at its first use.
 */
#include "movie/film_encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}
#include <dlfcn.h>
#include <gif_lib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace velomi::movie {
namespace {

// FFmpeg's libraries are opened with the first film, not when the program starts: with all they
// load they take most of the program's start-up time (some 50 ms), which every other command would
// pay. Each is opened under the name of the version built against, and its functions looked up.
#define VELOMI_FFMPEG_FUNCTIONS(X)            \
  X(avutil, av_strerror)                      \
  X(avutil, av_frame_make_writable)           \
  X(avutil, av_frame_alloc)                   \
  X(avutil, av_frame_get_buffer)              \
  X(avutil, av_frame_free)                    \
  X(avutil, av_dict_set)                      \
  X(avutil, av_dict_set_int)                  \
  X(avutil, av_dict_free)                     \
  X(avutil, av_log_set_level)                 \
  X(avcodec, avcodec_find_encoder_by_name)    \
  X(avcodec, avcodec_alloc_context3)          \
  X(avcodec, avcodec_open2)                   \
  X(avcodec, avcodec_parameters_from_context) \
  X(avcodec, avcodec_send_frame)              \
  X(avcodec, avcodec_receive_packet)          \
  X(avcodec, avcodec_free_context)            \
  X(avcodec, av_packet_alloc)                 \
  X(avcodec, av_packet_free)                  \
  X(avcodec, av_packet_rescale_ts)            \
  X(avformat, av_guess_format)                \
  X(avformat, avformat_alloc_output_context2) \
  X(avformat, avformat_new_stream)            \
  X(avformat, avio_open)                      \
  X(avformat, avio_closep)                    \
  X(avformat, avformat_write_header)          \
  X(avformat, av_interleaved_write_frame)     \
  X(avformat, av_write_trailer)               \
  X(avformat, avformat_free_context)          \
  X(avformat, avformat_query_codec)           \
  X(swscale, sws_getContext)                  \
  X(swscale, sws_scale)                       \
  X(swscale, sws_freeContext)

// One pointer per function in the list, under the function's own name and with the type its header
// declares, so calls through the table are checked like direct ones. A further FFmpeg function has
// to be added to the list before it can be called this way.
struct Ffmpeg {
#define VELOMI_FFMPEG_POINTER(library, name) decltype(&::name) name = nullptr;
  VELOMI_FFMPEG_FUNCTIONS(VELOMI_FFMPEG_POINTER)
#undef VELOMI_FFMPEG_POINTER
  std::string problem;  // why they cannot be used, or empty
};

// The table is built once, by the first call, and a failure is kept as well: the libraries are not
// tried again. After a failure some pointers are null, so `problem` must be found empty before any
// of them is called. The libraries stay open until the program ends, because the pointers lead
// into them.
const Ffmpeg& Av() {
  static const Ffmpeg av = [] {
    Ffmpeg f;
    const auto open = [&](const char* name) -> void* {
      // After the first failure nothing more is opened, so `problem` names the first cause.
      void* library = f.problem.empty() ? dlopen(name, RTLD_NOW | RTLD_LOCAL) : nullptr;
      if (!library && f.problem.empty()) f.problem = dlerror();
      return library;
    };
    // The major version is part of the file name because this code reads and writes fields of
    // FFmpeg's structs directly, and their layout may differ between major versions.
    void* const avutil = open("libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR));
    void* const avcodec = open("libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR));
    void* const avformat = open("libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR));
    void* const swscale = open("libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR));
#define VELOMI_FFMPEG_LOOK_UP(library, name)                            \
  if (f.problem.empty()) {                                              \
    f.name = reinterpret_cast<decltype(f.name)>(dlsym(library, #name)); \
    if (!f.name) f.problem = std::string(#library) + " has no " #name;  \
  }
    // Looks up every listed function in its library, stopping at the first one missing.
    VELOMI_FFMPEG_FUNCTIONS(VELOMI_FFMPEG_LOOK_UP)
#undef VELOMI_FFMPEG_LOOK_UP
    return f;
  }();
  return av;
}

// A row with one encoder leaves the second name empty, and EncoderOf skips it. On the crf scale a
// lower number means better quality and a larger file; the lossless row has no such scale, and its
// zeros are not passed to the encoder.
constexpr std::array<Codec, 4> kCodecs{{
    {"h264", {{{"libx264"}, {}}}, false, 18, 0, 51},
    {"vp9", {{{"libvpx-vp9"}, {}}}, false, 31, 0, 63},
    {"av1", {{{"libsvtav1", 64}, {"libaom-av1"}}}, false, 35, 0, 63},
    {"ffv1", {{{"ffv1"}, {}}}, true, 0, 0, 0},
}};

// The extension in lower case with its dot: "Film.MP4" gives ".mp4", a name without one gives an
// empty string. The unsigned char matters, since tolower is undefined for negative values.
std::string Extension(const std::string& output) {
  std::string ext = std::filesystem::path(output).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext;
}

// Takes the first encoder that both accepts the size and exists in this FFmpeg. For av1 at 320 x
// 48 the shorter side is under 64, so libsvtav1 is passed over and libaom-av1 is tried.
// Av().problem must be empty here.
const AVCodec* EncoderOf(const Codec& codec, int width, int height) {
  for (const Encoder& e : codec.encoders)
    if (!e.name.empty() && std::min(width, height) >= e.leastSide)
      if (const AVCodec* c = Av().avcodec_find_encoder_by_name(std::string(e.name).c_str())) return c;
  return nullptr;
}

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  Av().av_strerror(code, text, sizeof text);
  return text;
}

// ---- FFmpeg ------------------------------------------------------------------------------------

class AvFilm final : public FilmWriter {
 public:
  // A failure in Open does not throw: the object exists with problem_ set, Add and Finish then
  // return false, and Close releases whatever had been made.
  AvFilm(const std::string& path, const std::string& output, const FilmSettings& settings) : settings_(settings) {
    Open(path, output);
  }
  ~AvFilm() override { Close(); }

  bool Add(const std::uint8_t* pixels, const std::array<std::uint8_t, 768>& colours) override {
    if (!problem_.empty()) return false;
    // The encoder may still hold the buffer of the frame sent before. This gives the frame a
    // buffer of its own in that case; without it the new picture would overwrite one not yet
    // encoded.
    if (Av().av_frame_make_writable(frame_) < 0) return Failed("frame");
    const int w = settings_.width, h = settings_.height;
    if (settings_.codec->lossless) {
      // BGR0, the colours exactly.
      for (int y = 0; y < h; ++y) {
        // Rows are linesize bytes apart, which may be more than 4 * w because of padding.
        std::uint8_t* out = frame_->data[0] + static_cast<std::ptrdiff_t>(y) * frame_->linesize[0];
        const std::uint8_t* in = pixels + static_cast<std::size_t>(y) * w;
        for (int x = 0; x < w; ++x) {
          // Colour number 5 has its red, green and blue at bytes 15, 16 and 17; they are stored in
          // the order blue, green, red.
          const std::uint8_t* c = &colours[3 * static_cast<std::size_t>(in[x])];
          out[4 * x] = c[2];
          out[4 * x + 1] = c[1];
          out[4 * x + 2] = c[0];
          out[4 * x + 3] = 0;
        }
      }
    } else {
      // Packed RGB without padding, the input that scale_ was set up for.
      for (std::size_t i = 0, n = static_cast<std::size_t>(w) * h; i < n; ++i)
        std::memcpy(&rgb_[3 * i], &colours[3 * static_cast<std::size_t>(pixels[i])], 3);
      const std::uint8_t* planes[1] = {rgb_.data()};
      const int strides[1] = {3 * w};
      Av().sws_scale(scale_, planes, strides, 0, h, frame_->data, frame_->linesize);
    }
    // Times are counted in frames, the unit being the time base 1/fps: at 30 fps frame 60 is shown
    // at 2 seconds.
    frame_->pts = next_++;
    return Send(frame_);
  }

  // The null frame tells the encoder that no more will come, so it hands out the packets it held
  // back. They must be written before the trailer, or the end of the film would be lost. No frame
  // may be added afterwards, as Close frees the encoder.
  bool Finish() override {
    if (!problem_.empty()) return false;
    if (!Send(nullptr)) return false;
    const int r = Av().av_write_trailer(format_);
    if (r < 0) return Failed(AvError(r));
    // Keeps Close from writing the trailer a second time.
    trailer_ = true;
    Close();
    return problem_.empty();
  }

  std::string Problem() const override { return problem_; }

 private:
  // Keeps the first reason, since later failures tend to follow from it. It returns false so that
  // a caller can report and leave in one statement.
  bool Failed(const std::string& why) {
    if (problem_.empty()) problem_ = why;
    return false;
  }

  // The order matters: encoder settings come before avcodec_open2, the stream's parameters after
  // it, and the header last.
  void Open(const std::string& path, const std::string& output) {
    if (!Av().problem.empty()) return void(Failed(Av().problem));
    // The container is chosen by `output`, because `path` is a temporary name whose extension need
    // not tell.
    const AVOutputFormat* container = Av().av_guess_format(nullptr, output.c_str(), nullptr);
    if (!container) return void(Failed("no container"));
    if (Av().avformat_alloc_output_context2(&format_, container, nullptr, path.c_str()) < 0 || !format_)
      return void(Failed("no container"));
    const AVCodec* encoder = EncoderOf(*settings_.codec, settings_.width, settings_.height);
    if (!encoder) return void(Failed("no encoder"));
    stream_ = Av().avformat_new_stream(format_, nullptr);
    context_ = Av().avcodec_alloc_context3(encoder);
    frame_ = Av().av_frame_alloc();
    packet_ = Av().av_packet_alloc();
    // One test for all four: Close copes with those that are null. The stream belongs to format_
    // and is freed with it.
    if (!stream_ || !context_ || !frame_ || !packet_) return void(Failed("out of memory"));
    context_->width = settings_.width;
    context_->height = settings_.height;
    context_->time_base = AVRational{1, settings_.fps};
    context_->framerate = AVRational{settings_.fps, 1};
    // A key frame at least every two seconds (60 frames at 30 fps), which bounds how far a player
    // must decode when it seeks.
    context_->gop_size = std::max(1, settings_.fps * 2);
    const bool lossless = settings_.codec->lossless;
    context_->pix_fmt = lossless ? AV_PIX_FMT_BGR0 : AV_PIX_FMT_YUV420P;
    if (!lossless) {
      // 4:2:0 with the BT.601 matrix that the conversion below uses, in the limited range every player takes.
      context_->color_range = AVCOL_RANGE_MPEG;
      context_->colorspace = AVCOL_SPC_SMPTE170M;
      context_->color_primaries = AVCOL_PRI_SMPTE170M;
      context_->color_trc = AVCOL_TRC_SMPTE170M;
    }
    // Some containers, MP4 among them, keep the codec's headers once for the whole file instead of
    // in the stream. The encoder must know this before it is opened.
    if (format_->oformat->flags & AVFMT_GLOBALHEADER) context_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    const std::string name = settings_.codec->name.data();
    const int quality = settings_.quality.value_or(settings_.codec->defaultQuality);
    if (!lossless) Av().av_dict_set_int(&options, "crf", quality, 0);
    if (name == "h264") {
      Av().av_dict_set(&options, "preset", settings_.fast ? "ultrafast" : "medium", 0);
    } else if (name == "vp9") {
      // For libvpx, crf means constant quality only when the bit rate is 0; otherwise the rate
      // acts as a ceiling.
      context_->bit_rate = 0;
      Av().av_dict_set(&options, "row-mt", "1", 0);
      Av().av_dict_set(&options, "deadline", "good", 0);
      Av().av_dict_set(&options, "cpu-used", settings_.fast ? "8" : "4", 0);
    } else if (name == "av1") {
      // The two AV1 encoders name their speed option differently, so it depends on which one
      // EncoderOf found.
      if (std::strcmp(encoder->name, "libsvtav1") == 0)
        Av().av_dict_set(&options, "preset", settings_.fast ? "12" : "8", 0);
      else
        Av().av_dict_set(&options, "cpu-used", settings_.fast ? "8" : "6", 0);
    } else if (name == "ffv1") {
      Av().av_dict_set(&options, "level", "3", 0);
      // Stores a checksum with each slice, so that a decoder can detect damage.
      Av().av_dict_set(&options, "slicecrc", "1", 0);
    }
    int r = Av().avcodec_open2(context_, encoder, &options);
    // Freed before the result is tested, so that a failure does not leak what is left in it.
    Av().av_dict_free(&options);
    if (r < 0) return void(Failed(AvError(r)));
    if (Av().avcodec_parameters_from_context(stream_->codecpar, context_) < 0) return void(Failed("codec parameters"));
    // Only a wish: avformat_write_header may set another time base, which is why Send converts the
    // times.
    stream_->time_base = context_->time_base;
    stream_->avg_frame_rate = context_->framerate;
    frame_->format = context_->pix_fmt;
    frame_->width = settings_.width;
    frame_->height = settings_.height;
    // The buffer is sized from the format, width and height just set.
    if (Av().av_frame_get_buffer(frame_, 0) < 0) return void(Failed("out of memory"));
    if (!lossless) {
      rgb_.resize(3 * static_cast<std::size_t>(settings_.width) * settings_.height);
      // The size stays the same; only the colour format changes, with the colour planes at half
      // width and height.
      scale_ = Av().sws_getContext(settings_.width, settings_.height, AV_PIX_FMT_RGB24, settings_.width,
                                   settings_.height, AV_PIX_FMT_YUV420P,
                                   SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INP, nullptr, nullptr, nullptr);
      if (!scale_) return void(Failed("colour conversion"));
    }
    // The file is created only now, so a codec or setting that fails leaves no file behind.
    r = Av().avio_open(&format_->pb, path.c_str(), AVIO_FLAG_WRITE);
    if (r < 0) return void(Failed(AvError(r)));
    AVDictionary* muxing = nullptr;
    // The index first, so that a player starts before the whole file has arrived.
    if (std::strcmp(format_->oformat->name, "mp4") == 0 || std::strcmp(format_->oformat->name, "mov") == 0)
      Av().av_dict_set(&muxing, "movflags", "+faststart", 0);
    r = Av().avformat_write_header(format_, &muxing);
    Av().av_dict_free(&muxing);
    if (r < 0) return void(Failed(AvError(r)));
    // From here on a trailer is owed, and Close writes it if Finish does not get that far.
    header_ = true;
  }

  // Sends one frame, or null to drain, and writes every packet that is ready. One frame may yield
  // no packet or several, so the count of packets does not follow the count of frames.
  bool Send(AVFrame* frame) {
    int r = Av().avcodec_send_frame(context_, frame);
    if (r < 0) return Failed(AvError(r));
    for (;;) {
      r = Av().avcodec_receive_packet(context_, packet_);
      // EAGAIN means that the encoder wants another frame, EOF that it is drained; both end the
      // loop normally.
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
      if (r < 0) return Failed(AvError(r));
      // With a stream time base of 1/15360, frame 3 at 30 fps gets the time 3 * 15360 / 30 = 1536.
      Av().av_packet_rescale_ts(packet_, context_->time_base, stream_->time_base);
      packet_->stream_index = stream_->index;
      // Takes over the packet's data and leaves packet_ blank, ready for the next round.
      r = Av().av_interleaved_write_frame(format_, packet_);
      if (r < 0) return Failed(AvError(r));
    }
  }

  // Runs from Finish and again from the destructor; each pointer is null once freed, so the second
  // run finds nothing to do. The file is closed before format_ is freed, because freeing the
  // context does not close it.
  void Close() {
    if (format_ && header_ && !trailer_) Av().av_write_trailer(format_);
    header_ = false;
    if (format_ && format_->pb) Av().avio_closep(&format_->pb);
    if (scale_) Av().sws_freeContext(scale_);
    scale_ = nullptr;
    Av().av_packet_free(&packet_);
    Av().av_frame_free(&frame_);
    Av().avcodec_free_context(&context_);
    if (format_) Av().avformat_free_context(format_);
    format_ = nullptr;
  }

  FilmSettings settings_;
  AVFormatContext* format_ = nullptr;
  AVStream* stream_ = nullptr;
  AVCodecContext* context_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwsContext* scale_ = nullptr;
  // The frame as packed RGB, between colour lookup and conversion; empty for a lossless codec.
  std::vector<std::uint8_t> rgb_;
  std::int64_t next_ = 0;
  bool header_ = false, trailer_ = false;
  std::string problem_;
};

// ---- GIF ---------------------------------------------------------------------------------------

class GifFilm final : public FilmWriter {
 public:
  // An existing file at `path` is overwritten. The delay is 100 / fps rounded to the nearest whole
  // number, at least 2: 30 fps gives 115 / 30 = 3, and 100 fps gives 1, raised to 2. fps must not
  // be 0.
  GifFilm(const std::string& path, const FilmSettings& settings) : settings_(settings) {
    int error = 0;
    gif_ = EGifOpenFileName(path.c_str(), false, &error);
    if (!gif_) {
      // GifErrorString returns null for a code it does not know, and a std::string must not be
      // made from null.
      problem_ = GifErrorString(error) ? GifErrorString(error) : "GIF";
      return;
    }
    // Selects GIF89a, the version that has the extension blocks for delay and looping.
    EGifSetGifVersion(gif_, true);
    // The frame delay in hundredths of a second (browsers take 2 as the shortest).
    delay_ = std::max(2, (100 + settings.fps / 2) / settings.fps);
  }
  ~GifFilm() override {
    if (gif_) {
      int error = 0;
      EGifCloseFile(gif_, &error);
    }
  }

  bool Add(const std::uint8_t* pixels, const std::array<std::uint8_t, 768>& colours) override {
    if (!gif_ || !problem_.empty()) return false;
    const int w = settings_.width, h = settings_.height;
    GifColorType table[256];
    for (std::size_t i = 0; i < 256; ++i) table[i] = {colours[3 * i], colours[3 * i + 1], colours[3 * i + 2]};
    bool ok = true;
    // The screen size, the global colours and the loop block belong to the whole file and must
    // precede the first image. In the loop block, 1 is the sub-block number and the two zero bytes
    // are a repeat count of 0, which means endless.
    if (first_) {
      ColorMapObject* global = GifMakeMapObject(256, table);
      ok = global && EGifPutScreenDesc(gif_, w, h, 8, 0, global) == GIF_OK;
      // giflib keeps its own copy of the map, so this one is freed at once, also after a failure.
      GifFreeMapObject(global);
      static const GifByteType kLoopName[] = "NETSCAPE2.0";
      static const GifByteType kLoopForever[] = {1, 0, 0};
      ok = ok && EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
           EGifPutExtensionBlock(gif_, 11, kLoopName) == GIF_OK &&
           EGifPutExtensionBlock(gif_, 3, kLoopForever) == GIF_OK && EGifPutExtensionTrailer(gif_) == GIF_OK;
      first_ = false;
    }
    // Applies to the image that follows it, so it is written anew for each frame.
    GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, delay_, NO_TRANSPARENT_COLOR};
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    // Each frame carries its own colour map, so the colours may change from frame to frame, as in
    // colour cycling.
    ColorMapObject* local = GifMakeMapObject(256, table);
    ok = ok && local && EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_OK &&
         EGifPutImageDesc(gif_, 0, 0, w, h, false, local) == GIF_OK;
    GifFreeMapObject(local);
    for (int y = 0; ok && y < h; ++y)
      ok = EGifPutLine(gif_, const_cast<GifPixelType*>(pixels + static_cast<std::size_t>(y) * w), w) == GIF_OK;
    if (!ok) problem_ = "GIF";
    return ok;
  }

  bool Finish() override {
    if (!gif_) return false;
    int error = 0;
    // The close stands first in the condition so that it happens even when an earlier frame
    // failed.
    const bool ok = EGifCloseFile(gif_, &error) == GIF_OK && problem_.empty();
    // The handle is gone whether or not closing succeeded; null keeps the destructor from closing
    // it again.
    gif_ = nullptr;
    if (!ok && problem_.empty()) problem_ = GifErrorString(error) ? GifErrorString(error) : "GIF";
    return ok;
  }

  std::string Problem() const override { return problem_; }

 private:
  FilmSettings settings_;
  GifFileType* gif_ = nullptr;
  int delay_ = 4;
  bool first_ = true;
  std::string problem_;
};

}  // namespace

std::span<const Codec> Codecs() { return kCodecs; }

// The name must match exactly, in lower case; an unknown one gives null.
const Codec* FindCodec(std::string_view name) {
  for (const Codec& c : kCodecs)
    if (c.name == name) return &c;
  return nullptr;
}

// Both names are rows of kCodecs, so the lookups cannot give null.
const Codec& DefaultCodecFor(const std::string& output) {
  return Extension(output) == ".webm" ? *FindCodec("vp9") : *FindCodec("h264");
}

bool IsGifOutput(const std::string& output) { return Extension(output) == ".gif"; }

bool IsFilmOutput(const std::string& output) {
  const std::string ext = Extension(output);
  return ext == ".mp4" || ext == ".mkv" || ext == ".webm" || ext == ".mov";
}

// A GIF is accepted before FFmpeg is touched, so it works without those libraries.
std::optional<std::string> FilmProblem(const std::string& output, const FilmSettings& settings) {
  if (IsGifOutput(output)) return std::nullopt;
  if (!Av().problem.empty()) return Av().problem;
  const AVCodec* encoder = EncoderOf(*settings.codec, settings.width, settings.height);
  if (!encoder) return std::string("no encoder");
  const AVOutputFormat* container = Av().av_guess_format(nullptr, output.c_str(), nullptr);
  // Only 1 means that the container can hold the codec; 0 is no and a negative value is unknown,
  // and both are refused. H.264 in a .webm ends here.
  if (!container || Av().avformat_query_codec(container, encoder->id, FF_COMPLIANCE_NORMAL) != 1)
    return std::string("container");
  return std::nullopt;
}

// The writer returned is never null. When opening failed, Problem already tells why, before any
// frame is added.
std::unique_ptr<FilmWriter> OpenFilm(const std::string& path, const std::string& output, const FilmSettings& settings) {
  if (IsGifOutput(output)) return std::make_unique<GifFilm>(path, settings);
  // The libraries' own reports stay quiet: a failure comes back as the tool's one message.
  if (Av().problem.empty()) Av().av_log_set_level(AV_LOG_QUIET);
  setenv("SVT_LOG", "0", 0);  // SVT-AV1 reports by itself unless told not to (a user's setting is kept)
  return std::make_unique<AvFilm>(path, output, settings);
}

}  // namespace velomi::movie
