#include "deep/deep_engine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/program_state.h"
#include "deep/program_view.h"
#include "engines/escape_pixel.h"
#include "engines/quadratic_lanes.h"

namespace velomi::deep {
namespace {

struct DeepViewRow {
  std::string name;
  DeepKind kind;
  std::string paramRe, paramIm;
  int depth;
  std::int64_t limit;
  std::string re, im;
};

std::vector<DeepViewRow> ReadRows() {
  std::ifstream in(std::string(VELOMI_SOURCE_DIR) + "/tests/deep/deep_views.txt");
  std::vector<DeepViewRow> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    DeepViewRow r;
    std::string kind;
    std::int64_t benchLimit = 0;
    fields >> r.name >> kind >> r.paramRe >> r.paramIm >> r.depth >> r.limit >> benchLimit >> r.re >> r.im;
    if (r.limit == 0) continue;  // a view for make bench only
    r.kind = kind == "J" ? DeepKind::kJulia : DeepKind::kMandelbrot;
    rows.push_back(r);
  }
  return rows;
}

// 64 x 48 pixels over a plane width of 10^-depth.
constexpr int kWidth = 64, kHeight = 48;
DeepView ViewOf(const DeepViewRow& r) {
  const std::string step = "1.5625e-" + std::to_string(r.depth + 2);  // 10^-depth / 64
  DeepView v = CentredView(r.kind, r.re, r.im, step, kWidth, kHeight, r.limit);
  v.paramRe = r.paramRe;
  v.paramIm = r.paramIm;
  return v;
}

void PrintTo(const DeepViewRow& row, std::ostream* out) { *out << row.name; }

class DeepViews : public testing::TestWithParam<DeepViewRow> {};

// Sampled pixels (a grid over the picture and a solid block at its centre, where the reference is)
// iterated by the engine and directly in MPFR: counts equal in 99.9 % of samples, none off by more
// than 1, and no two wrong samples side by side (a glitch is a connected patch).
TEST_P(DeepViews, CountsEqualDirectIteration) {
  const DeepViewRow& row = GetParam();
  const DeepView view = ViewOf(row);
  const DeepEngine engine(view, {});
  ASSERT_TRUE(engine.Ready());
  // Direct iteration is slow at 10^-1000 (3,400 bits) and slower still with long escapes: fewer
  // samples there, and only a handful where pixels escape after 15,000 iterations and more.
  std::vector<std::pair<int, int>> samples;
  if (row.limit > 10000) {
    for (int j = 4; j < kHeight; j += 20)
      for (int i = 3; i < kWidth; i += 25) samples.emplace_back(i, j);
  } else {
    const bool costly = row.depth >= 1000 || row.limit > 3000;
    const int stride = costly ? 9 : 5;
    const int block = costly ? 3 : 6;
    for (int j = 1; j < kHeight; j += stride)
      for (int i = 2; i < kWidth; i += stride) samples.emplace_back(i, j);
    for (int j = kHeight / 2 - block / 2; j < kHeight / 2 + block - block / 2; ++j)
      for (int i = kWidth / 2 - block / 2; i < kWidth / 2 + block - block / 2; ++i) samples.emplace_back(i, j);
  }
  std::vector<std::pair<int, int>> wrong;
  std::int64_t escaped = 0;
  for (auto [i, j] : samples) {
    const DeepPixel p = engine.Pixel(i, j);
    const DeepPixel d = DirectPixel(view, i, j);
    escaped += d.count < view.maxIter;
    if (p.count == d.count) continue;
    wrong.emplace_back(i, j);
    EXPECT_LE(std::llabs(p.count - d.count), 1)
        << row.name << " pixel " << i << "," << j << ": " << p.count << " against " << d.count;
  }
  EXPECT_LE(wrong.size() * 1000, samples.size()) << row.name << ": " << wrong.size() << " of " << samples.size();
  for (std::size_t a = 0; a < wrong.size(); ++a)
    for (std::size_t b = a + 1; b < wrong.size(); ++b)
      EXPECT_GT(std::abs(wrong[a].first - wrong[b].first) + std::abs(wrong[a].second - wrong[b].second), 1)
          << row.name << ": a patch of wrong pixels at " << wrong[a].first << "," << wrong[a].second;
  // The view shows structure: some samples escape, at different counts from the first.
  EXPECT_GT(escaped, 0) << row.name;
}

INSTANTIATE_TEST_SUITE_P(Table, DeepViews, testing::ValuesIn(ReadRows()),
                         [](const testing::TestParamInfo<DeepViewRow>& info) {
                           std::string n = info.param.name;
                           for (char& c : n)
                             if (c == '-') c = '_';
                           return n;
                         });

// The table and the cycle test each change how a pixel is computed, never its count: with each
// switched off the minibrot view at 10^-100 (limit 100,000) gives the counts of the full engine,
// and the pixels that reach the limit keep their last iterate (the inside colourings read it).
// Its reference ends after one period, at the nucleus, and the cycle test stops the pixels inside
// long before the limit.
TEST(DeepEngine, OptionsKeepTheCounts) {
  const std::vector<DeepViewRow> rows = ReadRows();
  const DeepViewRow* row = nullptr;
  for (const DeepViewRow& r : rows)
    if (r.name.rfind("minibrot-100-p135", 0) == 0) row = &r;
  ASSERT_NE(row, nullptr);
  DeepView view = ViewOf(*row);
  view.maxIter = 100000;
  const DeepEngine full(view, {});
  EXPECT_EQ(full.ReferenceLength(), 135);
  // Every third pixel each way: 22 x 16.
  std::vector<DeepPixel> a(static_cast<std::size_t>(22 * 16)), b(a.size());
  ASSERT_TRUE(full.Compute(0, 0, kWidth, kHeight, 3, a.data()));
  int inside = 0;
  for (const DeepPixel& p : a) inside += p.count == view.maxIter;
  EXPECT_GT(inside, static_cast<int>(a.size()) / 5);
  struct Off {
    const char* what;
    EngineOptions options;
  };
  for (const Off& off : {Off{"table off", {.bla = false}}, Off{"cycle test off", {.periodicity = false}}}) {
    const DeepEngine other(view, off.options);
    ASSERT_TRUE(other.Compute(0, 0, kWidth, kHeight, 3, b.data()));
    int differ = 0;
    for (std::size_t k = 0; k < a.size(); ++k) {
      differ += a[k].count != b[k].count;
      if (a[k].count != view.maxIter || b[k].count != view.maxIter) continue;
      EXPECT_NEAR(a[k].zRe, b[k].zRe, 1e-9) << off.what << ", pixel " << k;
      EXPECT_NEAR(a[k].zIm, b[k].zIm, 1e-9) << off.what << ", pixel " << k;
      for (int method : {2, 3}) EXPECT_EQ(ColourNumber(a[k], method, 1), ColourNumber(b[k], method, 1)) << off.what;
    }
    EXPECT_LE(differ, 1) << off.what;
    const std::int64_t iterations = other.StepsTaken() + other.StepsSkipped();
    if (!off.options.bla) {
      EXPECT_EQ(other.StepsSkipped(), 0);
    }
    if (!off.options.periodicity) {
      EXPECT_EQ(other.ReferenceLength(), view.maxIter);
      EXPECT_GT(iterations, 3 * (full.StepsTaken() + full.StepsSkipped()));
    }
  }
  EXPECT_GT(full.StepsSkipped(), full.StepsTaken());  // the table does most of the work here
}

// Pixels on the edge of a minibrot at 10^-20 that pass near it for thousands of iterations: a
// table step must be as exact as the iterations it skips there, or their counts drift (they were
// off by 7 to 26 with a table of looser steps).
TEST(DeepEngine, TableStepsKeepLongPassagesExact) {
  const std::vector<DeepViewRow> rows = ReadRows();
  const DeepViewRow* row = nullptr;
  for (const DeepViewRow& r : rows)
    if (r.name.rfind("minibrot-20-p30", 0) == 0) row = &r;
  ASSERT_NE(row, nullptr);
  DeepView view = CentredView(row->kind, row->re, row->im, "0.025000000000000001387778780781e-21", 400, 300, 10000);
  const DeepEngine engine(view, {});
  for (auto [i, j] : {std::pair{141, 239}, {252, 42}, {75, 177}}) {
    const DeepPixel direct = DirectPixel(view, i, j);
    EXPECT_GT(direct.count, 4000);
    EXPECT_EQ(engine.Pixel(i, j).count, direct.count) << "pixel " << i << "," << j;
  }
}

// The lanes take the same steps as the single-pixel path: the same picture, count for count and
// last iterate for last iterate (bit for bit), on every vector unit the lanes are compiled for.
// The views: escapes at 10^-100 and at 10^-1000 (differences with an exponent of their own), a
// minibrot whose pixels restart once a period and find their cycles, a Julia set (two orbits),
// and a Mandelbrot view with a start value off 0 (the second orbit again, without Newton's test).
TEST(DeepEngine, LanesGiveTheSinglePixelPicture) {
  std::vector<DeepView> views;
  for (const DeepViewRow& r : ReadRows())
    for (const char* name : {"tip-100", "tip-1000", "minibrot-100-p135", "julia-critical-50"})
      if (r.name == name) views.push_back(ViewOf(r));
  ASSERT_EQ(views.size(), 4u);
  DeepView offZero = views[0];
  offZero.paramRe = "1e-102";
  offZero.paramIm = "-2e-102";
  views.push_back(offZero);
  std::vector<std::int64_t> targets = quadratic_lanes::Targets();
  if (targets.empty()) targets.push_back(0);
  // The middle 32 x 24 pixels.
  constexpr int w = 32, h = 24, x0 = (kWidth - w) / 2, y0 = (kHeight - h) / 2;
  std::vector<DeepPixel> single(static_cast<std::size_t>(w * h)), lanes(single.size());
  for (const DeepView& view : views) {
    const DeepEngine one(view, {.threads = 2, .lanes = false});
    ASSERT_TRUE(one.Compute(x0, y0, w, h, 1, single.data()));
    std::int64_t escaped = 0;
    for (const DeepPixel& p : single) escaped += p.count < view.maxIter;
    EXPECT_GT(escaped, 0);
    for (const std::int64_t target : targets) {
      quadratic_lanes::UseTarget(target);
      const DeepEngine engine(view, {.threads = 2});
      ASSERT_TRUE(engine.Compute(x0, y0, w, h, 1, lanes.data()));
      int differ = 0;
      for (std::size_t k = 0; k < single.size(); ++k)
        differ += lanes[k].count != single[k].count || lanes[k].zRe != single[k].zRe || lanes[k].zIm != single[k].zIm;
      EXPECT_EQ(differ, 0) << view.left << " on " << (target ? quadratic_lanes::TargetName(target) : "no vectors");
      // Pixels one list at a time (the front ends' form), here every pixel of the rows in turn.
      std::vector<int> columns, rowsOf;
      for (int j = y0; j < y0 + h; ++j)
        for (int i = x0; i < x0 + w; ++i) {
          columns.push_back(i);
          rowsOf.push_back(j);
        }
      std::vector<DeepPixel> listed(single.size());
      ASSERT_TRUE(engine.Pixels(columns.data(), rowsOf.data(), columns.size(), listed.data()));
      int listedDiffer = 0;
      for (std::size_t k = 0; k < single.size(); ++k)
        listedDiffer += listed[k].count != single[k].count || listed[k].zRe != single[k].zRe;
      EXPECT_EQ(listedDiffer, 0) << view.left;
      EXPECT_EQ(engine.StepsTaken(), 2 * one.StepsTaken());
      EXPECT_EQ(engine.TableSteps(), 2 * one.TableSteps());
    }
    quadratic_lanes::UseTarget(0);
  }
}

// Pixels on the edge of the minibrot at 10^-100 whose orbits pass near it for 20,000 to 40,000
// iterations: their errors in doubles grow until the counts are wrong (off by 1 and by 45), and
// the error check finds them and draws them again, to the counts of direct iteration in MPFR.
TEST(DeepEngine, ErrorCheckMendsPixelsWhoseErrorGrows) {
  const std::vector<DeepViewRow> rows = ReadRows();
  const DeepViewRow* row = nullptr;
  for (const DeepViewRow& r : rows)
    if (r.name.rfind("minibrot-100-p135", 0) == 0) row = &r;
  ASSERT_NE(row, nullptr);
  const DeepView view =
      CentredView(row->kind, row->re, row->im, "0.020833333333333332176851016015e-101", 480, 270, 100000);
  const DeepEngine plain(view, {}), checked(view, {.errorCheck = true});
  for (auto [i, j] : {std::pair{160, 53}, {332, 74}}) {
    const DeepPixel direct = DirectPixel(view, i, j);
    EXPECT_GT(direct.count, 20000);
    EXPECT_NE(plain.Pixel(i, j).count, direct.count) << "pixel " << i << "," << j << " is no longer a hard one";
    EXPECT_EQ(checked.Pixel(i, j).count, direct.count) << "pixel " << i << "," << j;
  }
  EXPECT_EQ(checked.Suspects(), 2);
  // Ordinary pixels are left as they were: an escape, and the centre, inside the minibrot.
  for (auto [i, j] : {std::pair{20, 20}, {240, 135}}) {
    const DeepPixel p = plain.Pixel(i, j), q = checked.Pixel(i, j);
    EXPECT_EQ(q.count, p.count);
    EXPECT_EQ(q.zRe, p.zRe);
  }
  EXPECT_LT(plain.Pixel(20, 20).count, 20000);
  EXPECT_EQ(plain.Pixel(240, 135).count, view.maxIter);
  EXPECT_EQ(checked.Suspects(), 2);
}

// Compute with subsampling gives the pixels Pixel gives, and a cancelled computation stops.
TEST(DeepEngine, RectanglesSubsamplingAndCancel) {
  const DeepView view = ViewOf(ReadRows().front());
  const DeepEngine engine(view, {.threads = 3});
  std::vector<DeepPixel> out(8 * 6);
  ASSERT_TRUE(engine.Compute(3, 5, 30, 22, 4, out.data()));
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 8; ++c) {
      const DeepPixel p = engine.Pixel(3 + 4 * c, 5 + 4 * r);
      EXPECT_EQ(out[static_cast<std::size_t>(r * 8 + c)].count, p.count);
      EXPECT_EQ(out[static_cast<std::size_t>(r * 8 + c)].zRe, p.zRe);
    }
  std::atomic<std::uint64_t> generation{2};
  EXPECT_FALSE(engine.Compute(0, 0, kWidth, kHeight, 1, out.data(), {&generation, 1}));
  const DeepEngine never(view, {}, {&generation, 1});
  EXPECT_FALSE(never.Ready());
  // The front ends' form: colour numbers of scan positions, the same as the pixels' own.
  DeepPixels pixels;
  const std::int16_t xs[] = {2, 20, 40, 65}, ys[] = {2, 30, 11, 49};
  std::uint8_t colours[4];
  ASSERT_TRUE(pixels.Compute(view, 1, 1, xs, ys, 4, colours, {}));
  for (int k = 0; k < 4; ++k) EXPECT_EQ(colours[k], ColourNumber(engine.Pixel(xs[k] - 2, ys[k] - 2), 1, 1));
  std::atomic<bool> stop{true};
  EXPECT_FALSE(pixels.Compute(view, 1, 1, xs, ys, 4, colours, {.flag = &stop}));
}

