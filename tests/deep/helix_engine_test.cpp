#include "deep/helix_engine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/kinds.h"
#include "core/program_state.h"
#include "deep/program_view.h"
#include "engines/escape_pixel.h"

namespace velomi::deep {
namespace {

struct HelixRow {
  std::string name;
  int depth = 0;
  std::int64_t limit = 0;
  std::string re, im;
};

std::vector<HelixRow> ReadRows() {
  std::ifstream in(std::string(VELOMI_SOURCE_DIR) + "/tests/deep/helix_views.txt");
  std::vector<HelixRow> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    HelixRow r;
    std::int64_t benchLimit = 0;
    fields >> r.name >> r.depth >> r.limit >> benchLimit >> r.re >> r.im;
    if (r.limit > 0) rows.push_back(r);
  }
  return rows;
}

// The plane's centre for a point of the map: the picture's rows go the other way.
std::string Negated(const std::string& t) { return t[0] == '-' ? t.substr(1) : "-" + t; }

constexpr int kWidth = 64, kHeight = 48;
DeepView ViewOf(const HelixRow& r) {
  const std::string step = "1.5625e-" + std::to_string(r.depth + 2);  // 10^-depth / 64
  return CentredView(DeepKind::kHelix, r.re, Negated(r.im), step, kWidth, kHeight, r.limit);
}

void PrintTo(const HelixRow& row, std::ostream* out) { *out << row.name; }

// Samples of a view: a grid over the picture and a solid block at its centre.
std::vector<std::pair<int, int>> Samples(int stride, int block) {
  std::vector<std::pair<int, int>> samples;
  for (int j = 1; j < kHeight; j += stride)
    for (int i = 2; i < kWidth; i += stride) samples.emplace_back(i, j);
  for (int j = kHeight / 2 - block / 2; j < kHeight / 2 + block - block / 2; ++j)
    for (int i = kWidth / 2 - block / 2; i < kWidth / 2 + block - block / 2; ++i) samples.emplace_back(i, j);
  return samples;
}

// The engine's pixels against the same pixels iterated directly in MPFR: counts equal in 99.9 %
// of the samples, none off by more than 1, no two wrong samples side by side (a glitch is a
// connected patch); where both reach the limit, the inside colourings (which read the last
// iterate) equal too. Returns the samples that escape and the inside colours seen.
struct Agreement {
  std::int64_t escaped = 0;
  std::set<int> insideColours;
};
Agreement ExpectAgreement(const std::string& name, const DeepView& view, const HelixEngine& engine,
                          const std::vector<std::pair<int, int>>& samples) {
  Agreement a;
  std::vector<std::pair<int, int>> wrong;
  for (auto [i, j] : samples) {
    const DeepPixel p = engine.Pixel(i, j);
    const DeepPixel d = DirectPixel(view, i, j);
    a.escaped += d.count < view.maxIter;
    if (p.count == view.maxIter && d.count == view.maxIter) {
      a.insideColours.insert(ColourNumber(d, 2, 1));
      for (int method : {2, 3})
        EXPECT_EQ(ColourNumber(p, method, 1), ColourNumber(d, method, 1))
            << name << " pixel " << i << "," << j << ", inside method " << method;
    }
    if (p.count == d.count) continue;
    wrong.emplace_back(i, j);
    EXPECT_LE(std::llabs(p.count - d.count), 1)
        << name << " pixel " << i << "," << j << ": " << p.count << " against " << d.count;
  }
  EXPECT_LE(wrong.size() * 1000, samples.size()) << name << ": " << wrong.size() << " of " << samples.size();
  for (std::size_t x = 0; x < wrong.size(); ++x)
    for (std::size_t y = x + 1; y < wrong.size(); ++y)
      EXPECT_GT(std::abs(wrong[x].first - wrong[y].first) + std::abs(wrong[x].second - wrong[y].second), 1)
          << name << ": a patch of wrong pixels at " << wrong[x].first << "," << wrong[x].second;
  return a;
}

class HelixViews : public testing::TestWithParam<HelixRow> {};

// The table of deep views. Each shows structure: pixels escaping on one side of the edge, or the
// spiral the inside colourings draw around a repelling fixed point (every pixel reaches the
// limit there, its last iterate on the attracting loop at a phase that winds about the point).
TEST_P(HelixViews, CountsAndLastIteratesEqualDirectIteration) {
  const HelixRow& row = GetParam();
  const DeepView view = ViewOf(row);
  const HelixEngine engine(view);
  ASSERT_TRUE(engine.Ready());
  const Agreement a = ExpectAgreement(row.name, view, engine, Samples(row.limit > 2000 ? 9 : 6, 4));
  EXPECT_TRUE(a.escaped > 0 || a.insideColours.size() > 10) << row.name;
  // One reference holds every pixel of these views.
  EXPECT_EQ(engine.Counts().references, 1) << row.name;
  EXPECT_EQ(engine.Counts().direct, 0) << row.name;
}

INSTANTIATE_TEST_SUITE_P(Table, HelixViews, testing::ValuesIn(ReadRows()),
                         [](const testing::TestParamInfo<HelixRow>& info) {
                           std::string n = info.param.name;
                           for (char& c : n)
                             if (c == '-') c = '_';
                           return n;
                         });

// Pixels the centre's reference cannot hold are computed again from the references of their
// blocks, or directly in MPFR, with the same results: with the errors' bound cut to 2^-46 pixel
// (the estimate of a pixel of these views stays near 2^-40) pixels far from the centre are
// glitched on its reference. In a view whose centre escapes long before the pixels in a corner
// beside the edge, those go on in doubles by themselves once their footprint is large enough.
TEST(HelixEngine, RetriedPixelsKeepTheirCounts) {
  const HelixRow saddle = ReadRows()[3];
  ASSERT_EQ(saddle.name, "saddle-20");
  {
    const DeepView view = ViewOf(saddle);
    const HelixEngine engine(view, {.glitchPixels = 0x1p-46});
    ExpectAgreement("tight bound", view, engine, Samples(7, 2));
    EXPECT_GT(engine.Counts().glitched, 20);
    EXPECT_GT(engine.Counts().references, 1);
    const HelixEngine lax(view, {.glitchPixels = 0x1p-46, .retry = false});
    for (int i = 0; i < kWidth; i += 5) lax.Pixel(i, i % kHeight);
    EXPECT_EQ(lax.Counts().references, 1);
    EXPECT_EQ(lax.Counts().retried, 0);
  }
  {
    // The edge through the saddle runs across the picture at a slope of about 0.3: 33 pixels
    // above the saddle it cuts only the bottom right corner, and every candidate for the centre's
    // reference (a 7 x 7 grid within 27 pixels of it) escapes there before the corner's pixels.
    const DeepView view = CentredView(DeepKind::kHelix, "0.2147806004618937382373", "0.554272517321016178743968753",
                                      "1e-22", kWidth, kHeight, 400);
    const HelixEngine engine(view);
    ASSERT_TRUE(engine.Ready());
    EXPECT_LT(engine.ReferenceLength(), 120);
    std::vector<std::pair<int, int>> samples;
    for (int j = 0; j < kHeight; j += 4)
      for (int i = 0; i < kWidth; i += 4) samples.emplace_back(i, j);
    for (int j = 36; j < kHeight; ++j)
      for (int i = 50; i < kWidth; ++i) samples.emplace_back(i, j);
    const Agreement a = ExpectAgreement("outlived", view, engine, samples);
    EXPECT_GT(a.escaped, 0);
    EXPECT_LT(a.escaped, static_cast<std::int64_t>(samples.size()));
  }
}

// The table of merged steps (real 2 x 2 matrices) changes how a pixel is computed, not its count or
// its colour: the spiral at 10^-50, where a pixel takes some 2,900 iterations to leave 0, most of
// them skipped by the table, against the table switched off.
TEST(HelixEngine, TableKeepsCountsAndColours) {
  const HelixRow row = ReadRows()[1];
  ASSERT_EQ(row.name, "spiral-50");
  const DeepView view = ViewOf(row);
  const HelixEngine with(view), without(view, {.table = false});
  std::int64_t iterations = 0;
  for (int j = 0; j < kHeight; j += 4)
    for (int i = 0; i < kWidth; i += 4) {
      const DeepPixel a = with.Pixel(i, j), b = without.Pixel(i, j);
      iterations += a.count;
      EXPECT_EQ(a.count, b.count) << i << "," << j;
      for (int method : {2, 3}) EXPECT_EQ(ColourNumber(a, method, 1), ColourNumber(b, method, 1)) << i << "," << j;
    }
  EXPECT_GT(with.Counts().skipped * 2, iterations);  // about 2,000 of the 3,200 iterations a pixel
  EXPECT_EQ(without.Counts().skipped, 0);
}

// Compute (pixels that go on by themselves four side by side, on several threads) gives the
// pixels Pixel gives, bit for bit, through DeepEngine too; a cancelled computation stops.
TEST(HelixEngine, ComputeGivesThePixelsOfPixel) {
  const DeepView view = ViewOf(ReadRows()[3]);  // saddle-20: half the pixels reach the limit
  const HelixEngine engine(view);
  const DeepEngine deep(view, {.threads = 3});
  const int cols = (kWidth - 1 + 2) / 3, rows = (kHeight - 5 + 2) / 3;
  std::vector<DeepPixel> out(static_cast<std::size_t>(cols * rows)), viaDeep(out.size());
  ASSERT_TRUE(engine.Compute(1, 5, kWidth - 1, kHeight - 5, 3, out.data(), 3));
  ASSERT_TRUE(deep.Compute(1, 5, kWidth - 1, kHeight - 5, 3, viaDeep.data()));
  int inside = 0;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      const DeepPixel p = engine.Pixel(1 + 3 * c, 5 + 3 * r);
      for (const DeepPixel* q :
           {&out[static_cast<std::size_t>(r * cols + c)], &viaDeep[static_cast<std::size_t>(r * cols + c)]}) {
        EXPECT_EQ(q->count, p.count) << c << "," << r;
        EXPECT_EQ(q->zRe, p.zRe) << c << "," << r;
        EXPECT_EQ(q->zIm, p.zIm) << c << "," << r;
      }
      inside += p.count == view.maxIter;
    }
  EXPECT_GT(inside, cols * rows / 4);
  EXPECT_LT(inside, cols * rows * 3 / 4);
  std::atomic<bool> stop{true};
  EXPECT_FALSE(engine.Compute(0, 0, kWidth, kHeight, 1, out.data(), 2, {.flag = &stop}));
  EXPECT_FALSE(HelixEngine(view, {}, {.flag = &stop}).Ready());
}

