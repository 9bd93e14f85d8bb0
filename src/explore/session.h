// One explorer session: the view, its history and start view, the progressive picture, the colours
// and the files the explorer writes. The window and the headless replay drive it alike.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/program_state.h"
#include "explore/keys.h"
#include "explore/navigation.h"
#include "explore/progressive.h"
#include "platform/language.h"

namespace velomi::explore {

// The keyframe list K appends to, in the session's folder.
inline constexpr const char* kKeyframeFile = "keyframes.velomi";

struct SessionOptions {
  int threads = 0;                     // compute threads (0: one per CPU)
  std::filesystem::path folder = ".";  // where palettes are found and files are written
  Language language = Language::kSwedish;
  // Attractor and IFS pictures: their points (0: as many as render draws) and random numbers.
  std::int64_t points = 0;
  std::uint64_t seed = 1;
  // The per-pixel engine of plane pictures in the doubles' range (null: the program's pixel
  // functions); below it the deep engine draws.
  std::function<std::unique_ptr<PixelEngine>()> engine;
};

class Session {
 public:
  // `start`: the view to show first (also the Home view); `colours` its palette.
  Session(const View& start, const PaletteStore& colours, const SessionOptions& options);

  const View& view() const { return view_; }
  const PaletteStore& colours() const { return colours_; }
  ProgressiveRenderer& renderer() { return renderer_; }
  const History& history() const { return history_; }
  Language language() const { return options_.language; }
  // The last thing to tell the user (a file written, the depth reached), empty when none.
  const std::string& note() const { return note_; }
  bool tooDeep() const { return tooDeep_; }

  // Navigation; each asks for the new picture when the view changes.
  void Zoom(double px, double py, double factor);
  void Drag(double dx, double dy);
  void Box(double x1, double y1, double x2, double y2);
  void Resize(int width, int height);
  // A key's action (the pointer at (px, py) for the ones that need it). False when the action is
  // the window's own (help, full screen, quit, ...), which the session leaves to it.
  bool Act(Action action, double px, double py);
  // Makes the Julia set of the plane point under pixel (px, py) the picture (a Mandelbrot view).
  bool PickJulia(double px, double py);
  // Uses the palette of a file dropped on the window: a .map or .gpl file imported as `velomi
  // palette import` reads it, else the 768 bytes of a .pal. The problem (naming the file, and the
  // line of a .map or .gpl) when it is no palette; the colours stay as they were then.
  std::optional<std::string> ImportPalette(const std::string& path);
  // Uses the palette in `bytes` (768 bytes, 0..63), named `name`.
  void SetColours(const PaletteStore& colours, const std::string& name);
  // The palettes of the folder (*.pal, readable and whole), by name, for a chooser.
  struct PaletteChoice {
    std::string name;
    PaletteStore colours;
  };
  std::vector<PaletteChoice> PaletteChoices() const;
  // One step of colour cycling (colours 1..255 move one place).
  void CycleColours();
  // The view shown is a rest point of the history.
  void Settle();

  // Writes the exact picture (waiting for it) as a PNG carrying its view, under the next free name
  // explore-NNNN.png in `folder` (never replacing a file). The name written, or empty on failure.
  std::string ExportPicture(const std::filesystem::path& folder);
  // Writes the view as a .velomi (every digit) under the next free name explore-NNNN.velomi.
  std::string SaveView(const std::filesystem::path& folder);
  // Appends the view to the keyframe list keyframes.velomi of `folder` (made when missing), which
  // the film tool reads. The file's name, or empty when it could not be read or written.
  std::string AppendKeyframe(const std::filesystem::path& folder);

 private:
  void Show(Change change);
  void Show();
  void StepPalette(int direction);

  SessionOptions options_;
  View view_, home_;
  History history_;
  PaletteStore colours_;
  ProgressiveRenderer renderer_;
  std::string note_;
  bool tooDeep_ = false;
  bool wasDeep_ = false;  // the view shown last was below the doubles' range
};

// The HUD's lines of the depth ("Depth: 10^-52.30", the log10 of the plane width) and of the engine
// that draws the view (the program's in the doubles' range, the deep engine below it).
std::string DepthLine(const View& v, Language language);
std::string EngineLine(const View& v, Language language);
// The magnification for the HUD and the title: "1.5e+12 x", or "10^52.30 x" below the doubles.
std::string MagnificationText(const View& v);

// Writes a frame as a PNG with its view (the chunks `velomi render` writes, the view whole in its
// velomi.toml chunk) to `path` through a temporary file, never replacing a file there. False when
// it cannot be written.
bool WriteViewPng(const std::filesystem::path& path, const Frame& frame, const PaletteStore& colours);

}  // namespace velomi::explore