// Refused views: one problem each, found before anything is allocated for them.
TEST(DeepEngine, RefusesMalformedAndAbsurdViews) {
  struct Case {
    const char* what;
    DeepView view;
    DeepProblem problem;
  };
  DeepView base;
  auto with = [&](auto change) {
    DeepView v = base;
    change(v);
    return v;
  };
  const Case cases[] = {
      {"a step of 0", with([](DeepView& v) { v.step = "0"; }), DeepProblem::kStepNotPositive},
      {"a negative step", with([](DeepView& v) { v.step = "-1e-50"; }), DeepProblem::kStepNotPositive},
      {"a step too deep", with([](DeepView& v) { v.step = "1e-20000"; }), DeepProblem::kTooDeep},
      {"a step too wide", with([](DeepView& v) { v.step = "3"; }), DeepProblem::kTooWide},
      {"a million digits", with([](DeepView& v) { v.left = "-0." + std::string(1000000, '1'); }),
       DeepProblem::kTooManyDigits},
      {"no number", with([](DeepView& v) { v.top = "1.2.3"; }), DeepProblem::kNotANumber},
      {"an exponent too long", with([](DeepView& v) { v.top = "1e9999999"; }), DeepProblem::kNotANumber},
      {"a far left", with([](DeepView& v) { v.left = "-1e300"; }), DeepProblem::kTooWide},
      {"a limit of 10^15", with([](DeepView& v) { v.maxIter = 1000000000000000; }), DeepProblem::kLimitOutOfRange},
      {"a limit of 0", with([](DeepView& v) { v.maxIter = 0; }), DeepProblem::kLimitOutOfRange},
      {"a width of 0", with([](DeepView& v) { v.width = 0; }), DeepProblem::kSizeOutOfRange},
  };
  for (const Case& c : cases) {
    try {
      DeepEngine engine(c.view, {});
      ADD_FAILURE() << c.what << " was taken";
    } catch (const DeepViewError& e) {
      EXPECT_EQ(e.problem, c.problem) << c.what;
    }
  }
}

