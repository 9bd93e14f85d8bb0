/*
 * Computes a deep view in horizontal bands and hands it on as rows of colour numbers, so only one
 * band of pixels is held at a time. One engine serves all bands, and its constructor refuses a bad
 * view before any row is delivered. A caller can turn that refusal into a command-line error with
 * the second function.
 */
#include "deep/deep_picture.h"

#include <algorithm>
#include <vector>

#include "engines/render_threads.h"

namespace velomi::deep {

void DrawDeepPicture(const DeepView& view, int inside, int outside, int threads,
                     const std::function<void(int, const std::uint8_t*)>& row, const std::function<void(int)>& progress,
                     bool errorCheck) {
  const int cpus = threads > 0 ? threads : AvailableCpus();
  const DeepEngine engine(view, {.threads = cpus, .errorCheck = errorCheck});
  const int width = view.width, height = view.height;
  // Bands of rows: enough for every thread, a few MiB of pixels at most.
  const int band = std::clamp(cpus * 2, 1, std::max(1, (4 << 20) / (width * static_cast<int>(sizeof(DeepPixel)))));
  // At 32766 columns of 24-byte pixels the 4 MiB bound gives 5 rows, even where 8 threads ask for
  // 16.
  std::vector<DeepPixel> pixels(static_cast<std::size_t>(band) * static_cast<std::size_t>(width));
  std::vector<std::uint8_t> colours(static_cast<std::size_t>(width));
  for (int first = 0; first < height; first += band) {
    const int count = std::min(band, height - first);
    // The result can be ignored: the default Cancel never stops.
    engine.Compute(0, first, width, count, 1, pixels.data());
    for (int r = 0; r < count; ++r) {
      for (int c = 0; c < width; ++c)
        colours[static_cast<std::size_t>(c)] =
            ColourNumber(pixels[static_cast<std::size_t>(r) * width + c], inside, outside);
      // The next row overwrites this buffer, so a callback that keeps the colours must copy them.
      row(first + r, colours.data());
    }
    progress(first + count);
  }
}

cli::ToolError DeepViewFailure(const std::string& file, const DeepViewError& e) {
  using cli::CliMessage;
  const std::string f = "\"" + file + "\"";
  switch (e.problem) {
    case DeepProblem::kNotANumber: return cli::Fail(CliMessage::kDeepNotANumber, {f, e.field});
    case DeepProblem::kTooManyDigits:
      return cli::Fail(CliMessage::kDeepTooManyDigits, {f, e.field, std::to_string(kMostDigits)});
    case DeepProblem::kStepNotPositive: return cli::Fail(CliMessage::kDeepStepNotPositive, {f});
    case DeepProblem::kTooDeep: return cli::Fail(CliMessage::kDeepTooDeep, {f, std::to_string(kDeepestExponent)});
    // These texts repeat kWidestStep and kFarthest and must change with them; std::to_string would
    // print 1.000000.
    case DeepProblem::kTooWide: return cli::Fail(CliMessage::kDeepTooWide, {f, e.field, "1", "1000000"});
    case DeepProblem::kLimitOutOfRange: return cli::Fail(CliMessage::kDeepLimit, {f, std::to_string(kMostIterations)});
    case DeepProblem::kSizeOutOfRange: return cli::Fail(CliMessage::kDeepSize, {f, std::to_string(kLargestSide)});
  }
  // Reached only by a value outside the enumerators, all handled above.
  return cli::Fail(CliMessage::kDeepNotANumber, {f, e.field});
}

}  // namespace velomi::deep
