// The window: what it shows, its title and size, time, and its end by window close.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/startup.h"
#include "headless/png_read.h"
#include "sdl_test_support.h"
#include "storage/view_record.h"

namespace velomi::sdl::test {
namespace {

using Clock = std::chrono::steady_clock;

struct Frame {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;

  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
  // The window pixel showing the centre of a source pixel of a width x height screen.
  std::uint32_t Source(int x, int y, int sourceWidth, int sourceHeight) const {
    const SDL_Rect area = PictureArea(width, height);
    return At(area.x + static_cast<int>((x + 0.5) * area.w / sourceWidth),
              area.y + static_cast<int>((y + 0.5) * area.h / sourceHeight));
  }
};

Frame Capture(WindowFrontEnd& frontEnd) {
  Frame f;
  f.pixels = frontEnd.CaptureFrame(f.width, f.height);
  EXPECT_EQ(f.pixels.size(), static_cast<std::size_t>(f.width) * static_cast<std::size_t>(f.height));
  return f;
}

TEST(WindowStart, AnInvisibleDriverCountsOnlyWhenAskedFor) {
  struct Case {
    const char* driver;
    const char* requested;
    bool refused;
  } cases[] = {
      {"x11", nullptr, false},           {"wayland", "", false},         {"kmsdrm", "x11", false},
      {"offscreen", nullptr, true},      {"dummy", nullptr, true},       {"offscreen", "", true},
      {"offscreen", "x11", true},        {"dummy", "x11,wayland", true}, {"dummy", "dummy", false},
      {"offscreen", "Offscreen", false}, {"dummy", "x11,dummy", false},  {nullptr, nullptr, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(InvisibleDriverNotAskedFor(c.driver, c.requested), c.refused)
        << (c.driver ? c.driver : "null") << " / " << (c.requested ? c.requested : "null");
  // These tests ask for the dummy driver, and get their window.
  Window w;
  EXPECT_STREQ(SDL_GetCurrentVideoDriver(), "dummy");
  EXPECT_NE(w.frontEnd, nullptr);
}

TEST(WindowPicture, AreaIsFourByThreeAndCentred) {
  struct Case {
    int w, h;
    SDL_Rect expected;
  };
  for (const Case& c :
       {Case{640, 480, {0, 0, 640, 480}}, Case{800, 480, {80, 0, 640, 480}}, Case{640, 600, {0, 60, 640, 480}},
        Case{1920, 1080, {240, 0, 1440, 1080}}, Case{0, 0, {0, 0, 0, 0}}}) {
    const SDL_Rect r = PictureArea(c.w, c.h);
    EXPECT_EQ(r.x, c.expected.x) << c.w << "x" << c.h;
    EXPECT_EQ(r.y, c.expected.y) << c.w << "x" << c.h;
    EXPECT_EQ(r.w, c.expected.w) << c.w << "x" << c.h;
    EXPECT_EQ(r.h, c.expected.h) << c.w << "x" << c.h;
  }
}

TEST(WindowPicture, ScaleSetsTheFirstWindowSize) {
  struct Case {
    int scale, usableWidth, usableHeight, width, height;
  };
  for (const Case& c : {Case{1, 1920, 1050, 640, 480}, Case{2, 1920, 1050, 1280, 960},
                        Case{3, 1920, 1050, 1280, 960},  // cut to what fits
                        Case{0, 1920, 1050, 1280, 960}, Case{0, 3840, 2100, 2560, 1920}, Case{0, 800, 600, 640, 480},
                        Case{2, 600, 400, 640, 480},  // never below 1
                        Case{3, 0, 0, 1920, 1440}, Case{0, 0, 0, 640, 480}}) {
    int w = 0, h = 0;
    InitialWindowSize(c.scale, c.usableWidth, c.usableHeight, w, h);
    EXPECT_EQ(w, c.width) << "scale " << c.scale << " on " << c.usableWidth << "x" << c.usableHeight;
    EXPECT_EQ(h, c.height) << "scale " << c.scale << " on " << c.usableWidth << "x" << c.usableHeight;
  }
  Window win;  // scale 1
  int w = 0, h = 0;
  SDL_GetWindowSize(win.frontEnd->Window(), &w, &h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
}

TEST(WindowPicture, TextModeShowsCellsInTheirColoursAndTheCursor) {
  Window w;
  TextConsole& text = w.io->text;
  text.TextBackground(1);
  text.TextColor(14);
  text.GotoXY(1, 1);
  text.Write("\xDB");  // full block: all foreground
  text.GotoXY(3, 2);
  text.TextBackground(4);
  text.Write(" ");  // a blank: all background
  text.GotoXY(10, 5);
  w.frontEnd->Delay(1);  // the cursor moved: it shows at once
  Frame f = Capture(*w.frontEnd);
  EXPECT_EQ(std::string(SDL_GetWindowTitle(w.frontEnd->Window())), "velomi \u2014 text 80\u00D725");
  EXPECT_EQ(f.Source(3, 7, 640, 400), 0xFFFFFF55u);               // yellow block in cell (1, 1)
  EXPECT_EQ(f.Source(2 * 8 + 3, 16 + 7, 640, 400), 0xFFAA0000u);  // red background in cell (3, 2)
  EXPECT_EQ(f.Source(200, 300, 640, 400), 0xFF000000u);           // untouched: black
  // Cursor in cell (10, 5): an underline on lines 13 and 14 in the cell's foreground (light grey).
  const int cx = 9 * 8 + 4, cy = 4 * 16;
  EXPECT_EQ(f.Source(cx, cy + 13, 640, 400), 0xFFAAAAAAu);
  EXPECT_EQ(f.Source(cx, cy + 14, 640, 400), 0xFFAAAAAAu);
  EXPECT_EQ(f.Source(cx, cy + 11, 640, 400), 0xFF000000u);
  // Half a blink later it is off.
  w.frontEnd->Delay(static_cast<int>(WindowFrontEnd::kBlinkHalfPeriod.count()) + 20);
  f = Capture(*w.frontEnd);
  EXPECT_EQ(f.Source(cx, cy + 13, 640, 400), 0xFF000000u);
  EXPECT_EQ(f.Source(3, 7, 640, 400), 0xFFFFFF55u);  // a blink redraws the cursor's cell only
  // And on again.
  w.frontEnd->Delay(static_cast<int>(WindowFrontEnd::kBlinkHalfPeriod.count()) + 20);
  f = Capture(*w.frontEnd);
  EXPECT_EQ(f.Source(cx, cy + 13, 640, 400), 0xFFAAAAAAu);
  EXPECT_EQ(f.Source(2 * 8 + 3, 16 + 7, 640, 400), 0xFFAA0000u);
}

TEST(WindowPicture, GraphicsShowTheColourRegistersAndTheirChangesAtOnce) {
  Window w;
  w.io->InitGraph(0);  // 320 x 200 fills the 4:3 area
  EXPECT_EQ(std::string(SDL_GetWindowTitle(w.frontEnd->Window())), "velomi \u2014 320\u00D7200");
  GraphicsSurface& gfx = w.io->gfx;
  gfx.SetColourRegister(7, 63, 32, 1);
  gfx.SetFillStyle(7);
  gfx.Bar(0, 0, 159, 99);
  gfx.PutPixel(319, 199, 7 + 256);  // the low 8 bits choose the register
  Frame f = Capture(*w.frontEnd);
  EXPECT_EQ(f.Source(80, 50, 320, 200), 0xFFFF8104u);  // 63 -> 255, 32 -> 129 (32 * 255 / 63), 1 -> 4
  EXPECT_EQ(f.Source(319, 199, 320, 200), 0xFFFF8104u);
  EXPECT_EQ(f.Source(200, 150, 320, 200), 0xFF000000u);
  EXPECT_EQ(f.At(0, 0), 0xFFFF8104u);  // the picture reaches the window's corners
  EXPECT_EQ(f.At(639, 479), 0xFFFF8104u);

  const std::uint64_t pixelsBefore = gfx.PixelVersion();
  gfx.SetColourRegister(7, 0, 63, 0xC0 | 63);  // only the low six bits count
  Frame g = Capture(*w.frontEnd);
  EXPECT_EQ(gfx.PixelVersion(), pixelsBefore);
  EXPECT_EQ(g.Source(80, 50, 320, 200), 0xFF00FFFFu);

  // A wider window: the picture keeps 4:3 between black bars.
  SDL_SetWindowSize(w.frontEnd->Window(), 800, 480);
  w.frontEnd->Delay(1);
  Frame h = Capture(*w.frontEnd);
  ASSERT_EQ(h.width, 800);
  EXPECT_EQ(h.At(40, 10), 0xFF000000u);
  EXPECT_EQ(h.At(85, 10), 0xFF00FFFFu);
  EXPECT_EQ(h.At(760, 470), 0xFF000000u);

  w.io->CloseGraph();
  EXPECT_EQ(std::string(SDL_GetWindowTitle(w.frontEnd->Window())), "velomi \u2014 text 80\u00D725");
}

TEST(WindowPicture, EveryModeIsPresentedAtItsSize) {
  Window w;
  for (int mode : {0, 1, 2, 3, 4}) {
    w.io->InitGraph(mode);
    GraphicsSurface& gfx = w.io->gfx;
    gfx.SetColourRegister(1, 63, 63, 63);
    gfx.PutPixel(gfx.MaxX(), gfx.MaxY(), 1);
    Frame f = Capture(*w.frontEnd);
    EXPECT_EQ(f.At(f.width - 1, f.height - 1), 0xFFFFFFFFu) << "mode " << mode;
    EXPECT_EQ(f.At(0, 0), 0xFF000000u) << "mode " << mode;
  }
}

TEST(WindowScreenshot, PrintScreenWritesTheNextFreePngAndIsNotAKey) {
  TempFolder folder;
  { std::ofstream("velomi-0001.png") << "taken before"; }
  Window w;
  w.io->InitGraph(2);
  w.io->gfx.PutPixel(5, 5, 15);
  Window::KeyDown(SDLK_PRINTSCREEN);
  Window::KeyUp(SDLK_PRINTSCREEN);
  Window::KeyDown(SDLK_PRINTSCREEN);
  EXPECT_EQ(w.ReadUpTo('~'), "");
  EXPECT_FALSE(std::filesystem::exists("velomi-0000.png"));
  for (const char* name : {"velomi-0002.png", "velomi-0003.png"}) {
    std::ifstream png(name, std::ios::binary);
    char magic[8] = {};
    png.read(magic, 8);
    EXPECT_EQ(std::string(magic + 1, 3), "PNG") << name;
  }
  std::ifstream first("velomi-0001.png");
  std::string kept;
  std::getline(first, kept);
  EXPECT_EQ(kept, "taken before");
}

TEST(WindowScreenshot, PrintScreenStepsPastALinkAndWritesNothingThroughIt) {
  TempFolder folder;
  std::filesystem::create_symlink("elsewhere.png", "velomi-0001.png");  // leads nowhere
  Window w;
  w.io->InitGraph(2);
  Window::KeyDown(SDLK_PRINTSCREEN);
  EXPECT_EQ(w.ReadUpTo('~'), "");
  EXPECT_FALSE(std::filesystem::exists("elsewhere.png"));
  EXPECT_TRUE(std::filesystem::is_symlink("velomi-0001.png"));
  EXPECT_TRUE(std::filesystem::is_regular_file("velomi-0002.png"));
}

TEST(WindowScreenshot, PrintScreenCarriesTheView) {
  TempFolder folder;
  ProgramState s;
  SetStartValues(s);
  s.step = 0.0078125;
  Window w(WindowOptions{1, false, [&s]() { return ViewPngTexts(s); }});
  w.io->InitGraph(2);
  Window::KeyDown(SDLK_PRINTSCREEN);
  EXPECT_EQ(w.ReadUpTo('~'), "");
  const auto texts = velomi::test::ReadPngTexts("velomi-0001.png");
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], std::make_pair(std::string(kViewChunkKey), ViewChunkText(s)));
  EXPECT_EQ(texts[1].first, "Software");
}

TEST(WindowTime, DelayAndRetraceTakeRealTime) {
  Window w;
  Clock::time_point t0 = Clock::now();
  w.frontEnd->Delay(60);
  EXPECT_GE(Clock::now() - t0, std::chrono::milliseconds(60));
  // 14 waits pass 14 ticks of the 70 Hz clock; the first may end early when this thread woke late
  // after the tick before, so at least 13 whole periods pass.
  w.frontEnd->WaitForRetrace();
  t0 = Clock::now();
  for (int i = 0; i < 14; ++i) w.frontEnd->WaitForRetrace();
  EXPECT_GE(Clock::now() - t0, std::chrono::microseconds(13 * 1000000 / 70));
}

TEST(WindowClose, EndsTheProgramWithExitCodeZero) {
  Window w;
  Platform& io = *w.io;
  std::atomic<bool> drawing{false};
  std::thread user([&] {
    while (!drawing) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // long enough to be shown
    Window::Quit();
  });
  Window::Text(" ");
  int code = -1;
  long pixels = 0;
  std::uint64_t presentsAtStart = 0;
  const Clock::time_point limit = Clock::now() + std::chrono::seconds(10);
  try {
    // A program like the real one: a setup screen waiting for Space, then a render polling the
    // keyboard after every pixel.
    io.text.Write("Tryck mellanslag");
    while (io.ReadKey() != ' ') {
    }
    io.InitGraph(2);
    presentsAtStart = w.frontEnd->Presents();
    drawing = true;
    while (Clock::now() < limit) {
      io.gfx.PutPixel(static_cast<int>(pixels % 640), static_cast<int>(pixels / 640 % 480), static_cast<int>(pixels));
      ++pixels;
      if (io.KeyPressed()) io.ReadKey();
    }
  } catch (const ProgramExit& e) {
    code = e.code;
  }
  drawing = true;
  user.join();
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(io.gfx.IsOpen());
  EXPECT_GT(pixels, 0);
  EXPECT_GT(w.frontEnd->Presents(), presentsAtStart);  // the render showed while it ran
}

}  // namespace
}  // namespace velomi::sdl::test
