// Test support for runs of the velomi binary as a user runs it: a working folder seeded with the
// shipped palettes, a key script, and the outputs of the run (state dump, screenshots) read back.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "headless/json_read.h"
#include "headless/png_read.h"
#include "support/harness.h"
#include "support/run_binary.h"

namespace velomi::e2e {

namespace fs = std::filesystem;

inline std::string ReadFile(const fs::path& path) { return test::ReadBytes(path); }
inline void WriteFile(const fs::path& path, const std::string& bytes) { test::WriteBytes(path, bytes); }

// The 13 lines of a saved view, each ended by CR LF.
inline std::string DefinitionFile(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The lines of a text with CR LF line ends.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

struct Outcome {
  int code = -1;
  std::string err;
  test::Json state;  // the state at the end of the run
};

// A user's folder: `work` holds the shipped palettes and velomi.mem (holding 0); the run's outputs
// (state.json, shot.png and the {shot:NAME} files) go beside it.
class UserFolder {
 public:
  UserFolder() {
    fs::create_directory(work());
    for (const auto& e : fs::directory_iterator(fs::path(VELOMI_SOURCE_DIR) / "data"))
      if (e.path().extension() == ".PAL") fs::copy_file(e.path(), work() / e.path().filename());
    WriteFile(work() / "velomi.mem", std::string("\0\0", 2));
  }

  fs::path work() const { return folder_.path() / "work"; }
  fs::path out(const std::string& name) const { return folder_.path() / name; }
  std::string Read(const std::string& name) const { return ReadFile(work() / name); }
  bool Has(const std::string& name) const { return fs::exists(work() / name); }
  void Write(const std::string& name, const std::string& bytes) const { WriteFile(work() / name, bytes); }

  // Runs velomi headless over `keys`; a small patience makes keys arrive while pictures are drawn.
  Outcome Run(const std::string& keys, long patience = 50, unsigned seed = 1) const {
    for (const char* name : {"state.json", "shot.png"}) fs::remove(out(name));
    const std::vector<std::string> args = {"--headless",
                                           "--dir",
                                           work().string(),
                                           "--keys",
                                           keys,
                                           "--seed",
                                           std::to_string(seed),
                                           "--patience",
                                           std::to_string(patience),
                                           "--threads",
                                           "1",
                                           "--state-dump",
                                           "state.json",
                                           "--screenshot",
                                           "shot.png"};
    // The outputs and shots are written in the folder velomi starts in.
    const test::BinaryResult r = test::RunBinary(folder_.path(), args);
    Outcome o;
    o.code = r.code;
    o.err = r.err;
    if (fs::exists(out("state.json"))) o.state = test::ParseJson(ReadFile(out("state.json")));
    return o;
  }

  test::Json Shot(const std::string& name) const { return test::ParseJson(ReadFile(out(name + ".json"))); }
  test::PngFile Picture(const std::string& name = "shot") const { return test::ReadPng(out(name + ".png").string()); }

 private:
  test::TempFolder folder_;
};

// The number of pixels of a graphics screenshot that are not colour 0.
inline std::size_t Painted(const test::PngFile& png) {
  std::size_t n = 0;
  for (std::uint8_t v : png.samples) n += v != 0;
  return n;
}

// The PNG palette that a palette file gives: each 6-bit value scaled to 8 bits.
inline std::vector<png_color> ScaledPalette(const std::string& file) {
  std::vector<png_color> colours(256);
  for (std::size_t i = 0; i < 256; ++i) {
    auto scaled = [&](std::size_t at) {
      return static_cast<png_byte>(((static_cast<unsigned char>(file[at]) & 63) * 255 + 31) / 63);
    };
    colours[i] = {scaled(3 * i), scaled(3 * i + 1), scaled(3 * i + 2)};
  }
  return colours;
}

inline bool SamePalette(const std::vector<png_color>& a, const std::vector<png_color>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].red != b[i].red || a[i].green != b[i].green || a[i].blue != b[i].blue) return false;
  return true;
}

}  // namespace velomi::e2e
