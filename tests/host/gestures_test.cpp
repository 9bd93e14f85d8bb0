// The host layer's gestures: each one must do exactly what the keys written out by hand do (the
// same state and the same screen), and a gesture that maps to no key must change nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cli/run.h"
#include "core/state_dump.h"
#include "host/gesture_host.h"
#include "platform/keys.h"
#include "platform/script.h"
#include "platform/scripted_front_end.h"
#include "support/harness.h"
#include "tools/zoom.h"

namespace velomi {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  int code = -1;
  std::string state;
  std::vector<std::uint8_t> pixels;
  std::string dac;
  std::string text;
  std::string status;
  std::vector<std::string> files;
};

// Runs the whole program over the host layer in a fresh folder with the shipped files.
Outcome RunProgram(const std::string& script, long patience = ScriptedFrontEnd::kDefaultPatience,
                   Language language = Language::kSwedish, bool hostKeys = true, bool savedView = false,
                   bool askBeforeQuit = false) {
  test::TempFolder folder;
  for (const auto& e : fs::directory_iterator(fs::path(VELOMI_SOURCE_DIR) / "data"))
    if (e.path().extension() != ".py") fs::copy_file(e.path(), folder.path() / e.path().filename());
  // A saved view (a Julia picture, "Julia 1"), for the fractal chooser.
  if (savedView)
    fs::copy_file(fs::path(VELOMI_SOURCE_DIR) / "tests/golden/scenarios/fractal-chooser/files/1.fid",
                  folder.path() / "1.fid");
  ScriptedFrontEnd frontEnd(ParseScript(script), patience);
  host::HostOptions options;
  options.mouse = hostKeys;
  options.askBeforeQuit = askBeforeQuit;
  host::GestureLayer layer(frontEnd, options);
  ProgramState s;
  layer.Observe(s);
  layer.AllowLoad(s);
  Platform io(layer, 1);
  io.SetLanguage(language);
  Outcome out;
  out.code = cli::RunProgram(io, s);
  out.state = StateDumpJson(s, io);
  if (io.InGraphics()) {
    out.pixels = io.gfx.Pixels();
    for (const auto& c : io.gfx.Dac())
      out.dac += {static_cast<char>(c.red), static_cast<char>(c.green), static_cast<char>(c.blue)};
  }
  for (const auto& cell : io.text.Cells()) out.text += {static_cast<char>(cell.ch), static_cast<char>(cell.attr)};
  out.status = layer.StatusLine();
  for (const auto& e : fs::directory_iterator(folder.path())) out.files.push_back(e.path().filename().string());
  std::sort(out.files.begin(), out.files.end());
  return out;
}

std::string Times(const std::string& key, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += key;
  return out;
}