// What CheckView tells of a view at 10^-100.
TEST(DeepEngine, DepthOfAView) {
  const DeepViewRow row = ReadRows()[2];  // tip-100
  const ViewDepth d = CheckView(ViewOf(row));
  EXPECT_NEAR(d.log10Width, -100.0, 0.01);
  EXPECT_GE(d.precision, 332 + 64);
  EXPECT_LE(d.precision, 332 + 64 + 16);
  EXPECT_GE(d.digitsHeld, d.digitsNeeded);
  EXPECT_NEAR(d.digitsNeeded, 100 + 3 + 2, 2);
}

// In the doubles' range the deep picture is the program's own: 10^-10 wide views of a minibrot
// of period 16 near c = i, of the tip at c = i with a start value off 0, and of the Julia set
// of c = i at i, colour for colour in at least
// 99.5 % of the pixels, and every other pixel on an escape boundary (beside a pixel of another
// count in the program's picture).
TEST(DeepEngine, AgreesWithTheProgramInTheDoublesRange) {
  struct Case {
    i16 type;
    double left, top, step, paramRe, paramIm;
  };
  const Case cases[] = {
      {kMandelbrot, 0.00002173808663466651545594 - 32 * 2.5e-12, 1.000001747118747895396 + 24 * 2.5e-12, 2.5e-12, 0, 0},
      {kMandelbrot, -32 * 1.1e-12, 1 + 24 * 1.1e-12, 1.1e-12, 2e-11, 1e-11},
      {kJulia, -32 * 1.2e-12, 1 + 24 * 1.2e-12, 1.2e-12, 0, 1},
  };
  constexpr int W = 64, H = 48;
  for (const Case& c : cases) {
    ProgramState s;
    s.fractalType = c.type;
    s.width = W;
    s.height = H;
    s.left = c.left;
    s.top = c.top;
    s.step = c.step;
    s.paramRe = c.paramRe;
    s.paramIm = c.paramIm;
    s.maxIter = 1000;
    s.insideMethod = 1;
    s.outsideMethod = 1;
    const DeepView view = DeepViewOf(s);
    const DeepEngine engine(view, {.threads = 2});
    std::vector<DeepPixel> deep(W * H);
    ASSERT_TRUE(engine.Compute(0, 0, W, H, 1, deep.data()));
    const EscapeView ev = EscapeViewOf(s);
    std::vector<int> program(deep.size());
    std::vector<std::uint8_t> programColour(deep.size());
    for (int j = 0; j < H; ++j)
      for (int i = 0; i < W; ++i) {
        const EscapePixel p = ComputeEscapePixel(ev, static_cast<i16>(i + 2), static_cast<i16>(j + 2));
        program[static_cast<std::size_t>(j * W + i)] = p.count;
        programColour[static_cast<std::size_t>(j * W + i)] = static_cast<std::uint8_t>(p.colour.value_or(0) & 0xFF);
      }
    int differ = 0, offBoundary = 0, structure = 0;
    for (int j = 0; j < H; ++j)
      for (int i = 0; i < W; ++i) {
        const std::size_t k = static_cast<std::size_t>(j * W + i);
        structure += program[k] != program[0];
        const std::uint8_t colour = ColourNumber(deep[k], s.insideMethod, s.outsideMethod);
        if (colour == programColour[k]) continue;
        ++differ;
        bool boundary = false;
        for (int dj = -1; dj <= 1; ++dj)
          for (int di = -1; di <= 1; ++di) {
            const int x = i + di, y = j + dj;
            if (x >= 0 && x < W && y >= 0 && y < H && program[static_cast<std::size_t>(y * W + x)] != program[k])
              boundary = true;
          }
        offBoundary += !boundary;
      }
    EXPECT_LE(differ * 200, W * H) << "type " << c.type << ": " << differ << " pixels differ";
    EXPECT_EQ(offBoundary, 0) << "type " << c.type;
    EXPECT_GT(structure, W * H / 10) << "type " << c.type;
  }
}

}  // namespace
}  // namespace velomi::deep
