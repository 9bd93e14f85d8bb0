// The explorer's figures beside the render tool's engine, in one run: at 1920 x 1080, the moved and
// scaled picture a wheel notch shows at once, the first refined pass, the exact picture's pixel
// rate against the rows the render tool computes (the same pixels, in process, on the same
// threads), the time a superseded refinement takes to stop, the CPU the renderer uses at rest, and a
// wheel notch at 10^-100 (the deep engine): the moved picture, the first pass and the exact picture,
// and the first pass after a pan and a notch there with the reference orbits kept and made anew.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "deep/deep_engine.h"
#include "engines/plane_rows.h"
#include "engines/render_threads.h"
#include "explore/keys.h"
#include "explore/navigation.h"
#include "explore/progressive.h"

namespace {

using namespace velomi;
using namespace velomi::explore;
using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The centre of a view of the deep engine's table (tests/deep/deep_views.txt).
std::pair<std::string, std::string> TableCentre(const std::string& name) {
  std::ifstream in(std::string(VELOMI_SOURCE_DIR) + "/tests/deep/deep_views.txt");
  for (std::string line; std::getline(in, line);) {
    std::istringstream f(line);
    std::string n, skip, re, im;
    f >> n;
    if (n != name) continue;
    for (int i = 0; i < 6; ++i) f >> skip;
    f >> re >> im;
    return {re, im};
  }
  std::fprintf(stderr, "no view %s in the table\n", name.c_str());
  std::exit(1);
}

std::string Load() {
  std::ifstream in("/proc/loadavg");
  std::string a, b, c;
  in >> a >> b >> c;
  return a + " " + b + " " + c;
}

}  // namespace

