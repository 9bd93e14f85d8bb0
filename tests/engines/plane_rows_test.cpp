// Plane rows handed out as a stream while the threads compute ahead: the same rows as computed at
// once, in order, whatever the window and the number of threads; a cancel and an exception end it.
#include "engines/plane_rows.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "core/program_state.h"

namespace velomi {
namespace {

ProgramState View(int type) {
  ProgramState s;
  s.fractalType = static_cast<i16>(type);
  s.left = type == 6 ? -2.0 : -2.5;
  s.top = 1.875;
  s.step = 3.5 / 1100;
  s.maxIter = 60;
  s.insideMethod = 1;
  s.outsideMethod = 1;
  s.paramRe = 0;
  s.paramIm = 0;
  return s;
}

TEST(PlaneRows, StreamHandsOutTheComputedRowsInOrder) {
  constexpr int kWidth = 1100, kRows = 37;  // runs of 512 pixels and a part
  for (const int type : {1, 6}) {           // escape time and Newton
    const ProgramState s = View(type);
    std::vector<std::uint8_t> want(static_cast<std::size_t>(kWidth) * kRows);
    PlaneRows(s, kWidth, 1).Compute(3, kRows, want.data());
    for (const int threads : {1, 4}) {
      for (const int window : {1, 2, 5, 0}) {
        PlaneRows rows(s, kWidth, threads);
        std::vector<std::uint8_t> got;
        int next = 3;
        ASSERT_TRUE(rows.Stream(
            3, kRows,
            [&](int r, const std::uint8_t* pixels) {
              EXPECT_EQ(r, next++);
              got.insert(got.end(), pixels, pixels + kWidth);
            },
            nullptr, window));
        EXPECT_EQ(next, 3 + kRows);
        EXPECT_TRUE(got == want) << "type " << type << ", " << threads << " threads, window " << window;
      }
    }
  }
}

TEST(PlaneRows, StreamStopsOnCancelAndPassesAnExceptionOn) {
  const ProgramState s = View(1);
  PlaneRows rows(s, 700, 4);
  std::atomic<bool> cancel{false};
  int handed = 0;
  EXPECT_FALSE(rows.Stream(
      0, 200,
      [&](int r, const std::uint8_t*) {
        ++handed;
        if (r == 9) cancel.store(true);
      },
      &cancel, 3));
  EXPECT_EQ(handed, 10);
  handed = 0;
  EXPECT_THROW(rows.Stream(0, 200,
                           [&](int r, const std::uint8_t*) {
                             ++handed;
                             if (r == 4) throw std::runtime_error("full disk");
                           }),
               std::runtime_error);
  EXPECT_EQ(handed, 5);
  // The rows are still there for the next picture.
  std::vector<std::uint8_t> want(700 * 4), got;
  rows.Compute(50, 4, want.data());
  EXPECT_TRUE(rows.Stream(50, 4, [&](int, const std::uint8_t* p) { got.insert(got.end(), p, p + 700); }));
  EXPECT_TRUE(got == want);
}

}  // namespace
}  // namespace velomi
