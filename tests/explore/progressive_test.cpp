// The explorer's pictures: at rest every pixel equals the render tool's for the same view and size,
// whatever refinement or interruption came before.
#include "explore/progressive.h"

#include <gtest/gtest.h>

#include <thread>

#include "core/kinds.h"
#include "engines/plane_rows.h"
#include "explore/navigation.h"
#include "support/run_binary.h"

namespace velomi::explore {
namespace {

ProgramState Plane(int type, double left, double top, double step, int inside, int outside, int maxIter) {
  ProgramState s = StartView(640, 480).state;
  s.fractalType = static_cast<i16>(type);
  s.left = left;
  s.top = top;
  s.step = step;
  s.insideMethod = static_cast<u8>(inside);
  s.outsideMethod = static_cast<u8>(outside);
  s.maxIter = static_cast<i16>(maxIter);
  return s;
}

struct ViewCase {
  const char* name;
  ProgramState state;
};

std::vector<ViewCase> Views() {
  ProgramState julia = Plane(102, -1.6, 1.2, 0.025, 2, 4, 120);
  julia.paramRe = 0.285;
  julia.paramIm = 0.01;
  ProgramState picked = Plane(102, -1.6, 1.2, 0.025, 1, 1, 90);
  picked.juliaPicked = 1;
  picked.cRe = -0.7;
  picked.cIm = 0.27015;
  return {
      {"mandelbrot in1 out1", Plane(101, -2.5, 1.875, 0.04, 1, 1, 69)},
      {"mandelbrot in2 out3", Plane(101, -2.0, 1.25, 0.03, 2, 3, 40)},
      {"mandelbrot in3 out4", Plane(101, -2.0, 1.25, 0.03, 3, 4, 30)},
      {"mandelbrot in1 out2", Plane(101, -1.0, 0.5, 0.01, 1, 2, 80)},
      {"julia in2 out4", julia},
      {"picked julia", picked},
      {"dubbelhelix", Plane(105, -0.5, 1.0, 0.02, 3, 3, 100)},
      {"newton", Plane(6, -2.0, 1.5, 0.05, 1, 1, 69)},
      {"deep zoom", Plane(101, -0.743644786 - 40 * 1.28e-11, 0.1318252536 + 30 * 1.28e-11, 1.28e-11, 1, 1, 1000)},
  };
}

std::vector<std::uint8_t> Reference(const ProgramState& s) {
  PlaneRows rows(s, s.width, test::kTestThreads);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height));
  rows.Compute(0, s.height, out.data());
  return out;
}

