/*
 * Drives the setup screen with scripted keys, then checks the text cells, the cursor and the
 * program state it leaves behind. A Session prepares the state; a test may change it before Run,
 * since the screen copies and draws values when it starts. Run gives -1 when Space leaves the
 * form, and 0 both when the user quits and when the script runs out, so tests of quitting also ask
 * whether the script was exhausted. Field n has its value window in row 6 + 2 * n, and the walks
 * in the key strings start from field 0.
 */
#include "setup/setup_screen.h"

#include <gtest/gtest.h>

#include "core/startup.h"
#include "setup/setup_fixture.h"
#include "support/expected_fields.h"
#include "support/harness.h"

namespace velomi {
namespace {

using test::ExpectedScreen;
using test::ValueWindow;

constexpr int kYellowOnRed = 4 * 16 + 14;
constexpr int kYellowOnBlack = 14;
constexpr int kGreyOnBlack = 8;
constexpr int kYellowOnBlue = 1 * 16 + 14;

// Members are built in the order declared, so the temporary folder exists before the harness and
// outlives it.
struct Session {
  explicit Session(const std::string& keys, i16 type = 1) : h(keys) {
    test::SetStartDefaults(h.s);
    test::FillBuiltInCatalogue(h.s);
    // Stored after the defaults, so that they cannot overwrite the type a test asks for.
    h.s.fractalType = type;
    // Types 1 to 10 are the built-in catalogue cells: type 7 gives column 2, row 1. A loaded type
    // such as 103 leaves the chooser cell alone, and a test that needs another one sets it itself.
    if (type >= 1 && type <= 10) {
      h.s.chooserColumn = static_cast<i16>((type - 1) % 4);
      h.s.chooserRow = static_cast<i16>((type - 1) / 4);
    }
  }
  int Run() { return h.Run(SetUpAndStartGraphics); }
  const TextConsole& text() const { return h.io->text; }
  test::TempFolder folder;
  test::Harness h;
};

// The form as laid out: frame, banner, title bar, footer, labels, value windows and the hint of
// field 0.
ExpectedScreen Form(int labelled, const std::vector<std::string>& values) {
  ExpectedScreen e;
  e.Fill(1, 1, 80, 25, kYellowOnRed);
  e.Put(42, 25, "velomi 1.0 - fraktalutforskare", kYellowOnRed);
  e.Fill(3, 2, 78, 24, kYellowOnBlack);
  e.Put(3, 3, " *V*  *E*  *L*  *O*  *M*  *I*  *R*  *A*  *N*  *D*  *U*  *S*  *K*  *E*  *T*  ", kYellowOnRed);
  e.Put(4, 23, "  H f\x94r hj\x84lp", kGreyOnBlack);
  e.Put(4, 24,
        "  Q f\x94r att avsluta"
        "                             "
        "Space f\x94r att forts\x84tta",
        kGreyOnBlack);
  const char* labels[] = {"Fraktaltyp",
                          "Bredd",
                          "H\x94jd",
                          "F\x84rgpalett",
                          "F\x84rgs\x84ttningsmetod av m\x84ngden",
                          "F\x84rgs\x84ttningsmetod utanf\x94r m\x84ngden",
                          "Reella delen av parametern",
                          "Imagin\x84ra delen av parametern",
                          "Max antal iterationer"};
  // The number of labels is separate from the number of values, because some layouts show value
  // windows without a label beside them.
  for (int i = 0; i < labelled; ++i) e.Put(7, 6 + 2 * i, labels[i], kYellowOnBlack);
  for (std::size_t i = 0; i < values.size(); ++i) {
    const int row = 6 + 2 * static_cast<int>(i);
    // The whole window is painted before the text, so an empty value still leaves seventeen blue
    // cells to compare.
    e.Fill(58, row, 74, row, kYellowOnBlue);
    e.Put(58, row, values[i], kYellowOnBlue);
  }
  e.Put(52, 23, "Enter f\x94r att \x84ndra", kGreyOnBlack);
  return e;
}

TEST(SetupScreen, EscapeTimeLayout) {
  Session t("");
  t.h.s.insideMethod = 2;
  t.h.s.outsideMethod = 4;
  t.h.s.paramRe = 5;  // type 1 keeps its own parameter
  EXPECT_EQ(t.Run(), 0);
  EXPECT_TRUE(test::SameScreen(t.text(), Form(9, {"Mandelbrot", "640", "480", "VELOMI.PAL", "Vinkel", "V\x84rde",
                                                  "5.000000000000", "0.000000000000", "69"})));
  EXPECT_EQ(t.text().CursorColumn(), 58);
  EXPECT_EQ(t.text().CursorRow(), 6);
  EXPECT_EQ(t.h.s.lastField, 8);
}

TEST(SetupScreen, AttractorLayoutHasFourFields) {
  Session t("", 3);
  // Starts from a stale 8, so the 3 expected below can only come from the screen picking the field
  // set of type 3.
  t.h.s.lastField = 8;
  EXPECT_EQ(t.Run(), 0);
  EXPECT_TRUE(test::SameScreen(t.text(), Form(4, {"Haley", "640", "480", "VELOMI.PAL"})));
  EXPECT_EQ(t.h.s.lastField, 3);
}

TEST(SetupScreen, IfsLayoutOffersTheCodeEditor) {
  Session t("", 7);
  EXPECT_EQ(t.Run(), 0);
  // Five values against four labels: the window of field 4 holds the editor offer and has no
  // label.
  EXPECT_TRUE(test::SameScreen(t.text(), Form(4, {"Ormbunke", "640", "480", "VELOMI.PAL", test::cp::kAendraIfs})));
  EXPECT_EQ(t.h.s.lastField, 4);
}

TEST(SetupScreen, StaleFieldSetForOtherTypes) {
  // A loaded type without a field set of its own keeps the last one: fields 5..8 without labels,
  // field 5 empty.
  Session t("", 103);
  t.h.s.lastField = 8;
  t.h.s.savedParamRe = 0.5;
  t.h.s.maxIter = 300;
  // Session places the chooser cell for types 1 to 10 only, so type 103 needs the column set by
  // hand; the first title in column 2 is Haley.
  t.h.s.chooserColumn = 2;
  EXPECT_EQ(t.Run(), 0);
  EXPECT_TRUE(test::SameScreen(t.text(), Form(4, {"Haley", "640", "480", "VELOMI.PAL", test::cp::kAendraIfs, "",
                                                  "0.500000000000", "0.000000000000", "300"})));
}

// At its start the screen fills paramRe and paramIm by type: type 2 takes cRe and cIm, and loaded
// type 101 takes savedParamRe and savedParamIm. Fields 6 and 7 show the result with twelve
// decimals.
TEST(SetupScreen, ParameterCopiesAtEachStart) {
  Session julia("", 2);
  julia.h.s.cRe = 0.25;
  julia.h.s.cIm = -0.125;
  julia.Run();
  EXPECT_EQ(ValueWindow(julia.text(), 6), "0.250000000000");
  EXPECT_EQ(ValueWindow(julia.text(), 7), "-0.125000000000");
  EXPECT_EQ(julia.h.s.paramRe, 0.25);

  Session loaded("", 101);
  loaded.h.s.savedParamRe = -1;
  loaded.h.s.savedParamIm = 2;
  loaded.Run();
  EXPECT_EQ(loaded.h.s.paramRe, -1);
  EXPECT_EQ(loaded.h.s.paramIm, 2);
}

TEST(SetupScreen, UpAndDownWrapAtTheFieldSet) {
  // Types 1, 3 and 7 bring their own last field, so the stale 8 of type 3 becomes 3 and {up} from
  // field 0 lands there. Types 106 and 107 keep the value they find: with 4 the wrap goes to field
  // 4, with 0 it stays on field 0. The letters H and P act as Up and Down because those keys
  // arrive as scan codes 72 and 80, the codes of the same letters.
  struct Case {
    i16 type;
    const char* keys;
    int field;
    u8 lastField;  // before the start
  } cases[] = {{1, "{up}", 8, 3},       {1, "{up}{down}", 0, 0}, {1, "{down}{down}{down}", 3, 0},
               {3, "{up}", 3, 8},       {3, "{up}{down}", 0, 8}, {7, "{up}", 4, 8},
               {7, "{up}{down}", 0, 0}, {107, "{up}", 4, 4},     {107, "{up}", 0, 0},
               {106, "{up}", 8, 8},     {1, "H", 8, 0},          {1, "PP", 2, 0}};
  for (const auto& c : cases) {
    Session t(c.keys, c.type);
    t.h.s.lastField = c.lastField;
    t.Run();
    EXPECT_EQ(t.text().CursorColumn(), 58) << c.type << " " << c.keys;
    EXPECT_EQ(t.text().CursorRow(), 6 + 2 * c.field) << c.type << " " << c.keys;
    // The counter holds the current field when the run ends, and must agree with the cursor row.
    EXPECT_EQ(t.h.s.counter, c.field);
  }
}

TEST(SetupScreen, HintsFollowTheCurrentField) {
  const std::string arrows = "\x1b\x1a f\x94r att \x84ndra";
  // The walks cross fields with different hints, so that remains of a longer hint would show. Four
  // {up} keys pass 8, 7 and 6 and end on field 5; {up}{up}{down} ends on field 8 after visiting 7.
  // Comparing all 27 cells also catches letters left behind the new text.
  struct Case {
    i16 type;
    const char* keys;
    std::string hint;  // the 27 cells from column 52 of row 23
  } cases[] = {{1, "", "Enter f\x94r att \x84ndra        "},
               {1, "{down}", arrows + "           "},
               {1, "{up}{up}{up}{up}", arrows + "           "},
               {1, "{up}{up}{up}", std::string(25, ' ') + "  "},  // the blanks of field 6 over the hint of field 7
               {1, "{up}{up}{down}", arrows + "           "},
               {7, "{up}", "Enter f\x94r att \x84ndra        "}};
  for (const auto& c : cases) {
    Session t(c.keys, c.type);
    t.Run();
    EXPECT_EQ(test::TextAt(t.text(), 52, 78, 23), c.hint) << c.keys;
    EXPECT_EQ(t.text().At(52, 23).attr, kGreyOnBlack);
  }
}

TEST(SetupScreen, LeftAndRightWrap) {
  // One row for each field that Left and Right adjust. The getter and setter hide the different
  // integer types behind int, so the same steps can run on all five; five {up} keys from field 0
  // reach field 4.
  struct Wrap {
    int field;
    const char* to;  // keys to reach the field
    int low, high;
    int (*get)(const ProgramState&);
    void (*set)(ProgramState&, int);
  } wraps[] = {
      {1, "{down}", 1, 1024, [](const ProgramState& s) { return int(s.width); },
       [](ProgramState& s, int v) { s.width = static_cast<i16>(v); }},
      {2, "{down}{down}", 1, 768, [](const ProgramState& s) { return int(s.height); },
       [](ProgramState& s, int v) { s.height = static_cast<i16>(v); }},
      {8, "{up}", 1, 32000, [](const ProgramState& s) { return int(s.maxIter); },
       [](ProgramState& s, int v) { s.maxIter = static_cast<i16>(v); }},
      {4, "{up}{up}{up}{up}{up}", 1, 3, [](const ProgramState& s) { return int(s.insideMethod); },
       [](ProgramState& s, int v) { s.insideMethod = static_cast<u8>(v); }},
      {5, "{up}{up}{up}{up}", 1, 4, [](const ProgramState& s) { return int(s.outsideMethod); },
       [](ProgramState& s, int v) { s.outsideMethod = static_cast<u8>(v); }},
  };
  for (const auto& w : wraps) {
    // For the inside method, with range 1 to 3, the steps are 1 to 3, 3 to 1, 2 to 1 and 2 to 3. A
    // start value of 0 lies below the range: Right gives 1, and Left, sent here as its scan code
    // letter K, gives the upper bound.
    struct Step {
      int from;
      const char* key;
      int to;
    } steps[] = {{w.low, "{left}", w.high},       {w.high, "{right}", w.low}, {w.low + 1, "{left}", w.low},
                 {w.high - 1, "{right}", w.high}, {0, "{right}", 1},          {0, "K", w.high}};
    for (const auto& st : steps) {
      Session t(std::string(w.to) + st.key);
      w.set(t.h.s, st.from);
      t.Run();
      EXPECT_EQ(w.get(t.h.s), st.to) << "field " << w.field << " from " << st.from << " " << st.key;
      // Fields 4 and 5 show a method name instead of the number; MethodLabelsAfterAdjusting checks
      // those windows.
      if (w.field != 4 && w.field != 5) {
        EXPECT_EQ(ValueWindow(t.text(), w.field), std::to_string(st.to));
      }
    }
  }
}

TEST(SetupScreen, MethodLabelsAfterAdjusting) {
  Session right("{up}{up}{up}{up}{right}");
  right.h.s.outsideMethod = 4;
  right.Run();
  EXPECT_EQ(right.h.s.outsideMethod, 1);
  EXPECT_EQ(test::TextAt(right.text(), 58, 74, 16), "Hastighet        ");

  Session left("{up}{up}{up}{up}{left}");
  left.Run();
  EXPECT_EQ(left.h.s.outsideMethod, 4);
  // This label replaces Hastighet, which is four letters longer and reaches column 66. Reading the
  // full window shows that the old letters were blanked, and the next check that the blank at
  // column 66 kept the blue background.
  EXPECT_EQ(test::TextAt(left.text(), 58, 74, 16), "V\x84rde            ");
  EXPECT_EQ(left.text().At(66, 16).attr, kYellowOnBlue);

  // An out-of-range method shows no label until Left or Right brings it back.
  Session stale("{up}{up}{up}{up}{up}");
  stale.h.s.insideMethod = 9;
  stale.Run();
  EXPECT_EQ(ValueWindow(stale.text(), 4), "");
  Session back("{up}{up}{up}{up}{up}{right}");
  back.h.s.insideMethod = 9;
  back.Run();
  // 9 is above the upper bound 3, so Right wraps to 1 instead of counting on to 10.
  EXPECT_EQ(back.h.s.insideMethod, 1);
  EXPECT_EQ(ValueWindow(back.text(), 4), test::cp::kEnfaergad);

  // On an IFS type field 4 changes the inside method but still offers the editor.
  Session ifs("{up}{right}", 7);
  ifs.Run();
  EXPECT_EQ(ifs.h.s.insideMethod, 2);
  EXPECT_EQ(ValueWindow(ifs.text(), 4), test::cp::kAendraIfs);
}

TEST(SetupScreen, TypedIntegersAreCheckedBeforeTheSixteenBitStore) {
  // Each row lists the three values after the run, where 640, 480 and 69 are the defaults, so a
  // rejected entry shows as an unchanged row. The bounds are inclusive: 1024, 768 and 32000 are
  // accepted and the next number up is not. A trailing blank or letter rejects the whole entry,
  // and {bs} removes the 2 so that 12 becomes 15.
  struct Case {
    const char* keys;
    int width, height, maxIter;
  } cases[] = {
      {"{down}1025{enter}", 640, 480, 69},      {"{down}0{enter}", 640, 480, 69},
      {"{down}64x{enter}", 640, 480, 69},       {"{down}66560{enter}", 640, 480, 69},  // 1024 in the low 16 bits
      {"{down}1024{enter}", 1024, 480, 69},     {"{down}12{bs}5{enter}", 15, 480, 69},
      {"{down}{down}768{enter}", 640, 768, 69}, {"{down}{down}769{enter}", 640, 480, 69},
      {"{up}32001{enter}", 640, 480, 69},       {"{up}0{enter}", 640, 480, 69},
      {"{up}32000{enter}", 640, 480, 32000},    {"{up}1 {enter}", 640, 480, 69},
      {"{down}x1{enter}", 1, 480, 69},  // x starts no entry; the 1 does
  };
  for (const auto& c : cases) {
    Session t(c.keys);
    t.Run();
    EXPECT_EQ(t.h.s.width, c.width) << c.keys;
    EXPECT_EQ(t.h.s.height, c.height) << c.keys;
    EXPECT_EQ(t.h.s.maxIter, c.maxIter) << c.keys;
  }
  // A rejected entry leaves the value shown alone: the typed text is cleared before the kept value
  // is written, which would otherwise show over its start ("6400" for 2000 over 640).
  struct Shown {
    const char* keys;
    int field;
    const char* value;
  } shown[] = {{"{down}2000{enter}", 1, "640"},
               {"{down}1025{enter}", 1, "640"},
               {"{down}{down}99999{enter}", 2, "480"},
               {"{up}32001{enter}", 8, "69"}};
  for (const auto& c : shown) {
    Session t(c.keys);
    t.Run();
    EXPECT_EQ(ValueWindow(t.text(), c.field), c.value) << c.keys;
  }
}

TEST(SetupScreen, TypedReals) {
  // Two {up} keys reach field 7, six {down} keys field 6. A lone point counts as 0 and replaces
  // the old value, and -.5e1 gives -5. A comma or a trailing blank rejects the entry.
  struct Case {
    const char* keys;
    double re, im;
  } cases[] = {
      {"{down}{down}{down}{down}{down}{down}-0.75{enter}", -0.75, 0.25},
      {"{up}{up}.{enter}", 0, 0},
      {"{up}{up}-.5e1{enter}", 0, -5},
      {"{up}{up}1e400{enter}", 0, 0.25},  // beyond a double
      {"{up}{up}1,5{enter}", 0, 0.25},
      {"{up}{up}0.5 {enter}", 0, 0.25},
      {"{up}{up}x{enter}", 0, 0.25},
  };
  for (const auto& c : cases) {
    Session t(c.keys);
    // Differs from 0, so that a rejected entry can be told from one stored as 0.
    t.h.s.paramIm = 0.25;
    t.Run();
    EXPECT_EQ(t.h.s.paramRe, c.re) << c.keys;
    EXPECT_EQ(t.h.s.paramIm, c.im) << c.keys;
  }
  Session t("{up}{up}{up}-0.75{enter}");
  t.Run();
  EXPECT_EQ(ValueWindow(t.text(), 6), "-0.750000000000");
}

TEST(SetupScreen, TypedEntryIsEchoedInsideTheValueWindow) {
  // No {enter} follows, so the script runs out in the middle of the entry and the echo is still on
  // the screen. Seven digits from column 58 leave the cursor at column 65.
  Session t("{down}1234567");
  t.Run();  // ends while the line is being read
  EXPECT_EQ(ValueWindow(t.text(), 1), "1234567");
  EXPECT_EQ(t.text().At(58, 8).attr, kYellowOnBlue);
  EXPECT_EQ(t.text().CursorColumn(), 65);
  EXPECT_EQ(t.text().CursorRow(), 8);
  EXPECT_EQ(t.text().At(57, 8).ch, ' ');
  EXPECT_EQ(t.text().At(57, 8).attr, kYellowOnBlack);
}

TEST(SetupScreen, MethodDigits) {
  // A digit sets the method at once, without {enter}, if it lies in the range of the field: 4 is
  // refused by the inside method and taken by the outside method, and 0 is refused. On type 7
  // field 4 offers the editor, and a digit there changes nothing.
  struct Case {
    const char* keys;
    i16 type;
    int inside, outside;
  } cases[] = {{"{up}{up}{up}{up}{up}3", 1, 3, 1},
               {"{up}{up}{up}{up}{up}4", 1, 1, 1},
               {"{up}{up}{up}{up}4", 1, 1, 4},
               {"{up}{up}{up}{up}0", 1, 1, 1},
               {"{up}2", 7, 1, 1}};
  for (const auto& c : cases) {
    Session t(c.keys, c.type);
    t.Run();
    EXPECT_EQ(t.h.s.insideMethod, c.inside) << c.keys;
    EXPECT_EQ(t.h.s.outsideMethod, c.outside) << c.keys;
  }
  Session t("{up}{up}{up}{up}{up}3");
  t.Run();
  EXPECT_EQ(ValueWindow(t.text(), 4), test::cp::kVaerde);
}

TEST(SetupScreen, PaletteNameNeedsAMatchingFile) {
  {
    // The folder holds no such file, so the name is refused and the window shows the old one
    // again.
    Session t("{down}{down}{down}other.pal{enter}");
    t.Run();
    EXPECT_EQ(t.h.s.paletteName, "VELOMI.PAL");
    EXPECT_EQ(ValueWindow(t.text(), 3), "VELOMI.PAL");
  }
  {
    Session t("{down}{down}{down}other.pal{enter}");
    // The file must be there before Run, because the name is looked up when {enter} arrives. The
    // match ignores case, yet the name is kept as typed. The one-byte files in the blocks below
    // show that the contents play no part in it.
    t.folder.Write("OTHER.PAL", std::string(768, '\0'));
    t.Run();
    EXPECT_EQ(t.h.s.paletteName, "other.pal");
    EXPECT_EQ(ValueWindow(t.text(), 3), "other.pal");
  }
  {
    Session t("{down}{down}{down}*.pal{enter}");  // a wildcard that matches is stored as typed
    t.folder.Write("a.pal", "x");
    t.Run();
    EXPECT_EQ(t.h.s.paletteName, "*.pal");
  }
  {
    // Delete arrives as scan code 83, an S, and starts the name.
    Session t("{down}{down}{down}{del}x.pal{enter}");
    t.folder.Write("sx.pal", "x");
    t.Run();
    EXPECT_EQ(t.h.s.paletteName, "Sx.pal");
  }
  {
    // Capital K does nothing on field 3; lower case k starts a name.
    Session t("{down}{down}{down}Kk.pal{enter}");
    t.folder.Write("k.pal", "x");
    t.Run();
    EXPECT_EQ(t.h.s.paletteName, "k.pal");
  }
}

TEST(SetupScreen, EnterOnPlainFieldsChangesNothing) {
  // Enter is pressed on fields 1, 2, 8, 7, 6, 5 and 4 in turn, which is why the counter ends at 4.
  // The walk passes field 0 without Enter, since that would open the chooser.
  Session t("{down}{enter}{down}{enter}{up}{up}{up}{enter}{up}{enter}{up}{enter}{up}{enter}{up}{enter}");
  t.Run();
  EXPECT_EQ(t.h.s.width, 640);
  EXPECT_EQ(t.h.s.height, 480);
  EXPECT_EQ(t.h.s.maxIter, 69);
  EXPECT_EQ(t.h.s.insideMethod, 1);
  EXPECT_EQ(t.h.s.outsideMethod, 1);
  EXPECT_EQ(t.h.s.counter, 4);
  EXPECT_EQ(t.h.frontEnd->DelayTotal(), 0u);  // no chooser opened
}

TEST(SetupScreen, QuitEndsTheProgram) {
  // The {down} after the quitting key must stay unread. The third script shows that q quits on
  // field 3 too, where other letters start a palette name. {pgdn} quits because its scan code 81
  // is the code of Q.
  for (const char* keys : {"Q{down}", "q{down}", "{down}{down}{down}q{down}", "{pgdn}{down}"}) {
    Session t(keys);
    EXPECT_EQ(t.Run(), 0) << keys;
    EXPECT_FALSE(t.h.frontEnd->Exhausted()) << keys;  // ended by the key, not by the end of the script
    for (int y = 1; y <= 25; ++y)
      for (int x = 1; x <= 80; ++x) {
        ASSERT_EQ(t.text().At(x, y).ch, ' ');
        // The high four bits are the background, so the cleared screen must be black, and the
        // attribute kept for later output as well.
        ASSERT_EQ(t.text().At(x, y).attr >> 4, 0);
      }
    EXPECT_EQ(t.text().Attr() >> 4, 0);
  }
  Session t("{pgdn}");
  t.Run();
  EXPECT_EQ(t.h.s.lastKey, 81);
}

TEST(SetupScreen, SpaceLeavesOnce) {
  // The Q must stay unread: a form that started again after Space would take it and return 0.
  Session t("{space}Q");
  EXPECT_EQ(t.Run(), -1);
  EXPECT_FALSE(t.h.frontEnd->Exhausted());
  EXPECT_EQ(t.h.s.lastKey, ' ');

  // Space in a chooser only confirms there; the screen starts again and waits.
  Session chooser("{enter} ");
  EXPECT_EQ(chooser.Run(), 0);
  EXPECT_TRUE(chooser.h.frontEnd->Exhausted());
  EXPECT_EQ(ValueWindow(chooser.text(), 1), "640");
}

TEST(SetupScreen, RestartsDoNotNest) {
  std::string keys;
  // Each round opens the chooser on field 0 and leaves it with q, after which the form starts
  // again. If each restart were a call inside the last one, the stack would grow with the rounds
  // and the final Space would leave only the innermost form.
  for (int i = 0; i < 1000; ++i) keys += "{enter}q";
  keys += "{space}Q";
  Session t(keys);
  EXPECT_EQ(t.Run(), -1);
  EXPECT_FALSE(t.h.frontEnd->Exhausted());

  std::string editor;
  // One round opens the IFS editor from field 4 and leaves it with Space, which starts the form
  // again on field 0; three {down} keys and Enter then act on field 3. The q belongs to what that
  // Enter opened, or the run would end with 0.
  for (int i = 0; i < 300; ++i) editor += "{up}{enter}{space}{down}{down}{down}{enter}q";
  editor += "{space}Q";
  Session e(editor, 7);
  EXPECT_EQ(e.Run(), -1);
  EXPECT_FALSE(e.h.frontEnd->Exhausted());
  EXPECT_EQ(e.h.s.setupRedraw, 0);
}

TEST(SetupScreen, ChoosingJuliaSetsItsDefaults) {
  Session t("{enter}{right}{enter}");
  // These values differ from Julia's defaults, so each one that the choice fails to reset would
  // show up in the comparison.
  t.h.s.maxIter = 500;
  t.h.s.insideMethod = 3;
  t.h.s.outsideMethod = 2;
  t.h.s.width = 320;
  t.Run();
  const ProgramState& s = t.h.s;
  test::ExpectFields(s, *t.h.io, test::kJuliaDefaults);
  // The width is kept at 320 and the step follows from it: 5 / 320 = 0.015625, twice the step at
  // 640.
  EXPECT_EQ(s.step, 5.0 / 320);
  // The screen started again with Julia's values and field 0 current.
  EXPECT_EQ(ValueWindow(t.text(), 0), "Julia");
  EXPECT_EQ(ValueWindow(t.text(), 6), "0.300000000000");
  EXPECT_EQ(ValueWindow(t.text(), 8), "69");
  EXPECT_EQ(t.text().CursorRow(), 6);
}

TEST(SetupScreen, EditedFernSurvivesReopeningTheEditor) {
  // Choose Ormbunke (2, 1), open the editor on field 4, store 0.5 in A of transform 0, leave.
  Session t("{enter}{right}{right}{down}{enter}{up}{enter}0.5{enter}{space}{up}{enter}");
  t.Run();
  const ProgramState& s = t.h.s;
  // Cell (2, 1) is built-in type 7, 2 + 4 * 1 + 1; choosing it leaves the type at 107.
  EXPECT_EQ(s.fractalType, 107);
  EXPECT_EQ(s.ifs.cell[kIfsA][0], ToReal48(0.5_x));
  EXPECT_EQ(s.ifs.cell[kIfsA][2], ToReal48(0.85_x));  // the rest of the preset
  // The editor is open again and shows the edit.
  EXPECT_EQ(test::TextAt(t.text(), 6, 12, 6), "0.50000");
  // Row 6 shows transform 0 and row 10 transform 2, so both the edited value and an untouched
  // preset value are seen on the screen.
  EXPECT_EQ(test::TextAt(t.text(), 6, 12, 10), "0.85000");
}

}  // namespace
}  // namespace velomi
