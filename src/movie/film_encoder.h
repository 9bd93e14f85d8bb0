// Films out of frames of colour numbers: encoded in-process by FFmpeg's libraries (libavcodec,
// libavformat, libswscale), or an animated GIF through giflib.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velomi::movie {

// An FFmpeg encoder and the smallest width and height it takes.
struct Encoder {
  std::string_view name;
  int leastSide = 1;
};

// The codecs a film may have: one row each.
struct Codec {
  std::string_view name;                              // --codec
  std::array<Encoder, 2> encoders;                    // the first found that takes the film's size is used
  bool lossless;                                      // RGB kept exactly (else 4:2:0 YUV, which needs even sides)
  int defaultQuality, lowestQuality, highestQuality;  // the encoder's constant-quality scale (crf)
};
std::span<const Codec> Codecs();
const Codec* FindCodec(std::string_view name);

// The codec an output gets without --codec: H.264, VP9 for .webm.
const Codec& DefaultCodecFor(const std::string& output);
// Whether the output is a GIF (by its name).
bool IsGifOutput(const std::string& output);
// Whether the output names a film container FFmpeg writes (.mp4, .mkv, .webm, .mov).
bool IsFilmOutput(const std::string& output);

struct FilmSettings {
  const Codec* codec = nullptr;  // not used for a GIF
  int width = 0, height = 0, fps = 30;
  std::optional<int> quality;
  bool fast = false;  // the quickest encoder preset (previews)
};

// Checks that the codec exists in this FFmpeg and fits the output; the problem, or nothing: "no
// encoder", "container", or why FFmpeg's libraries cannot be opened.
std::optional<std::string> FilmProblem(const std::string& output, const FilmSettings& settings);

// Writes a film to `path` (a temporary name), in the container that `output` names.
class FilmWriter {
 public:
  virtual ~FilmWriter() = default;
  // The next frame: width x height colour numbers and the 256 colours (8-bit RGB). False on failure.
  virtual bool Add(const std::uint8_t* pixels, const std::array<std::uint8_t, 768>& colours) = 0;
  // Ends the film; false when anything failed.
  virtual bool Finish() = 0;
  // Why it failed.
  virtual std::string Problem() const = 0;
};

std::unique_ptr<FilmWriter> OpenFilm(const std::string& path, const std::string& output, const FilmSettings& settings);

}  // namespace velomi::movie