std::size_t Differences(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  if (a.size() != b.size()) return std::max(a.size(), b.size());
  std::size_t n = 0;
  for (std::size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
  return n;
}

TEST(ExploreProgressive, RestingPictureEqualsTheRenderToolsAtTwoSizes) {
  ProgressiveRenderer renderer(test::kTestThreads);
  for (const auto& [width, height] : {std::pair{80, 60}, std::pair{61, 37}}) {
    for (const ViewCase& v : Views()) {
      ProgramState s = v.state;
      s.width = static_cast<i16>(width);
      s.height = static_cast<i16>(height);
      const std::uint64_t id = renderer.Request(s);
      renderer.WaitForRest();
      Frame frame;
      ASSERT_TRUE(renderer.Latest(frame));
      EXPECT_EQ(frame.request, id);
      EXPECT_TRUE(frame.exact) << v.name;
      EXPECT_EQ(frame.level, 0);
      EXPECT_TRUE(SamePicture(frame.view, s)) << v.name;
      const std::vector<std::uint8_t> want = Reference(s);
      EXPECT_EQ(Differences(frame.pixels, want), 0u) << v.name << " at " << width << "x" << height;
      // Not all one colour: the view shows structure, so a wrong mapping would show.
      EXPECT_NE(std::count(want.begin(), want.end(), want[0]), static_cast<long>(want.size())) << v.name;
      const Timings t = renderer.LastTimings();
      EXPECT_EQ(t.pixels, static_cast<std::int64_t>(width) * height) << "every pixel computed exactly once";
    }
  }
}

// An engine that holds every run of one view until it is cancelled, and counts what it computes.
class HeldPixels final : public PixelEngine {
 public:
  explicit HeldPixels(double heldLeft) : heldLeft_(heldLeft) {}
  bool Compute(const ProgramState& view, int level, const ScanPoint* points, std::size_t count, std::uint8_t* out,
               const std::atomic<bool>& cancel) override {
    if (view.left == heldLeft_) {
      held_ = true;
      while (!cancel.load()) std::this_thread::sleep_for(std::chrono::microseconds(200));
      return false;
    }
    return program_.Compute(view, level, points, count, out, cancel);
  }
  std::atomic<bool> held_{false};

 private:
  double heldLeft_;
  ProgramPixels program_;
};

TEST(ExploreProgressive, AnInterruptedRefinementIsNeverShownAsExact) {
  const ProgramState first = [] {
    ProgramState s = Plane(101, -2.5, 1.875, 0.05, 1, 1, 69);
    s.width = 96;
    s.height = 72;
    return s;
  }();
  ProgramState second = first;
  second.left += 10 * second.step;  // moved by ten pixels
  second.maxIter = 70;
  auto engine = std::make_unique<HeldPixels>(first.left);
  HeldPixels* held = engine.get();
  {
    // An exact picture of a third view first, so that the moved picture has something to show.
    ProgressiveRenderer renderer(test::kTestThreads, std::move(engine));
    ProgramState third = first;
    third.left = -2.4;
    renderer.Request(third);
    renderer.WaitForRest();
    renderer.Request(first);
    while (!held->held_) std::this_thread::yield();
    Frame frame;
    ASSERT_TRUE(renderer.Latest(frame));
    EXPECT_FALSE(frame.exact) << "the moved and scaled picture of the held view";
    EXPECT_TRUE(renderer.Busy());
    renderer.Request(second);
    // Every frame seen from now on that says exact is the second view's exact picture.
    const std::vector<std::uint8_t> want = Reference(second);
    int exactSeen = 0;
    for (int tries = 0; tries < 200000 && exactSeen == 0; ++tries) {
      if (!renderer.Latest(frame)) {
        std::this_thread::yield();
        continue;
      }
      if (frame.exact) {
        ++exactSeen;
        EXPECT_TRUE(SamePicture(frame.view, second));
        EXPECT_EQ(Differences(frame.pixels, want), 0u);
      } else {
        EXPECT_TRUE(SamePicture(frame.view, second)) << "a frame after a request shows that request";
      }
    }
    renderer.WaitForRest();
    ASSERT_TRUE(renderer.Latest(frame) || frame.exact);
    EXPECT_TRUE(frame.exact);
    EXPECT_TRUE(SamePicture(frame.view, second));
    EXPECT_EQ(Differences(frame.pixels, want), 0u);
  }
}

TEST(ExploreProgressive, TheMovedPictureFollowsAPan) {
  View v = StartView(64, 48);
  View panned = v;
  Pan(panned, 5, -3);  // the picture moves 5 right and 3 up
  // The panned view's runs are held, so what is shown after its request is the moved picture, never
  // pixels a refinement has already put there.
  ProgressiveRenderer renderer(test::kTestThreads, std::make_unique<HeldPixels>(panned.state.left));
  renderer.Request(v.state);
  renderer.WaitForRest();
  Frame before;
  ASSERT_TRUE(renderer.Latest(before));
  renderer.Request(panned.state);
  Frame after;
  ASSERT_TRUE(renderer.Latest(after));  // at once
  EXPECT_FALSE(after.exact);
  std::size_t compared = 0, same = 0;
  for (int r = 0; r < 45; ++r)
    for (int c = 0; c < 59; ++c) {
      ++compared;
      same += after.pixels[static_cast<std::size_t>(r * 64 + c + 5)] ==
              before.pixels[static_cast<std::size_t>((r + 3) * 64 + c)];
    }
  EXPECT_EQ(same, compared);
}

}  // namespace
}  // namespace velomi::explore
