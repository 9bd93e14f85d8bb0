// The frames of a film as files: DIR/frame-NNNNNN.png (numbered from 1), each an indexed PNG that
// carries its view as every picture of velomi does (velomi.view) and its place in its film
// (velomi.frame: its number, the film's frame count and rate, and the film's fingerprint).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/png_writer.h"

namespace velomi::movie {

inline constexpr const char* kFrameChunkKey = "velomi.frame";
inline constexpr int kMostFrames = 999999;

struct FrameTag {
  int number = 0;  // 1 .. frames
  int frames = 0;
  int fps = 0;
  std::string film;  // the fingerprint of everything the film's frames depend on
};
std::string FrameTagText(const FrameTag& tag);
std::optional<FrameTag> ParseFrameTag(std::string_view text);

std::string FrameFileName(int number);
// The number of a frame file's name, or nothing when it is no frame's name.
std::optional<int> FrameNumberOfName(std::string_view name);

struct FramePicture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;         // width x height colour numbers
  std::array<std::uint8_t, 768> colours{};  // 8-bit RGB
  // The view as every PNG of velomi carries it (the 13 lines, the Software chunk, the whole view
  // as .velomi text), then the frame's place in its film; read back: the text chunks in order.
  std::vector<PngText> texts;
};

// Whether two lists of text chunks are the same, in the same order.
bool SameTexts(const std::vector<PngText>& a, const std::vector<PngText>& b);
// The text of the chunk `key` of a frame read back, or empty.
std::string ChunkText(const FramePicture& frame, std::string_view key);

// Reads a frame file (its pixels too when `pixels`); the problem, or nothing.
std::optional<std::string> ReadFramePng(const std::string& path, FramePicture& out, bool pixels);

// Writes a frame file whole or not at all (platform/safe_output.h: an interrupt removes it while it
// is being written); false on failure.
bool WriteFramePng(const std::string& path, const FramePicture& frame);

// A 64-bit FNV-1a fingerprint of some bytes, continued from `hash`, in hexadecimal by HashText.
std::uint64_t Hash(std::string_view bytes, std::uint64_t hash = 14695981039346656037ull);
std::string HashText(std::uint64_t hash);

}  // namespace velomi::movie