// In the doubles' range the deep picture is the program's own: the start view of the kind (every
// fourth pixel each way) and a view 10^-10 wide at the saddle on the edge, colour for colour in at
// least 99.5 % of the pixels (the inside colourings too, which read the last iterate), and every
// pixel of another count beside a pixel of another count in the program's picture.
TEST(HelixEngine, AgreesWithTheProgramInTheDoublesRange) {
  struct Case {
    const char* what;
    double left, top, step;
    int width, height, inside;
    i16 limit;
  };
  const Case cases[] = {
      {"start view", -2.5, 1.875, 0.0078125, 640, 480, 2, 69},
      {"saddle", 0.21478060046189374 - 34 * 1.5e-12, 0.55427251732101618 + 26 * 1.5e-12, 1.5e-12, 64, 48, 3, 1000},
  };
  for (const Case& c : cases) {
    ProgramState s;
    s.fractalType = kDoubleHelix;
    s.width = c.width;
    s.height = c.height;
    s.left = c.left;
    s.top = c.top;  // row j shows (j + 2) step - top
    s.step = c.step;
    s.maxIter = c.limit;
    s.insideMethod = static_cast<u8>(c.inside);
    s.outsideMethod = 1;
    const DeepView view = DeepViewOf(s);
    ASSERT_EQ(view.kind, DeepKind::kHelix);
    const HelixEngine engine(view);
    const EscapeView ev = EscapeViewOf(s);
    const int W = c.width, H = c.height, sub = W > 100 ? 4 : 1;
    const auto program = [&ev](int i, int j) {
      return ComputeEscapePixel(ev, static_cast<i16>(i + 2), static_cast<i16>(j + 2));
    };
    const i16 first = program(0, 0).count;
    int compared = 0, differ = 0, offBoundary = 0, structure = 0;
    for (int j = 0; j < H; j += sub)
      for (int i = 0; i < W; i += sub) {
        ++compared;
        const EscapePixel p = program(i, j);
        structure += p.count != first;
        const DeepPixel d = engine.Pixel(i, j);
        differ += ColourNumber(d, c.inside, 1) != static_cast<std::uint8_t>(p.colour.value_or(0) & 0xFF);
        if (d.count == p.count) continue;
        bool boundary = false;
        for (int dj = -1; dj <= 1; ++dj)
          for (int di = -1; di <= 1; ++di) {
            const int x = i + di, y = j + dj;
            if (x >= 0 && x < W && y >= 0 && y < H && program(x, y).count != p.count) boundary = true;
          }
        offBoundary += !boundary;
      }
    EXPECT_LE(differ * 200, compared) << c.what << ": " << differ << " pixels differ";
    EXPECT_EQ(offBoundary, 0) << c.what;
    EXPECT_GT(structure, compared / 10) << c.what;
  }
}

}  // namespace
}  // namespace velomi::deep