int main() {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each line as it is measured
  SetFullExtPrecision();
  constexpr int kWidth = 1920, kHeight = 1080, kRuns = 5;
  const int threads = AvailableCpus();
  std::printf("velomi explore at %d x %d: %d threads (CPUs available), load average %s\n", kWidth, kHeight, threads,
              Load().c_str());
  ProgressiveRenderer renderer(threads);

  // The start view and the deep view of the renderer benchmarks, at the window's size.
  View start = StartView(kWidth, kHeight);
  View deep = start;
  deep.state.left = -0.7436447860 - 960 * 2e-9 * 1024 / 1920;
  deep.state.top = 0.1318252536 + 540 * 2e-9 * 1024 / 1920;
  deep.state.step = 2e-9 * 1024 / 1920;
  deep.state.maxIter = 1000;

  std::vector<double> notch, firstPass, exactMs;
  for (int i = 0; i < kRuns; ++i) {
    renderer.Request(start.state);
    renderer.WaitForRest();
    View zoomed = start;
    ZoomAbout(zoomed, 700, 400, kWheelFactor);
    const auto t = Clock::now();
    renderer.Request(zoomed.state);  // returns once the moved and scaled picture is the frame
    notch.push_back(MsSince(t));
    renderer.WaitForRest();
    const Timings timings = renderer.LastTimings();
    firstPass.push_back(timings.firstPassMs);
    exactMs.push_back(timings.exactMs);
  }
  std::printf("  wheel notch: moved and scaled picture shown     %8.2f ms (median of %d)\n", Median(notch), kRuns);
  std::printf("  start view: first refined pass (1/8)           %8.2f ms\n", Median(firstPass));
  std::printf("  start view: exact picture                      %8.2f ms\n", Median(exactMs));

  // The exact picture's rate against the render tool's rows, side by side.
  std::printf("  %-12s %14s %14s %8s\n", "view", "explore Mpx/s", "render Mpx/s", "ratio");
  for (const auto& [name, v] : {std::pair{"start", start}, std::pair{"deep", deep}}) {
    std::vector<double> mine, theirs;
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(kWidth) * kHeight);
    for (int i = 0; i < kRuns; ++i) {
      View other = v;
      other.state.left += v.state.step * 3;  // a fresh request each time (nothing to reuse)
      renderer.Request(other.state);
      renderer.WaitForRest();
      auto t = Clock::now();
      renderer.Request(v.state);
      renderer.WaitForRest();
      mine.push_back(MsSince(t));
      t = Clock::now();
      PlaneRows plane(v.state, kWidth, threads);
      for (int first = 0; first < kHeight; first += threads * 4)
        plane.Compute(first, std::min(threads * 4, kHeight - first),
                      rows.data() + static_cast<std::size_t>(first) * kWidth);
      theirs.push_back(MsSince(t));
    }
    const double pixels = static_cast<double>(kWidth) * kHeight / 1e6;
    std::printf("  %-12s %14.1f %14.1f %8.2f\n", name, pixels / Median(mine) * 1e3, pixels / Median(theirs) * 1e3,
                Median(theirs) / Median(mine));
  }

  // A refinement of the deep view superseded 20 ms in: the time until the next request starts.
  std::vector<double> cancel;
  for (int i = 0; i < kRuns; ++i) {
    renderer.Request(start.state);
    renderer.WaitForRest();
    renderer.Request(deep.state);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    View moved = deep;
    Pan(moved, 5, 0);
    renderer.Request(moved.state);
    renderer.WaitForRest();
    cancel.push_back(renderer.LastTimings().startMs);
  }
  std::printf("  superseded refinement stops within             %8.2f ms (median; max %.2f)\n", Median(cancel),
              *std::max_element(cancel.begin(), cancel.end()));

  // A wheel notch at 10^-100 wide: the tip of the filament at c = i (a few hundred iterations a
  // pixel) and a minibrot of period 135 beside it (many pixels at the limit), at the deep engine's
  // automatic limit.
  const std::pair<const char*, const char*> deepViews[] = {
      {"tip", "0"},
      {"minibrot",
       "-4.794357577070157100725407212267819018574062133462329576055275771969705846133784560142679837131120833033409422"
       "361e-51"},
  };
  const char* minibrotIm =
      "1.00000000000000000000000000000000000000000000000000239232710040777072767144288694987204790790457545609581646388"
      "6";
  std::printf("  wheel notch at 10^-100 (deep engine)      notch ms   moved ms   1st pass ms   exact ms   limit\n");
  for (const auto& [name, re] : deepViews) {
    const std::string im = std::string(name) == "tip" ? "1" : minibrotIm;
    const deep::DeepView centred =
        deep::CentredView(deep::DeepKind::kMandelbrot, re, im, "5.2083333333333333333e-104", kWidth, kHeight, 1);
    View v = start;
    v.plane = {centred.left, centred.top, centred.step};
    SetAutomaticLimit(v);
    std::vector<double> zoom, moved, first, exact;
    for (int i = 0; i < 3; ++i) {
      renderer.Request(v);
      renderer.WaitForRest();
      View zoomed = v;
      Frame frame;
      renderer.Latest(frame);
      const auto t = Clock::now();
      ZoomAbout(zoomed, 700, 400, kWheelFactor);  // the view arithmetic in MPFR
      zoom.push_back(MsSince(t));
      renderer.Request(zoomed);  // the moved and scaled picture is the frame
      renderer.Latest(frame);    // as the window takes it to show
      moved.push_back(MsSince(t));
      renderer.WaitForRest();
      const Timings timings = renderer.LastTimings();
      first.push_back(timings.firstPassMs);
      exact.push_back(timings.exactMs);
    }
    std::printf("  %-38s %9.3f %10.3f %13.1f %10.1f %7lld\n", name, Median(zoom), Median(moved), Median(first),
                Median(exact), static_cast<long long>(v.deepLimit));
  }
  // A pan and a wheel notch from a view at rest with orbits of its own, side by side: the reference
  // orbits kept and orbits made for the moved view. The first pass after the move, and at 10^-100
  // the exact picture after it; at 10^-1000 (3,400 bits, the automatic limit of 101,000) the first
  // pass only. Moved off a minibrot's nucleus, new orbits run to the limit.
  std::printf(
      "  orbits kept against made anew after a move    1st pass ms: kept    anew   ratio    exact ms: kept    anew\n");
  struct DeepRow {
    const char* name;
    std::string re, im;
    const char* step;
    bool exact;
  };
  const auto [minibrot1000Re, minibrot1000Im] = TableCentre("minibrot-1000-p1331");
  const DeepRow rows[] = {
      {"tip 10^-100", "0", "1", "5.2083333333333333333e-104", true},
      {"minibrot 10^-100", deepViews[1].second, minibrotIm, "5.2083333333333333333e-104", true},
      {"tip 10^-1000", "0", "1", "5.2083333333333333333e-1004", false},
      {"minibrot 10^-1000", minibrot1000Re, minibrot1000Im, "5.2083333333333333333e-1004", false},
  };
  auto waitFor = [&renderer](bool exact) {
    if (exact) {
      renderer.WaitForRest();
      return;
    }
    while (renderer.LastTimings().firstPassMs == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
  };
  for (const DeepRow& row : rows) {
    const deep::DeepView centred =
        deep::CentredView(deep::DeepKind::kMandelbrot, row.re, row.im, row.step, kWidth, kHeight, 1);
    View v = start;
    v.plane = {centred.left, centred.top, centred.step};
    SetAutomaticLimit(v);
    for (const char* move : {"pan by (40, -25)", "wheel notch"}) {
      std::vector<double> first[2], exact[2];
      for (int i = 0; i < 3; ++i)
        for (const bool keep : {true, false}) {
          renderer.KeepDeepReferences(false);  // the view at rest has orbits of its own
          renderer.Request(v);
          waitFor(true);
          renderer.KeepDeepReferences(keep);
          View moved = v;
          if (move[0] == 'p') {
            Pan(moved, 40 + i, -25);
          } else {
            ZoomAbout(moved, 700 + i, 400, kWheelFactor);
          }
          renderer.Request(moved);
          waitFor(row.exact);
          first[keep].push_back(renderer.LastTimings().firstPassMs);
          if (row.exact) exact[keep].push_back(renderer.LastTimings().exactMs);
        }
      std::printf("  %-17s %-27s %8.1f %7.1f %7.2f", row.name, move, Median(first[1]), Median(first[0]),
                  Median(first[0]) / Median(first[1]));
      if (row.exact) std::printf(" %15.1f %7.1f", Median(exact[1]), Median(exact[0]));
      std::printf("\n");
    }
    renderer.KeepDeepReferences(true);
    std::printf("  %-17s (limit %lld)\n", "", static_cast<long long>(v.deepLimit));
  }
  std::printf("  (medians of 3, alternating; reference orbits made so far %lld, %lld of them in the background)\n",
              static_cast<long long>(renderer.DeepReferencesMade()),
              static_cast<long long>(renderer.DeepReferencesMadeInBackground()));
  // Twelve wheel notches in a row beside the minibrot at 10^-1000 (each shown to its first pass
  // before the next, as a hand zooms): with the orbits kept (renewed in the background on the way)
  // and made anew for every notch, side by side.
  {
    const DeepRow& row = rows[3];
    const deep::DeepView centred =
        deep::CentredView(deep::DeepKind::kMandelbrot, row.re, row.im, row.step, kWidth, kHeight, 1);
    View v = start;
    v.plane = {centred.left, centred.top, centred.step};
    SetAutomaticLimit(v);
    std::vector<double> first[2];
    std::int64_t made[2] = {}, aside = 0;
    for (const bool keep : {true, false}) {
      renderer.KeepDeepReferences(false);
      renderer.Request(v);
      renderer.WaitForRest();
      renderer.KeepDeepReferences(keep);
      const std::int64_t before = renderer.DeepReferencesMade(),
                         asideBefore = renderer.DeepReferencesMadeInBackground();
      View moved = v;
      for (int i = 0; i < 12; ++i) {
        ZoomAbout(moved, 700, 400, kWheelFactor);
        renderer.Request(moved);
        waitFor(false);
        first[keep].push_back(renderer.LastTimings().firstPassMs);
      }
      renderer.WaitForRest();
      made[keep] = renderer.DeepReferencesMade() - before;
      if (keep) aside = renderer.DeepReferencesMadeInBackground() - asideBefore;
    }
    renderer.KeepDeepReferences(true);
    std::printf(
        "  12 notches beside the minibrot at 10^-1000: 1st pass median %.1f / max %.1f ms kept (%lld orbits made, %lld "
        "in the background), %.1f / %.1f ms anew (%lld made)\n",
        Median(first[1]), *std::max_element(first[1].begin(), first[1].end()), static_cast<long long>(made[1]),
        static_cast<long long>(aside), Median(first[0]), *std::max_element(first[0].begin(), first[0].end()),
        static_cast<long long>(made[0]));
  }
  // A deep refinement superseded while its reference orbit is computed, and later while its pixels
  // are: the time until the next request starts.
  {
    const deep::DeepView centred = deep::CentredView(deep::DeepKind::kMandelbrot, deepViews[1].second, minibrotIm,
                                                     "5.2083333333333333333e-104", kWidth, kHeight, 1);
    View v = start;
    v.plane = {centred.left, centred.top, centred.step};
    SetAutomaticLimit(v);
    std::vector<double> stops;
    for (int i = 0; i < 3; ++i) {
      renderer.Request(start.state);
      renderer.WaitForRest();
      renderer.Request(v);
      std::this_thread::sleep_for(std::chrono::milliseconds(20 + 200 * i));
      View moved = v;
      Pan(moved, 5, 0);
      renderer.Request(moved);
      for (;;) {
        const Timings t = renderer.LastTimings();
        if (t.startMs > 0) {
          stops.push_back(t.startMs);
          break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
      renderer.WaitForRest();
    }
    std::printf("  deep refinement superseded 20, 220, 420 ms in: the next starts after %.2f, %.2f, %.2f ms\n",
                stops[0], stops[1], stops[2]);
  }
  std::printf(
      "  (notch: the view moved in MPFR; moved: until the moved picture is the frame shown; medians of 3;"
      " load average now %s)\n",
      Load().c_str());

  // At rest.
  const double before = CpuSeconds();
  std::this_thread::sleep_for(std::chrono::seconds(2));
  std::printf("  CPU at rest                                    %8.2f %% of a core\n",
              (CpuSeconds() - before) / 2 * 100);
  return 0;
}