struct Case {
  const char* what;
  std::string gestures;
  std::string keys;  // what a user types for the same effect
  long patience = ScriptedFrontEnd::kDefaultPatience;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class GestureEquals : public ::testing::TestWithParam<Case> {};

// Where two texts first differ, with a little of each around it ("" when they are equal).
std::string FirstDifference(const std::string& a, const std::string& b) {
  if (a == b) return "";
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  const std::size_t from = i < 60 ? 0 : i - 60;
  return "at " + std::to_string(i) + ":\n  " + a.substr(from, 120) + "\n  " + b.substr(from, 120);
}

TEST_P(GestureEquals, TheKeysWrittenOut) {
  const Case& c = GetParam();
  const Outcome a = RunProgram(c.gestures, c.patience);
  const Outcome b = RunProgram(c.keys, c.patience);
  EXPECT_EQ(a.code, b.code);
  EXPECT_EQ(FirstDifference(a.state, b.state), "");
  EXPECT_TRUE(a.pixels == b.pixels) << "the screens differ";
  EXPECT_EQ(a.dac, b.dac);
  EXPECT_TRUE(a.text == b.text) << "the text screens differ";
  EXPECT_EQ(a.files, b.files);
}

// The default picture is 640 x 480 at offset (1, 1): the plane box with inset i and displacement
// (dx, dy) has its frame at columns i + dx .. 641 - i + dx and rows vi + dy .. 481 - vi + dy, vi =
// round(0.75 i). The fern's box (screen 640 x 480) has its frame at columns i + dx .. 640 - i + dx
// and rows vi + dy .. 480 - vi + dy.
const std::string kFern = "{enter}{down}{right}{right}{enter}{space}";

INSTANTIATE_TEST_SUITE_P(
    Host, GestureEquals,
    ::testing::Values(
        // Plane box over the finished picture: accepted with Space, which draws the new region.
        Case{"drag down and right", "{space}{drag:100,100,300,250}",
             "{space}z" + Times("Z", 9) + "zzzz" + Times("{shift+left}", 10) + Times("{shift+up}", 5) +
                 "{up}{up}{up}{up}{up}{space}"},
        Case{"drag up and left, while drawing: accepted with Enter", "{space}{poll:20000}{drag:500,400,340,280}",
             "{space}{poll:20000}z" + Times("Z", 10) + Times("{shift+right}", 8) + "{right}{right}{right}" +
                 Times("{shift+down}", 8) + "{down}{down}{down}{enter}"},
        Case{"a small box in the corner", "{space}{drag:1,1,63,47}",
             "{space}z" + Times("Z", 12) + "z" + Times("{shift+left}", 24) + Times("{shift+up}", 18) + "{space}"},
        // The IFS box while the fern draws.
        Case{"fern: a centred box", kFern + "{poll:3000}{drag:200,150,440,330}",
             kFern + "{poll:3000}z" + Times("Z", 8) + Times("z", 8) + "{enter}", 100000},
        Case{"fern: a box to the top left", kFern + "{poll:3000}{drag:170,140,10,20}",
             kFern + "{poll:3000}z" + Times("Z", 10) + Times("{shift+left}", 19) + "{left}{left}" +
                 Times("{shift+up}", 13) + "{up}{up}{up}{up}{enter}",
             100000},
        // The wheel over an open box, and the right click.
        Case{"wheel in", "{space}z{wheel:3@320,240}{enter}{space}", "{space}zzzz{enter}{space}"},
        Case{"wheel out", "{space}zZZ{wheel:-5@320,240}{space}", "{space}zZZuuuuu{space}"},
        Case{"wheel beside the box", "{space}zZZ{wheel:2@5,5}{space}", "{space}zZZ{space}"},
        Case{"right click closes the box", "{space}zZ{rclick:1,1}", "{space}zZq"},
        // The Julia picker: its cross starts at (319, 239).
        Case{"Julia cross follows the pointer, click takes it", "{space}J{move:330,200}{shot:x}{click:330,200}",
             "{space}J{shift+right}{right}{shift+up}{shift+up}{shift+up}{shift+up}{down}{shot:x}{space}"},
        Case{"Julia: right click cancels", "{space}J{move:300,260}{rclick:5,5}",
             "{space}J{shift+left}{shift+left}{right}{shift+down}{shift+down}{down}q"},
        Case{"Julia: a point beyond the screen is held to its edge", "{space}J{move:100000,239}{click:319,-5000}",
             "{space}J" + Times("{shift+right}", 32) + Times("{shift+left}", 32) + Times("{shift+up}", 24) +
                 "{down}{space}"},
        // The setup screen (text cells of 8 x 16 pixels): Höjd's label, Bredd's value, Fraktaltyp.
        Case{"setup fields and the fractal chooser",
             "{click:52,152}{wheel:3@460,120}{dclick:52,88}{click:172,136}{space}",
             "{down}{down}{up}{right}{right}{right}{up}{enter}{down}{right}{enter}{space}"},
        // Färgpalett's value opens the palette chooser; the double click lands on no palette there.
        Case{"palette chooser cell", "{click:460,184}{dclick:460,184}{click:232,136}{space}",
             "{down}{down}{down}{enter}{down}{right}{enter}{space}"},
        Case{"IFS code editor cell",
             "{enter}{down}{right}{right}{enter}{down}{down}{down}{down}{enter}{click:284,152}0.5{enter}",
             "{enter}{down}{right}{right}{enter}{down}{down}{down}{down}{enter}{right}{right}{right}{down}{down}0.5{"
             "enter}"},
        // Esc is the open tool's own cancel key.
        Case{"Esc closes the zoom box", "{space}zZ{esc}", "{space}zZq"},
        Case{"Esc closes the help panel", "{space}h{esc}", "{space}hq"},
        Case{"Esc stops the colour cycling", "{space}c{poll:500}{esc}", "{space}c{poll:500}q"},
        Case{"Esc cancels the Julia picker", "{space}J{right}{esc}", "{space}J{right}q"},
        Case{"Esc closes the fern's zoom box", kFern + "{poll:3000}zZ{esc}", kFern + "{poll:3000}zZ{space}", 100000},
        Case{"Esc on the setup screen and in the chooser is as typed", "{esc}{enter}{esc}q", "{esc}{enter}{esc}q"},
        // Gestures that would do something else than they show do nothing.
        Case{"drag over the help panel", "{space}h{drag:100,100,300,250}q", "{space}hq"},
        Case{"drag and wheel while the colours cycle",
             "{space}c{poll:100}{wheel:3@100,100}{poll:100}{drag:10,10,200,200}{poll:2000}q", "{space}c{poll:2000}q"},
        Case{"a click over the picture", "{space}{click:50,50}", "{space}"},
        Case{"a drag of no size", "{space}{drag:100,100,100,100}", "{space}"},
        Case{"a drag from beside the fern", kFern + "{poll:3000}{drag:-20,-20,100,100}", kFern, 100000}),
    [](const auto& info) {
      std::string name;
      for (char ch : std::string(info.param.what)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return name;
    });

// A view whose mapping puts the Julia cross far off the screen (its step 0, say): a move or a click
// would be a million arrow keys; it takes none, and the right click still cancels.
TEST(Host, AJuliaCrossOffTheScreenTakesNoPointerGesture) {
  ScriptedFrontEnd frontEnd({});
  host::GestureLayer layer(frontEnd, host::HostOptions{});
  ProgramState s;
  layer.Observe(s);
  Platform io(layer, 1);
  io.gfx.SetSize(640, 480);
  io.activities.Push(Activity::kJuliaPicker);
  io.activities.Mark(-(1 << 20), 100, -(1 << 20), 100);
  EXPECT_TRUE(layer.Translate(Gesture{Gesture::Kind::kMove, 10, 10}).empty());
  EXPECT_TRUE(layer.Translate(Gesture{Gesture::Kind::kClick, 10, 10}).empty());
  const std::vector<GestureKey> cancel{GestureKey{{'q'}, false}};
  EXPECT_EQ(layer.Translate(Gesture{Gesture::Kind::kRightClick, 10, 10}), cancel);
  io.activities.Mark(319, 239, 319, 239);
  const std::vector<GestureKey> right{GestureKey{{0, 77}, false}};
  EXPECT_EQ(layer.Translate(Gesture{Gesture::Kind::kMove, 320, 239}), right);
}

// The drag plan is the zoom box's own geometry: a drag along the frame the box draws for inset i and
// displacement (dx, dy) gives the keys that shape that box, by the box's own steps. Changing a step
// of the box changes the plan with it.
TEST(Host, TheDragPlanIsTheZoomBoxsGeometry) {
  ScriptedFrontEnd frontEnd({});
  host::GestureLayer layer(frontEnd, host::HostOptions{});
  ProgramState s;
  layer.Observe(s);
  Platform io(layer, 1);
  io.gfx.SetSize(640, 480);
  const GestureKey shiftRight{{key::kExtended, key::kRight}, true}, shiftLeft{{key::kExtended, key::kLeft}, true};
  const GestureKey shiftDown{{key::kExtended, key::kDown}, true}, shiftUp{{key::kExtended, key::kUp}, true};
  const GestureKey right{{key::kExtended, key::kRight}, false}, left{{key::kExtended, key::kLeft}, false};
  const GestureKey down{{key::kExtended, key::kDown}, false}, up{{key::kExtended, key::kUp}, false};
  const struct {
    bool ifs;
    int bigInsets, insets;  // the inset: big steps (Z) and single ones (z)
    int bigDx, smallDx;     // the displacement: Shift+arrow steps and single ones, signed together
    int bigDy, smallDy;
  } cases[] = {
      {false, 3, 5, -2, -1, 1, 2}, {false, 1, 0, 1, 0, -1, -1}, {false, 0, 7, 0, 3, 0, 0},
      {true, 2, 3, 1, 1, -1, 0},   {true, 0, 9, 0, -1, 2, 2},
  };
  for (const auto& c : cases) {
    s.fractalType = c.ifs ? KindCode::kFern : KindCode::kMandelbrot;
    s.width = c.ifs ? 400 : 640;
    s.height = c.ifs ? 300 : 480;
    s.offsetX = c.ifs ? 0 : 1;
    s.offsetY = c.ifs ? 0 : 1;
    io.activities.Push(c.ifs ? Activity::kDrawing : Activity::kViewKeys);
    const auto inset = static_cast<i16>(c.bigInsets * kZoomInsetBigStep + c.insets);
    const auto dx = static_cast<i16>(c.bigDx * kZoomMoveBigStep + c.smallDx);
    const auto dy = static_cast<i16>(c.bigDy * kZoomMoveBigStep + c.smallDy);
    const ZoomFrame f = c.ifs ? IfsZoomFrame(s, {inset, IfsVerticalInset(inset, s.width, s.height), dx, dy}, 639, 479)
                              : PlaneZoomFrame(s, {inset, PlaneVerticalInset(inset, s.width, s.height), dx, dy});
    std::vector<GestureKey> expected{GestureKey{{'z'}, false}};
    auto repeat = [&](const GestureKey& k, int n) { expected.insert(expected.end(), static_cast<std::size_t>(n), k); };
    repeat(GestureKey{{'Z'}, false}, c.bigInsets);
    repeat(GestureKey{{'z'}, false}, c.insets);
    repeat(c.bigDx < 0 ? shiftLeft : shiftRight, std::abs(c.bigDx));
    repeat(c.smallDx < 0 ? left : right, std::abs(c.smallDx));
    repeat(c.bigDy < 0 ? shiftUp : shiftDown, std::abs(c.bigDy));
    repeat(c.smallDy < 0 ? up : down, std::abs(c.smallDy));
    expected.push_back(GestureKey{{c.ifs ? key::kEnter : key::kSpace}, false});
    EXPECT_EQ(layer.Translate(Gesture{Gesture::Kind::kDrag, f.left, f.top, f.right, f.bottom}), expected)
        << (c.ifs ? "IFS" : "plane") << " inset " << inset << " dx " << dx << " dy " << dy;
    io.activities.Pop();
  }
}

TEST(Host, DragLeavingTheScreenZoomsToTheClosestBox) {
  const Outcome a = RunProgram("{space}{drag:600,400,5000,-300}");
  EXPECT_EQ(a.code, 0);
  EXPECT_EQ(a.state.find("\"step\":0.0078125,"), std::string::npos) << "no zoom";
  EXPECT_NE(a.state.find("\"lastKey\":32"), std::string::npos);
}

TEST(Host, AStormOfDragsWhileDrawingZoomsOnceEach) {
  // Each drag is planned on the picture it lands on and zooms by the same box: inset 100.
  std::string storm = "{space}", keys = "{space}";
  for (int i = 0; i < 6; ++i) {
    storm += "{poll:500}{drag:100,75,541,406}";
    keys += "{poll:500}z" + Times("Z", 4) + Times("z", 4) + "{enter}";
  }
  const Outcome a = RunProgram(storm);
  const Outcome b = RunProgram(keys);
  EXPECT_EQ(a.code, 0);
  EXPECT_EQ(FirstDifference(a.state, b.state), "");
  EXPECT_TRUE(a.pixels == b.pixels);
}

TEST(Host, CtrlSSavesTheShownViewAndLeavesThePicture) {
  const Outcome plain = RunProgram("{space}");
  for (const std::string& when : {std::string("{space}{ctrl+s}"), std::string("{space}{poll:5000}{ctrl+s}")}) {
    SCOPED_TRACE(when);
    const Outcome saved = RunProgram(when + "Vy{enter}");
    EXPECT_EQ(saved.code, 0);
    EXPECT_TRUE(saved.pixels == plain.pixels) << "the picture is not the finished one";
    EXPECT_NE(std::find(saved.files.begin(), saved.files.end(), "1.fid"), saved.files.end());
    EXPECT_NE(saved.state.find("\"saveCounter\":1,"), std::string::npos);
    EXPECT_NE(saved.status.find("Sparad vy 1.fid i "), std::string::npos) << saved.status;
  }
  // Not a savable type, or a tool open: nothing.
  const Outcome fern = RunProgram(kFern + "{poll:3000}{ctrl+s}");
  EXPECT_NE(fern.state.find("\"saveCounter\":0,"), std::string::npos);
}

TEST(Host, AltLeftAndRightGoThroughTheViews) {
  const Outcome start = RunProgram("{space}");
  const Outcome zoomed = RunProgram("{space}{drag:100,100,300,250}");
  const Outcome back = RunProgram("{space}{drag:100,100,300,250}{alt+left}");
  const Outcome forward = RunProgram("{space}{drag:100,100,300,250}{alt+left}{alt+right}");
  const Outcome tooFar = RunProgram("{space}{alt+left}");
  EXPECT_NE(back.state.find("\"left\":-2.5,\"top\":1.875,\"step\":0.0078125,"), std::string::npos);
  EXPECT_TRUE(back.pixels == start.pixels);
  EXPECT_NE(forward.state.find("\"left\":-1.71875,\"top\":1.09375,\"step\":0.00244140625,"), std::string::npos);
  EXPECT_TRUE(forward.pixels == zoomed.pixels);
  EXPECT_EQ(FirstDifference(tooFar.state, start.state), "");
  EXPECT_EQ(back.files, start.files) << "the history writes nothing";
}

TEST(Host, StatusSaysWhereTheUserIs) {
  EXPECT_NE(RunProgram("").status.find("Inställningar"), std::string::npos);
  EXPECT_NE(RunProgram("{space}").status.find("Bilden är klar"), std::string::npos);
  EXPECT_NE(RunProgram("{space}z").status.find("Zoomruta"), std::string::npos);
  EXPECT_NE(RunProgram("{space}J").status.find("Juliaväljare"), std::string::npos);
  EXPECT_NE(RunProgram("{space}c", 1000).status.find("Färgcykling, paus 180 ms"), std::string::npos);
  EXPECT_NE(RunProgram("{space}{poll:1000}h").status.find("Hjälp"), std::string::npos);
  EXPECT_NE(RunProgram("{space}{poll:1000}S").status.find("Namnruta"), std::string::npos);
  const Outcome english =
      RunProgram("{space}{ctrl+s}Vy{enter}", ScriptedFrontEnd::kDefaultPatience, Language::kEnglish);
  EXPECT_EQ(english.status.rfind("Saved view 1.fid in ", 0), 0u) << english.status;  // the news comes first
}

// The left, top and step of a state dump.
std::string Region(const std::string& state) {
  const std::size_t at = state.find("\"left\":");
  return at == std::string::npos ? "" : state.substr(at, state.find(",\"", state.find("\"step\":", at)) - at);
}

TEST(Host, TheWheelAndAPanOverAFinishedPictureLoadANewView) {
  // Pixel (100, 100) is the scan's column and row 101: -2.5 + 101 / 128 and 1.875 - 101 / 128.
  const Outcome out = RunProgram("{space}{wheel:-1@100,100}");
  EXPECT_EQ(Region(out.state), "\"left\":-3.2890625,\"top\":2.6640625,\"step\":0.015625") << out.state;
  EXPECT_NE(out.status.find("vy 2 av 2"), std::string::npos) << out.status;
  const Outcome back = RunProgram("{space}{wheel:-1@100,100}{alt+left}");
  EXPECT_EQ(Region(back.state), "\"left\":-2.5,\"top\":1.875,\"step\":0.0078125");
  EXPECT_TRUE(back.pixels == RunProgram("{space}").pixels);
  const Outcome in = RunProgram("{space}{wheel:2@100,100}");
  EXPECT_EQ(Region(in.state), "\"left\":-1.908203125,\"top\":1.283203125,\"step\":0.001953125") << in.state;
  // A pan moves the point under the press to the release: 10 columns left, 20 rows down.
  const Outcome pan = RunProgram("{space}{pan:300,200,290,220}");
  EXPECT_EQ(Region(pan.state), "\"left\":-2.421875,\"top\":2.03125,\"step\":0.0078125") << pan.state;
  // Over an open box the wheel is the box's; beside the picture, on a Fern, or without the host's
  // help, it does nothing.
  EXPECT_EQ(Region(RunProgram("{space}z{wheel:-1@320,240}{enter}{space}").state),
            Region(RunProgram("{space}zu{enter}{space}").state));
  EXPECT_EQ(
      Region(
          RunProgram("{space}{wheel:-1@100,100}", ScriptedFrontEnd::kDefaultPatience, Language::kSwedish, false).state),
      Region(RunProgram("{space}").state));
}

TEST(Host, DeleteInTheChooserAsksFirst) {
  const std::string toTheView = "{enter}{down}{down}{right}{right}";
  const auto run = [](const std::string& keys, Language language = Language::kSwedish, bool hostKeys = true) {
    return RunProgram(keys, ScriptedFrontEnd::kDefaultPatience, language, hostKeys, true);
  };
  const Outcome kept = run(toTheView + "{del}n{shot:x}");
  EXPECT_NE(std::find(kept.files.begin(), kept.files.end(), "1.fid"), kept.files.end());
  EXPECT_EQ(kept.status, "1.fid «Julia 1» finns kvar");
  const Outcome gone = run(toTheView + "{del}j{shot:x}");
  EXPECT_EQ(std::find(gone.files.begin(), gone.files.end(), "1.fid"), gone.files.end());
  EXPECT_EQ(gone.status, "1.fid «Julia 1» är borttagen");
  const Outcome english = run(toTheView + "S{shot:x}", Language::kEnglish);
  EXPECT_EQ(english.status, "Delete 1.fid «Julia 1»? y/n");
  EXPECT_NE(std::find(english.files.begin(), english.files.end(), "1.fid"), english.files.end());
  // Without the host's keyboard help, Delete removes at once, as the program does.
  const Outcome plain = run(toTheView + "{del}{shot:x}", Language::kSwedish, false);
  EXPECT_EQ(std::find(plain.files.begin(), plain.files.end(), "1.fid"), plain.files.end());
}

// Where asked for (the window, the page), Q on the setup screen asks first while the history holds
// views that were entered after its first and not saved since; a key script ends at Q as it did.
TEST(Host, QuitAsksFirstWhileViewsAreNotSaved) {
  const auto run = [](const std::string& keys, bool ask = true, Language language = Language::kSwedish) {
    return RunProgram(keys, ScriptedFrontEnd::kDefaultPatience, language, true, false, ask);
  };
  // The program's Q clears the text screen as it ends (a script that runs out leaves it as it is).
  const auto ended = [](const Outcome& o) {
    for (std::size_t i = 0; i < o.text.size(); i += 2)
      if (o.text[i] != ' ') return false;
    return !o.text.empty();
  };
  const std::string twoViews = "{space}{wheel:-1@100,100}o";
  const Outcome asked = run(twoViews + "Q");  // the script ends while the question waits
  EXPECT_FALSE(ended(asked));
  EXPECT_EQ(asked.status, "Osparade vyer i historiken: 1 (Mellanslag ritar vyn igen, Ctrl+S sparar den). Avsluta? j/n");
  const Outcome kept = run(twoViews + "qn{shot:x}");
  EXPECT_FALSE(ended(kept));
  EXPECT_EQ(kept.status.rfind("Inställningar", 0), 0u) << kept.status;
  EXPECT_TRUE(ended(run(twoViews + "qj")));
  EXPECT_FALSE(ended(run(twoViews + "{pgdn}")));  // PgDn is a Q there: it asks too
  EXPECT_TRUE(ended(run(twoViews + "qy", true, Language::kEnglish)));
  // Nothing to lose: one view only, or every view entered before the last save; and not asked for.
  EXPECT_TRUE(ended(run("{space}oq")));
  EXPECT_TRUE(ended(run(twoViews + "{space}{ctrl+s}A{enter}oq")));
  EXPECT_TRUE(ended(run(twoViews + "q", false)));
}

TEST(Host, MessagesForWhatWasSilent) {
  EXPECT_EQ(RunProgram(kFern + "{poll:3000}{ctrl+s}", 100000).status.rfind("Den här bilden kan inte sparas", 0), 0u);
  const Outcome palette = RunProgram("{space}Lfire{enter}");
  EXPECT_EQ(palette.status.rfind("Ingen palett heter «fire»; här finns FIRE.PAL, GOLDGREY.PAL,", 0), 0u)
      << palette.status;
  EXPECT_EQ(RunProgram("{space}LFIRE.PAL{enter}").status.rfind("Bilden är klar", 0), 0u);
  // Two wheel notches in, twice: all of the picture is in the set.
  const Outcome inside = RunProgram("{space}{wheel:4@320,240}{wheel:4@320,240}");
  EXPECT_EQ(inside.status.rfind("Hela bilden ligger inne i mängden", 0), 0u) << inside.status;
  // An IFS picture counts its points (two key tests a point) and says it never ends.
  const Outcome fern = RunProgram(kFern, 100000, Language::kEnglish);
  EXPECT_EQ(fern.status.rfind("Drawing, 4", 0), 0u) << fern.status;  // about 50,000 points in 100,000 tests
  EXPECT_NE(fern.status.find(" points (the picture never ends): drag: zoom  O: menu"), std::string::npos);
}

TEST(Host, TheStripListsOnlyKeysThatAct) {
  const Outcome julia = RunProgram("{enter}{down}{down}{right}{right}{enter}{space}");
  EXPECT_EQ(julia.status.find("J: Julia"), std::string::npos) << julia.status;
  const Outcome mandelbrot = RunProgram("{space}");
  EXPECT_NE(mandelbrot.status.find("J: Julia"), std::string::npos);
  EXPECT_EQ(mandelbrot.status.find("Alt+Vänster"), std::string::npos) << "no view to go back to";
  EXPECT_EQ(mandelbrot.status.find("vy 1"), std::string::npos);
  const Outcome newton = RunProgram("{enter}{down}{right}{enter}{space}");
  EXPECT_EQ(newton.status.find("Ctrl+S"), std::string::npos) << newton.status;
}

TEST(Host, StripLinesPutTheNewsFirstAndNeverCutIt) {
  const std::string hints = "Bilden är klar: dra: zooma  C: färger  O: meny", sep = "  |  ";
  EXPECT_EQ(host::StripLines(hints, "", false, sep), std::vector<std::string>{hints});
  EXPECT_EQ(host::StripLines(hints, "Skärmbild a.png", true, sep), std::vector<std::string>{"Skärmbild a.png"});
  EXPECT_EQ(host::StripLines(hints, "Skärmbild a.png", false, sep),
            std::vector<std::string>{hints + sep + "Skärmbild a.png"});
  const std::string longNews(60, 'x');
  const std::string longer = longNews + " " + longNews;
  EXPECT_EQ(host::StripLines(hints, longer, true, sep), (std::vector<std::string>{longNews, longNews}));
  EXPECT_EQ(host::StripLines(hints, longer, false, sep), std::vector<std::string>{hints})
      << "old news that does not fit";
  std::string many;
  for (int i = 0; i < 12; ++i) many += (i ? "  " : "") + std::string("K") + std::to_string(i) + ": something";
  const std::vector<std::string> wrapped = host::StripLines(many, "", false, sep);
  ASSERT_EQ(wrapped.size(), 2u);
  EXPECT_LE(wrapped[0].size(), host::kStatusColumns);
  EXPECT_EQ(wrapped[0] + "  " + wrapped[1], many) << "hints wrap between keys";
}

}  // namespace
}  // namespace velomi
