// The messages of velomi movie, in the tools' language (cli::ToolLanguage): one table per
// language, in the order of MovieMessage; {0}, {1}, ... stand for the arguments.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/view_tools.h"

namespace velomi::movie {

enum class MovieMessage : std::uint8_t {
  kUsage,
  kNeedsTwoKeys,
  kNeedsOutput,   // nothing to make: no -o, --frames or --assemble
  kOutputKind,    // {0} the output: not .mp4, .mkv, .webm, .mov or .gif
  kCodecUnknown,  // {0} the codec given
  kCodecNotIn,    // {0} codec, {1} the output
  kCodecMissing,  // {0} codec: the encoder is not in this FFmpeg
  kNoFfmpeg,      // {0} why FFmpeg's libraries cannot be opened
  kEvenSize,      // {0} codec, {1} WxH
  kSecondsOrPerKey,
  kNeedsSeconds,   // {0} option, {1} text
  kTooManyFrames,  // {0} frames, {1} the most
  kFramesForm,     // {0} text
  kFramesBeyond,   // {0} A:B, {1} the film's frames
  kFramesNeedsDir,
  kFramesNoOutput,
  kAssembleNoKeys,
  kNotAPlaneView,  // {0} the keyframe, quoted
  kTooDeep,        // {0} the keyframe, quoted, {1} its step
  kLimitRule,      // {0} text
  kKeyTimesRise,
  kNotAFolder,        // {0} the folder, quoted
  kCannotMakeFolder,  // {0} the folder, quoted, {1} why
  kEncoderFailed,     // {0} the output, quoted, {1} why
  kNoFrames,          // {0} the folder, quoted
  kFramesMissing,     // {0} the folder, quoted, {1} the frames missing, {2} of how many
  kFrameNotOfFilm,    // {0} the frame file, quoted, {1} why
  kFramesOfTwoFilms,  // {0} one frame, {1} another
  kFrameUnreadable,   // {0} the file, quoted, {1} why
  kFilmMade,          // {0} output, {1} frames, {2} width, {3} height, {4} fps
  kFramesMade,        // {0} rendered, {1} already there, {2} the folder
  kUnitFrames,
  kProgress,  // {0} the frame, {1} the last, {2} frames a second, {3} the time left
  kCount,
};

std::string Say(MovieMessage message, const std::vector<std::string>& args = {});
cli::ToolError Fail(MovieMessage message, const std::vector<std::string>& args = {}, int code = 2);

}  // namespace velomi::movie
