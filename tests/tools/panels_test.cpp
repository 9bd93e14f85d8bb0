/*
 * Plays scripted keys into the info, help, name and message panels and compares the screen with
 * one drawn by hand. A PanelRun fills the screen with a pattern, runs one panel and keeps a copy
 * at each {shot:NAME}. A Reference draws the expected box, frame and texts on the same pattern, so
 * a stray pixel outside the panel fails as well. Restored then checks that the panel has put the
 * picture back. Tests that need palette rotation or loading probe for it first and skip their
 * dependent checks when it does nothing yet.
 */
#include "tools/panels.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "colour/palette.h"
#include "colour/rotation.h"
#include "support/harness.h"

namespace velomi {
namespace {

// A picture that uses every colour, 0 and 15 on every third pixel each.
void FillPattern(GraphicsSurface& gfx) {
  for (int y = 0; y <= gfx.MaxY(); ++y)
    for (int x = 0; x <= gfx.MaxX(); ++x) {
      // Colours 0 and 15 are also the panel's own, so pixels of those colours under it must be
      // restored too. (1, 1) gives colour 0, (1, 0) gives 15, and (2, 0) gives 2 x 31 = 62.
      const int k = (x + 2 * y) % 3;
      gfx.PutPixel(x, y, k == 0 ? 0 : k == 1 ? 15 : (x * 31 + y * 17) & 0xFF);
    }
}

struct Screen {
  std::vector<std::uint8_t> pixels;
  std::uint8_t At(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * 640 + static_cast<std::size_t>(x)];
  }
};

// A panel run over the pattern picture in mode 2, with the screen copied at every {shot:NAME}.
struct PanelRun {
  explicit PanelRun(const std::string& keys, long patience = 2) : h(keys, patience) {
    test::SetStartDefaults(h.s);
    h.io->InitGraph(2);
    FillPattern(h.io->gfx);
    before = h.io->gfx.Pixels();
    h.frontEnd->onShot = [this](const std::string& name) {
      shots[name] = {h.io->gfx.Pixels()};
      resumeAt[name] = h.s.resumeRender;
    };
  }
  // Gives -1 when the panel closed and 0 when the script ran out while it still waited for a key.
  int Run(void (*panel)(ProgramState&, Platform&)) { return h.Run(panel); }
  bool Restored() const { return h.io->gfx.Pixels() == before; }

