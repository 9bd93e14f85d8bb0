// The roads a user takes through the program, each run by the velomi binary over a key script in a
// folder of its own.
#include <gtest/gtest.h>

#include <cmath>

#include "core/arith.h"
#include "e2e/e2e_support.h"

namespace velomi::e2e {
namespace {

using test::Json;

const std::vector<std::string> kJuliaView = {"Julia 1",
                                             "102",
                                             "-2.50000000000000000",
                                             "1.875000000000000000",
                                             "0.031250000000000000",
                                             "1",
                                             "1",
                                             "160",
                                             "120",
                                             "FIRE.PAL",
                                             "-0.70000000000000000",
                                             "0.270150000000000000",
                                             "69"};

std::string RealLine(double v) { return FixedText(v, 18, 20); }

TEST(Scenario, TypicalRoad) {
  UserFolder user;
  // Space draws the start view; Z opens the zoom box, Z shrinks it by 24 pixels, Enter accepts;
  // S saves the enlarged view as "Zoom"; O goes to the setup screen, Space draws again.
  const Outcome o = user.Run(" ZZ{enter}SZoom{enter}O ");
  ASSERT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(o.err, "");
  const double step = 0.0078125 * 592 / 640;
  EXPECT_EQ(o.state["left"].number, -2.5 + 24 * 0.0078125);
  EXPECT_EQ(o.state["top"].number, 1.875 - 18 * 0.0078125);
  EXPECT_DOUBLE_EQ(o.state["step"].number, step);
  EXPECT_EQ(o.state["maxIter"].number, 70);  // nearest(0.07 / step + 60) = nearest(69.69)
  EXPECT_EQ(o.state["saveCounter"].number, 1);
  EXPECT_EQ(o.state["fractalType"].number, 1);
  EXPECT_EQ(user.Read("velomi.mem"), std::string("\x01\x00", 2));
  EXPECT_EQ(Lines(user.Read("1.fid")),
            (std::vector<std::string>{"Zoom", "101", "-2.31250000000000000", "1.734375000000000000",
                                      "0.007226562500000000", "1", "1", "640", "480", "VELOMI.PAL",
                                      "0.000000000000000000", "0.000000000000000000", "70"}));
  EXPECT_GT(Painted(user.Picture()), 0u);  // drawn again after the setup screen
}

TEST(Scenario, JuliaPickAndSave) {
  UserFolder user;
  // J opens the picker over the Mandelbrot picture, the arrows move the cross, Space takes its
  // point: the Julia set of that constant is drawn, and S saves it.
  const Outcome o = user.Run(" J{right}{right}{up}{shift+up}{space}SPick{enter}");
  ASSERT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(o.state["fractalType"].number, 2);
  EXPECT_EQ(o.state["juliaPicked"].number, 1);
  const double cRe = o.state["cRe"].number, cIm = o.state["cIm"].number;
  EXPECT_FALSE(cRe == 0 && cIm == 0);
  const std::vector<std::string> lines = Lines(user.Read("1.fid"));
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(lines[0], "Pick");
  EXPECT_EQ(lines[1], "102");
  EXPECT_EQ(lines[10], RealLine(cRe));
  EXPECT_EQ(lines[11], RealLine(cIm));
  EXPECT_EQ(lines[2], "-2.50000000000000000");
  EXPECT_EQ(lines[3], "1.875000000000000000");
}

TEST(Scenario, LoadSavedViewFromTheChooser) {
  UserFolder user;
  user.Write("1.fid", DefinitionFile(kJuliaView));
  // Enter on "Fraktaltyp" opens the chooser; the saved view stands in cell (2, 2).
  const Outcome o = user.Run("{enter}{down}{down}{right}{right}{enter}{shot:setup} ", 1000000);
  ASSERT_EQ(o.code, 0) << o.err;
  const Json setup = user.Shot("setup");
  EXPECT_EQ(setup["fractalType"].number, 102);
  EXPECT_EQ(setup["paramRe"].number, -0.7);  // the view's constant, shown on the setup screen
  EXPECT_EQ(setup["paramIm"].number, 0.27015);
  EXPECT_EQ(o.state["width"].number, 160);
  EXPECT_EQ(o.state["height"].number, 120);
  EXPECT_EQ(o.state["step"].number, 0.03125);
  EXPECT_EQ(o.state["paletteName"].text, "FIRE.PAL");
  const test::PngFile png = user.Picture();
  ASSERT_TRUE(png.ok);
  EXPECT_TRUE(SamePalette(png.palette, ScaledPalette(user.Read("FIRE.PAL"))));
  EXPECT_GT(Painted(png), 160u * 120u / 2);
  EXPECT_EQ(user.Read("1.fid"), DefinitionFile(kJuliaView));
}

TEST(Scenario, EachOfTheTenKinds) {
  for (int type = 1; type <= 10; ++type) {
    UserFolder user;
    const int column = (type - 1) % 4, row = (type - 1) / 4;
    std::string keys = "{enter}";
    for (int r = 0; r < row; ++r) keys += "{down}";
    for (int c = 0; c < column; ++c) keys += "{right}";
    keys += "{enter} ";
    const Outcome o = user.Run(keys, 20000);
    ASSERT_EQ(o.code, 0) << type << o.err;
    EXPECT_EQ(o.state["fractalType"].number, type);
    EXPECT_GT(Painted(user.Picture()), 10u) << type;
  }
}

TEST(Scenario, EditedIfsCodeIsDrawn) {
  // Ormbunke (cell (2, 1)); field 4 opens the IFS code editor. Drawn from the same random numbers
  // once with the editor left at once and once with coefficient A of transform 1 (the fern's stem
  // is transform 1; transform 0 is not used) changed.
  const std::string editor = "{enter}{down}{right}{right}{enter}{down}{down}{down}{down}{enter}";
  UserFolder plain, edited;
  const Outcome p = plain.Run(editor + "{space} ", 30000, 7);
  const Outcome e = edited.Run(editor + "{down}0.5{enter}{space}{shot:setup} ", 30000, 7);
  ASSERT_EQ(p.code, 0) << p.err;
  ASSERT_EQ(e.code, 0) << e.err;
  EXPECT_EQ(p.state["fractalType"].number, 7);
  EXPECT_EQ(edited.Shot("setup")["fractalType"].number, 107);
  EXPECT_EQ(e.state["fractalType"].number, 107);
  const Json& a1 = e.state["IfsTable"][7];  // row by row, 7 columns each
  EXPECT_EQ(a1["column"].text, "A");
  EXPECT_EQ(a1["row"].number, 1);
  EXPECT_EQ(a1["value"].number, 0.5);
  EXPECT_EQ(p.state["IfsTable"][7]["value"].number, 0);
  const test::PngFile pp = plain.Picture(), ep = edited.Picture();
  ASSERT_TRUE(pp.ok && ep.ok);
  EXPECT_GT(Painted(ep), 50u);
  EXPECT_NE(pp.samples, ep.samples);
}

TEST(Scenario, LoadPaletteWithL) {
  UserFolder user;
  // x stops the drawing; L asks for a palette name.
  const Outcome o = user.Run(" x{shot:before}LOCEAN.PAL{enter}");
  ASSERT_EQ(o.code, 0) << o.err;
  const test::PngFile before = user.Picture("before"), after = user.Picture();
  ASSERT_TRUE(before.ok && after.ok);
  EXPECT_TRUE(SamePalette(before.palette, ScaledPalette(user.Read("VELOMI.PAL"))));
  EXPECT_TRUE(SamePalette(after.palette, ScaledPalette(user.Read("OCEAN.PAL"))));
  EXPECT_EQ(before.samples, after.samples);  // the picture is not drawn again
  EXPECT_EQ(o.state["paletteName"].text, "OCEAN.PAL");
}

TEST(Scenario, PaletteRotationAtEverySpeed) {
  UserFolder user;
  // A palette of 256 different colours, so that only one shift matches.
  std::string colours;
  for (int i = 0; i < 256; ++i) colours += {static_cast<char>(i % 64), static_cast<char>(i / 64), 0};
  user.Write("VELOMI.PAL", colours);
  // Each key of the rotation is seen at the tenth key test: ten steps at each speed.
  std::string keys = " x{shot:before}c";
  for (const char* k : {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "q"}) keys += std::string("{poll:9}") + k;
  const Outcome o = user.Run(keys + "{shot:after}");
  ASSERT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(o.state["lastKey"].number, 'q');
  const test::PngFile before = user.Picture("before"), after = user.Picture("after");
  ASSERT_TRUE(before.ok && after.ok);
  EXPECT_EQ(before.samples, after.samples);
  // Colour 0 stays; colours 1..255 have moved round by one place a step: find by how much.
  EXPECT_EQ(after.palette[0].red, before.palette[0].red);
  int shifts = 0, shift = -1;
  for (int n = 1; n < 255; ++n) {
    bool same = true;
    for (int i = 1; i <= 255 && same; ++i) {
      const png_color& a = after.palette[static_cast<std::size_t>(i)];
      const png_color& b = before.palette[static_cast<std::size_t>((i - 1 + n) % 255 + 1)];
      same = a.red == b.red && a.green == b.green && a.blue == b.blue;
    }
    if (same) ++shifts, shift = n;
  }
  EXPECT_EQ(shifts, 1);
  EXPECT_EQ(shift, 11 * 10 % 255) << "steps";
}

TEST(Scenario, HelpAndInfoOverAHalfDrawnPicture) {
  UserFolder user;
  // x stops the Mandelbrot scan part of the way; each panel opens over it and closes again.
  const Outcome o = user.Run(" {poll:30000}x{shot:under}h{shot:help}q{shot:helpClosed}i{shot:info}q{shot:infoClosed}");
  ASSERT_EQ(o.code, 0) << o.err;
  const test::PngFile under = user.Picture("under");
  ASSERT_TRUE(under.ok);
  const std::size_t painted = Painted(under);
  EXPECT_GT(painted, 1000u);
  EXPECT_LT(painted, 640u * 480u / 2);  // half drawn at most
  for (const char* panel : {"help", "info"}) {
    const test::PngFile shown = user.Picture(panel), closed = user.Picture(std::string(panel) + "Closed");
    ASSERT_TRUE(shown.ok && closed.ok) << panel;
    EXPECT_NE(shown.samples, under.samples) << panel;
    EXPECT_EQ(closed.samples, under.samples) << panel;
  }
}

TEST(Scenario, AViewOfWidthZeroKeepsItsNumbers) {
  // A saved view cut short after its fifth line loads a width and height of 0; zooming, picking a
  // Julia constant and choosing a built-in kind then must not divide by that width.
  UserFolder user;
  user.Write("1.fid",
             DefinitionFile({"Kort", "101", "-2.50000000000000000", "1.875000000000000000", "0.031250000000000000"}));
  const Outcome o = user.Run(
      "{enter}{down}{down}{right}{right}{enter} z{right}{enter}{shot:zoomed}J{space}{shot:picked}"
      "O{enter}{up}{up}{left}{left}{enter}{shot:chosen}");
  ASSERT_EQ(o.code, 0) << o.err;
  for (const char* shot : {"zoomed", "picked", "chosen"}) {
    const Json j = user.Shot(shot);
    EXPECT_EQ(j["width"].number, 0) << shot;
    for (const char* field : {"left", "top", "step", "cRe", "cIm"}) {
      ASSERT_EQ(j[field].kind, Json::Kind::kNumber) << shot << " " << field;
      EXPECT_TRUE(std::isfinite(j[field].number)) << shot << " " << field;
    }
  }
  EXPECT_EQ(user.Shot("chosen")["fractalType"].number, 1);
  EXPECT_EQ(user.Shot("picked")["fractalType"].number, 2);
}

}  // namespace
}  // namespace velomi::e2e
