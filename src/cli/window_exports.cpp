#include "cli/window_exports.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <utility>
#include <vector>

#include "cli/picture.h"
#include "cli/view_tools.h"
#include "core/kinds.h"
#include "host/status_text.h"
#include "platform/png_writer.h"
#include "storage/view_record.h"

namespace velomi::cli {

namespace {

std::string Num(long long n) { return std::to_string(n); }

// The next name of the pattern that nothing in the folder has, from number `next` on.
std::string FreeName(const char* pattern, int& next) {
  for (; next <= 9999; ++next) {
    char name[48];
    std::snprintf(name, sizeof name, pattern, next);
    std::error_code ec;  // a dangling link takes its name too
    if (std::filesystem::symlink_status(name, ec).type() == std::filesystem::file_type::not_found) return name;
  }
  return {};
}

}  // namespace

WindowExports::~WindowExports() {
  if (worker_.joinable()) worker_.join();
}

std::string WindowExports::Start(bool gif, const ProgramState& s) {
  const host::StatusTexts& t = host::TextsOf(language_);
  if (busy_) return host::Fill(t.exportBusy, {current_});
  if (worker_.joinable()) worker_.join();
  int& next = gif ? nextGif_ : nextPoster_;
  std::string name = FreeName(gif ? "velomi-cycle-%04d.gif" : "velomi-poster-%04d.png", next);
  if (name.empty()) return std::string(t.exportNoName);
  ++next;
  current_ = name;
  busy_ = true;
  if (!background_) {
    Run(gif, s, name);
    return host::Fill(t.exportStarted, {name});
  }
  worker_ = std::thread([this, gif, copy = s, name]() mutable { Run(gif, std::move(copy), std::move(name)); });
  return host::Fill(t.exportStarted, {name});
}

void WindowExports::Tell(std::string text) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (text == news_) return;
  news_ = std::move(text);
  fresh_ = true;
}

std::optional<std::string> WindowExports::News() {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (!fresh_) return std::nullopt;
  fresh_ = false;
  return news_;
}

// On the export's thread: the picture drawn on one thread (the program's drawing keeps the shared
// threads), then the file written under a temporary name and renamed into place.
void WindowExports::Run(bool gif, ProgramState s, std::string name) {
  const host::StatusTexts& t = host::TextsOf(language_);
  const Renderer kind = KindOf(s.fractalType).renderer;
  const bool plane = kind == Renderer::kEscapeTime || kind == Renderer::kNewton;
  PictureOptions o;
  o.threads = 1;
  if (plane && !gif && posterWidth_ > 0 && posterHeight_ > 0) ResizePlaneView(s, posterWidth_, posterHeight_);
  // A GIF of a plane view is kGifWidth wide (its height as the view's sides are), which keeps its
  // 255 frames to a few megabytes.
  constexpr int kGifWidth = 320;
  if (plane && gif && s.width > kGifWidth)
    ResizePlaneView(s, kGifWidth, std::max(1, static_cast<int>(static_cast<long>(s.height) * kGifWidth / s.width)));
  int width = 0, height = 0;
  PictureSize(s, o, width, height);
  const auto said = [&](int percent) { Tell(host::Fill(t.exportProgress, {name, Num(percent)})); };
  bool ok = width > 0 && height > 0;
  try {
    OutputFile out(name, Replace::kNever);
    if (gif) {
      std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
      DrawPicture(
          s, o,
          [&](int y, const std::uint8_t* row) {
            std::copy(row, row + width, pixels.begin() + static_cast<std::ptrdiff_t>(y) * width);
          },
          [&](int rows) { said(rows * 50 / height); });
      constexpr int kFrames = 255;  // one whole turn of the colours
      ok = ok && WriteCycleGif(out.TempPath(), width, height, pixels, s.palette, kFrames, CycleFrameDelay(std::nullopt),
                               [&](int frames) { said(50 + frames * 50 / kFrames); });
    } else {
      PngWriter png;
      const auto table = EightBitColours(s.palette);
      ok = ok && png.Open(out.TempPath(), static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                          PngWriter::Format::kIndexed, table.data(), ViewPngTexts(s));
      if (ok) {
        DrawPicture(
            s, o, [&](int, const std::uint8_t* row) { ok = ok && png.WriteRow(row); },
            [&](int rows) { said(rows * 100 / height); });
        ok = png.Finish() && ok;
      }
    }
    ok = ok && out.Commit(false);  // a name taken meanwhile is kept, and the export fails
  } catch (...) {                  // no folder to write in, no memory: the file is not there
    ok = false;
  }
  Tell(ok ? host::Fill(t.exportWritten, {name, Num(width), Num(height)}) : host::Fill(t.exportFailed, {name}));
  busy_ = false;
}

}  // namespace velomi::cli