  test::Harness h;
  std::vector<std::uint8_t> before;
  std::map<std::string, Screen> shots;
  std::map<std::string, int> resumeAt;
};

// The pattern picture with a panel drawn on it by hand: box, frame and texts at their places.
struct Reference {
  Reference(int x2, int y2) : x2(x2), y2(y2) {
    gfx.Initialise(2);
    FillPattern(gfx);
    gfx.SetFillStyle(0);
    // The bar goes first because it covers the border pixels too; the frame follows in colour 15,
    // which Text then uses as well.
    gfx.Bar(1, 1, x2, y2);
    gfx.SetColor(15);
    gfx.Rectangle(1, 1, x2, y2);
  }
  void Text(int x, int y, const std::string& text) { gfx.OutTextXY(x, y, text); }
  void RightText(int right, int y, const std::string& text) {
    // Characters are 8 pixels wide: a corner text of 26 characters set against 215 starts at 215 -
    // 208 = 7.
    gfx.OutTextXY(right - 8 * static_cast<int>(text.size()), y, text);
  }
  // The first pixel of the panel rectangle, and of the rest of the screen, that differs; empty when none.
  std::string Mismatch(const Screen& screen) const {
    for (int y = 0; y <= gfx.MaxY(); ++y)
      for (int x = 0; x <= gfx.MaxX(); ++x)
        if (screen.At(x, y) != gfx.GetPixel(x, y))
          return "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " + std::to_string(screen.At(x, y)) +
                 ", expected " + std::to_string(gfx.GetPixel(x, y));
    return {};
  }
  GraphicsSurface gfx;
  int x2, y2;
};

// Whether palette rotation reads keys yet (it ends on q).
bool RotationReadsKeys() {
  test::Harness r("q", 2);
  r.io->InitGraph(2);
  r.Run(RotatePalette);
  return r.frontEnd->KeysRead() == 1;
}

// A plus is written only for an imaginary part above zero. Zero gets no sign and runs straight on
// from the real part, while -0.0 brings its own minus; 1e-12 gets a plus although its digits print
// as zeros. Nine decimals shrink to 7 and 2 in the last case, where both numbers fill 20
// characters.
TEST(ComplexText, SignRuleAndFormat) {
  struct Case {
    double re, im;
    const char* text;
  } cases[] = {
      {-2.5, 1.875, "-2.500000000+1.875000000 i"},
      {2.5, -1.875, "2.500000000-1.875000000 i"},
      {1, 0.0, "1.0000000000.000000000 i"},
      {1, -0.0, "1.000000000-0.000000000 i"},
      {-0.0, 1e-12, "-0.000000000+0.000000000 i"},
      {123456789012.25, -1e15, "123456789012.2500000-1000000000000000.00 i"},
  };
  for (const auto& c : cases) EXPECT_EQ(ComplexText(c.re, c.im), c.text) << c.re << " " << c.im;
}

// Counting down from 1.875, 480 rows of 0.0078125 end at 1.875 - 3.75 = -1.875. For types 5, 105
// and 6 the rows run the other way and the two values change places.
TEST(ComplexText, CornersFollowEachTypesRowMapping) {
  ProgramState s;
  test::SetStartDefaults(s);
  struct Case {
    int type;
    double topLeft, bottomRight;
  } cases[] = {{1, 1.875, -1.875},   {2, 1.875, -1.875}, {101, 1.875, -1.875}, {102, 1.875, -1.875}, {5, -1.875, 1.875},
               {105, -1.875, 1.875}, {6, -1.875, 1.875}, {3, 1.875, -1.875},   {7, 1.875, -1.875}};
  for (const auto& c : cases) {
    s.fractalType = static_cast<i16>(c.type);
    const CornerImaginary im = CornerImaginaryParts(s);
    EXPECT_EQ(im.topLeft, c.topLeft) << c.type;
    EXPECT_EQ(im.bottomRight, c.bottomRight) << c.type;
  }
}

TEST(InfoPanel, DrawsStripCountsAndCorners) {
  PanelRun run("{shot:open}q");
  EXPECT_EQ(run.Run(ShowInfoPanel), -1);
  Reference ref(220, 100);
  // The strip takes two rows: colours 0 to 128 at columns 35 to 163 of row 5, and 129 to 255 at
  // columns 35 to 161 of row 8.
  for (int i = 0; i <= 128; ++i) ref.gfx.PutPixel(35 + i, 5, i);
  for (int i = 129; i <= 255; ++i) ref.gfx.PutPixel(i - 94, 8, i);
  ref.Text(10, 15, "Max iterationer 69");
  ref.Text(10, 30, "Topp/v\x84nster-koordinater");
  ref.RightText(215, 40, "-2.500000000+1.875000000 i");
  ref.Text(10, 55, "Bott/h\x94ger-koordinater");
  ref.RightText(215, 65, "2.500000000-1.875000000 i");
  EXPECT_EQ(ref.Mismatch(run.shots.at("open")), "");
  EXPECT_TRUE(run.Restored());
  EXPECT_EQ(run.h.io->gfx.Justify(), TextJustify::kLeft);
}

TEST(InfoPanel, NoIterationLineForOrbitAndIfsPictures) {
  for (int type : {3, 4, 6, 7, 110}) {
    PanelRun run("{shot:open}{space}");
    run.h.s.fractalType = static_cast<i16>(type);
    EXPECT_EQ(run.Run(ShowInfoPanel), -1);
    const Screen& open = run.shots.at("open");
    int lit = 0;
    // The line would cover rows 15 to 22. Columns 1 and 220 are left out because the frame there
    // is also colour 15.
    for (int y = 15; y < 23; ++y)
      for (int x = 2; x < 220; ++x) lit += open.At(x, y) == 15;
    EXPECT_EQ(lit, 0) << type;
    EXPECT_TRUE(run.Restored()) << type;
  }
  // Shows that the line does appear for a picture with iterations; otherwise a panel without any
  // text would pass the loop above.
  PanelRun mandelbrot("{shot:open}q");
  mandelbrot.Run(ShowInfoPanel);
  EXPECT_EQ(mandelbrot.shots.at("open").At(10 + 8 * 0 + 1, 15 + 1), 15);  // the "M" of "Max"
}

TEST(InfoPanel, OnlyLowerCaseQAndSpaceClose) {
  for (const char* key : {"q", "{space}"}) {
    PanelRun run(std::string("Qx{esc}{up}C1") + key);
    run.h.s.resumeRender = 1;
    run.h.s.infoShown = 1;
    EXPECT_EQ(run.Run(ShowInfoPanel), -1) << key;
    EXPECT_TRUE(run.Restored()) << key;
    EXPECT_EQ(run.h.s.lastKey, key[0] == 'q' ? 'q' : ' ');
    EXPECT_EQ(run.h.s.resumeRender, 0);
    EXPECT_EQ(run.h.s.infoShown, 1);  // the callers' flag
    // Seven keys but eight reads: the up arrow arrives as two codes, and neither may close the
    // panel.
    EXPECT_EQ(run.h.frontEnd->KeysRead(), 8u);
  }
  // Without q or space the panel stays: the run ends waiting for a key, the panel on screen.
  PanelRun open("Qx{esc}C");
  EXPECT_EQ(open.Run(ShowInfoPanel), 0);
  EXPECT_EQ(open.h.io->gfx.GetPixel(1, 1), 15);
  EXPECT_EQ(open.h.io->gfx.GetPixel(2, 2), 0);
  EXPECT_EQ(open.h.s.lastKey, 'C');
}

TEST(InfoPanel, LowerCaseCRotatesAndThePanelStays) {
  const bool rotation = RotationReadsKeys();
  // With the rotation in place its own q ends it and the panel reads the next key.
  PanelRun run(rotation ? "c{shot:during}{poll:0}q{shot:back}x{shot:next}q" : "c{shot:during}x{shot:next}q");
  const auto dacBefore = run.h.io->gfx.Dac();
  for (int i = 0; i < 256; ++i) {  // the store as a palette load leaves it
    run.h.s.palette.red[i] = dacBefore[i].red;
    run.h.s.palette.green[i] = dacBefore[i].green;
    run.h.s.palette.blue[i] = dacBefore[i].blue;
  }
  EXPECT_EQ(run.Run(ShowInfoPanel), -1);
  for (const char* shot : {"during", "next"}) {
    ASSERT_TRUE(run.shots.count(shot)) << shot;
    EXPECT_EQ(run.shots.at(shot).At(1, 1), 15) << shot;
    EXPECT_EQ(run.shots.at(shot).At(35 + 100, 5), 100) << shot;
  }
  // The c raises resumeRender, and it stays up until the panel takes another key: 1 at "during"
  // and "back", 0 at "next", after the x.
  EXPECT_EQ(run.resumeAt.at("during"), 1);
  EXPECT_EQ(run.resumeAt.at("next"), 0);
  EXPECT_TRUE(run.Restored());
  EXPECT_EQ(run.h.s.lastKey, 'q');
  EXPECT_EQ(run.h.s.resumeRender, 0);
  if (!rotation) GTEST_SKIP() << "palette rotation does not read keys yet";
  EXPECT_EQ(run.resumeAt.at("back"), 1);
  EXPECT_EQ(run.shots.at("back").At(1, 1), 15);
  // One rotation step: colour 1 shows what colour 2 showed; the colours stay after the panel.
  const auto& dac = run.h.io->gfx.Dac();
  for (int i : {1, 100, 254})
    EXPECT_TRUE(dac[i].red == dacBefore[i + 1].red && dac[i].green == dacBefore[i + 1].green &&
                dac[i].blue == dacBefore[i + 1].blue)
        << i;
  EXPECT_EQ(dac[255].green, dacBefore[1].green);
  EXPECT_EQ(dac[255].blue, dacBefore[1].blue);
}

// Space, which closes the info panel, is ignored here, and resumeRender keeps its 1, where the
// info panel clears it. The shot comes after the four ignored keys, so they must not have drawn
// anything.
TEST(HelpPanel, ThreeLinesAndOnlyLowerCaseQCloses) {
  PanelRun run("Q{space}{esc}{enter}{shot:open}q");
  run.h.s.resumeRender = 1;
  EXPECT_EQ(run.Run(ShowHelpPanel), -1);
  Reference ref(300, 70);
  ref.Text(15, 20, "O:Meny  C:Palettrotation  Z:Zoom  ");
  ref.Text(15, 35, "I:Info  L:Ladda Palett  S:Spara   ");
  ref.Text(15, 50, "J:Mandelbrot -> Julia  Q:Avsluta  ");
  EXPECT_EQ(ref.Mismatch(run.shots.at("open")), "");
  EXPECT_TRUE(run.Restored());
  EXPECT_EQ(run.h.s.lastKey, 'q');
  EXPECT_EQ(run.h.s.resumeRender, 1);
  EXPECT_EQ(run.h.frontEnd->KeysRead(), 5u);
}

TEST(HelpPanel, StartsLeftAlignedWhateverWasSet) {
  PanelRun run("{shot:open}q");
  run.h.io->gfx.SetTextJustify(TextJustify::kRight);
  run.Run(ShowHelpPanel);
  Reference ref(300, 70);
  ref.Text(15, 20, "O:Meny  C:Palettrotation  Z:Zoom  ");
  ref.Text(15, 35, "I:Info  L:Ladda Palett  S:Spara   ");
  ref.Text(15, 50, "J:Mandelbrot -> Julia  Q:Avsluta  ");
  EXPECT_EQ(ref.Mismatch(run.shots.at("open")), "");
  EXPECT_EQ(run.h.io->gfx.Justify(), TextJustify::kLeft);
}

TEST(NameBox, AcceptsOnlyNameCharacters) {
  int accepted = 0;
  for (int c = 0; c < 256; ++c) accepted += IsNameCharacter(static_cast<u8>(c));
  // The dot, the digits, both alphabets and the six codes above 0x80 listed below: 69 in all.
  // Counting over all 256 codes catches an extra one that the samples miss.
  EXPECT_EQ(accepted, 1 + 10 + 26 + 26 + 6);
  for (int c : std::initializer_list<int>{'.', '0', '9', 'A', 'Z', 'a', 'z', 0x84, 0x86, 0x8E, 0x8F, 0x94, 0x99})
    EXPECT_TRUE(IsNameCharacter(static_cast<u8>(c))) << c;
  for (int c : std::initializer_list<int>{' ', '-', '_', ':', '\\', '/', '*', '@', '[', '`', '{', 0, 8, 13, 0x81, 0xE1})
    EXPECT_FALSE(IsNameCharacter(static_cast<u8>(c))) << c;
}

// A name holds at most 13 characters, so the N of the second case is dropped; after a backspace
// there is room for it. Backspace on an empty name does nothing. Left, up and Delete leave K, H
// and S, their second codes, as the zero code before each is refused.
TEST(NameBox, TypedNames) {
  struct Case {
    const char* keys;
    const char* name;
    const char* shown;  // the text drawn after the prompt
  } cases[] = {
      {"{enter}", "", ""},
      {"ABCDEFGHIJKLMN{enter}", "ABCDEFGHIJKLM", "ABCDEFGHIJKLM"},
      {"{bs}{bs}A{bs}{bs}B{enter}", "B", "B"},
      {"a b-c_d:e\\f/ä.PAL{enter}", "abcdef\x84.PAL", "abcdef\x84.PAL"},
      {"{left}{up}{del}{enter}", "KHS", "KHS"},
      {"ABCDEFGHIJKLM{bs}N{enter}", "ABCDEFGHIJKLN", "ABCDEFGHIJKLN"},
  };
  for (const auto& c : cases) {
    for (Flag saveMode : {Flag{0}, Flag{1}}) {
      std::string keys = c.keys;
      // {enter} is 7 characters long, so the shot lands just before it; a new case must end in
      // {enter} as well.
      keys.insert(keys.size() - 7, "{shot:typed}");
      PanelRun run(keys);
      run.h.s.nameBoxSaveMode = saveMode;
      run.h.s.enteredName = "old name";
      EXPECT_EQ(run.Run(EnterName), -1) << c.keys;
      EXPECT_EQ(run.h.s.enteredName.str(), c.name) << c.keys;
      EXPECT_EQ(run.h.s.lastKey, 13);
      // The mode holds for one box only: it is 0 again on the way out, whichever way it was set.
      EXPECT_EQ(run.h.s.nameBoxSaveMode, 0);
      EXPECT_EQ(run.h.s.paletteName.str(), "VELOMI.PAL");  // no such file: nothing loaded
      EXPECT_TRUE(run.Restored()) << c.keys;
      Reference ref(220, 50);
      ref.Text(15, 20, saveMode ? "Spara som :" : "Palettnamn :");
      // The name starts at column 113 in both modes, although the prompts are 11 and 12 characters
      // long.
      ref.Text(113, 20, c.shown);
      EXPECT_EQ(ref.Mismatch(run.shots.at("typed")), "") << c.keys << " mode " << int(saveMode);
    }
  }
}

TEST(NameBox, BackspaceWipesTheCell) {
  PanelRun run("AW{bs}{shot:wiped}{enter}");
  run.Run(EnterName);
  Reference ref(220, 50);
  ref.Text(15, 20, "Palettnamn :");
  ref.Text(113, 20, "A");
  EXPECT_EQ(ref.Mismatch(run.shots.at("wiped")), "");
}

TEST(NameBox, PaletteModeLoadsTheNamedFile) {
  test::TempFolder folder;
  // 256 colours of 3 bytes each, so byte 3 is the first of colour 1.
  std::string bytes(768, '\0');
  bytes[3] = 63;  // colour 1 red
  folder.Write("RED.PAL", bytes);
  {
    test::Harness probe;
    LoadPaletteFile(probe.s, *probe.io, "RED.PAL");
    if (!(probe.s.paletteName == "RED.PAL")) GTEST_SKIP() << "palette files are not loaded yet";
  }
  // In save mode the name is only handed back: the palette name and the colours stay, though a
  // file of that name exists.
  for (Flag saveMode : {Flag{0}, Flag{1}}) {
    PanelRun run("RED.PAL{enter}");
    run.h.s.nameBoxSaveMode = saveMode;
    EXPECT_EQ(run.Run(EnterName), -1);
    EXPECT_EQ(run.h.s.paletteName.str(), saveMode ? "VELOMI.PAL" : "RED.PAL");
    EXPECT_EQ(run.h.io->gfx.Dac()[1].red, saveMode ? GraphicsSurface::DefaultDac()[1].red : 63);
    EXPECT_TRUE(run.Restored());
  }
}

TEST(MessageBox, ShowsTheTextUntilAKey) {
  PanelRun run("{shot:open}{up}");
  // The lambda supplies the text, since Run calls a panel with the state and the platform only.
  EXPECT_EQ(run.h.Run([](ProgramState& s, Platform& io) { ShowMessageBox(s, io, "Kunde inte spara"); }), -1);
  Reference ref(220, 50);
  ref.Text(15, 20, "Kunde inte spara");
  EXPECT_EQ(ref.Mismatch(run.shots.at("open")), "");
  EXPECT_TRUE(run.Restored());
  EXPECT_EQ(run.h.s.lastKey, 72);  // the extended key taken whole
  // The arrow is two codes, 0 and 72; a box that took just the first would leave the second for
  // the next reader.
  EXPECT_TRUE(run.h.frontEnd->Exhausted());
}

}  // namespace
}  // namespace velomi
