/*
 * Checks the conversions between a View, its .velomi text, the lines of a .fid and the
 * ProgramState that the drawing code works on, mostly as round trips compared byte for byte or by
 * the bits of the doubles. FileLines cuts a .fid into the lines the view functions take, and Lines
 * puts such lines back into file form, so a saved file can travel through every form and be
 * compared with itself. The failure tests catch cli::ToolError and look at its exit code and
 * message. Tests that compare message wording set the tool language to English first.
 */
#include "view/view.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include "cli/view_tools.h"
#include "core/arith.h"
#include "core/startup.h"
#include "engines/ifs_table.h"
#include "storage/definition_file.h"
#include "storage/view_record.h"
#include "support/harness.h"

namespace velomi::view {
namespace {

namespace fs = std::filesystem;

}  // namespace

// GoogleTest finds this printer by argument-dependent lookup, which searches View's own namespace
// but not an unnamed namespace inside it. That is why the unnamed namespace is closed before this
// line and opened again after it.
void PrintTo(const View& v, std::ostream* os) { *os << VelomiText(v); }

namespace {

// Every line gets a CRLF, the last one too, so the result undoes FileLines. An empty list gives an
// empty string.
std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

TEST(ViewDecimal, ShortestDecimalReadsBackAndIsShortest) {
  std::vector<double> values = {0.0,     -0.0,   1.0,       -2.5,     1.875,    0.0078125, 0.1,  -0.7,
                                0.27015, 1e-300, 5e-324,    DBL_MAX,  -DBL_MIN, 1e21,      1e20, 123456789012345678.0,
                                1e-7,    1.5e-8, 0.3 - 0.1, 2.0 / 3.0};
  // The fixed seed gives the same values on every run, so a failure can be repeated.
  std::mt19937_64 random(7);
  for (int i = 0; i < 2000; ++i) {
    double d;
    const std::uint64_t bits = random();
    // Random bits rather than random numbers spread the samples over all exponents and both signs.
    // Bit patterns that are infinities or NaNs are dropped by the next test.
    std::memcpy(&d, &bits, sizeof d);
    if (std::isfinite(d)) values.push_back(d);
  }
  for (const double v : values) {
    const std::string text = ShortestDecimal(v);
    ASSERT_TRUE(IsDecimal(text)) << text;
    const std::optional<double> back = DecimalToDouble(text);
    ASSERT_TRUE(back) << text;
    // Bits are compared because -0.0 == 0.0 holds for values, and a lost sign would go unnoticed.
    ASSERT_EQ(DoubleBits(*back), DoubleBits(v)) << text;
    // One significant digit fewer names another double.
    std::string digits;
    // Collects the significant digits only: the exponent is cut off, and the sign, the point and
    // leading zeros are skipped. With trailing zeros removed below, "0.0078125" leaves 78125, five
    // digits, and zero leaves none.
    for (const char c : text.substr(0, text.find('e')))
      if (c >= '0' && c <= '9' && !(digits.empty() && c == '0')) digits.push_back(c);
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    // A single digit cannot be made shorter, and zero has no digits at all here.
    if (digits.size() > 1) {
      char shorter[64];
      // "%.*e" prints one digit before the point and the precision after it, so size - 2 gives one
      // digit fewer than the text had: 78125 has five, the precision is 3, and the result
      // 7.812e-03 has four.
      std::snprintf(shorter, sizeof shorter, "%.*e", static_cast<int>(digits.size()) - 2, v);
      // Rounding DBL_MAX to fewer digits goes up past the largest double, and DecimalToDouble then
      // gives no value. The 0 put in its place differs from v, because v is not zero when it has
      // two or more digits.
      EXPECT_NE(DoubleBits(DecimalToDouble(shorter).value_or(0)), DoubleBits(v)) << text << " " << shorter;
    }
  }
  EXPECT_EQ(ShortestDecimal(-2.5), "-2.5");
  EXPECT_EQ(ShortestDecimal(0.0078125), "0.0078125");
  EXPECT_EQ(ShortestDecimal(-0.0), "-0");
  EXPECT_EQ(ShortestDecimal(1e-300), "1e-300");
  EXPECT_EQ(ShortestDecimal(1e20), "100000000000000000000");
  // Infinity has no decimal form that IsDecimal accepts, so the result falls back to a valid
  // number.
  EXPECT_EQ(ShortestDecimal(INFINITY), "0");
}

TEST(ViewDecimal, DecimalForms) {
  for (const char* good : {"0", "-2.5", "+1", ".5", "5.", "1e5", "1.25E-300", "-0.000", "12345678901234567890123"})
    EXPECT_TRUE(IsDecimal(good)) << good;
  for (const char* bad : {"", "-", ".", "e5", "1e", "1e+", " 1", "1 ", "1.2.3", "0x10", "nan", "inf", "1,5"})
    EXPECT_FALSE(IsDecimal(bad)) << bad;
  // Overflow is reported as no value, not as infinity.
  EXPECT_FALSE(DecimalToDouble("1e999"));
  // Digits beyond a double's are read by the program's conversion, not cut.
  EXPECT_EQ(DecimalToDouble("0.1000000000000000055511151231257827021181583404541015625"), 0.1);
  EXPECT_EQ(DecimalToDouble("-0.7436438870371587047521915061147745"), -0.7436438870371587);
}

// Every saved view of the golden corpus and of the tests' folders.
std::vector<fs::path> SavedViews() {
  std::vector<fs::path> files;
  // The iterator's order is unspecified, so callers must not count on which file comes first. The
  // extension is matched with its case.
  for (const auto& e : fs::recursive_directory_iterator(fs::path(VELOMI_SOURCE_DIR) / "tests"))
    if (e.path().extension() == ".fid") files.push_back(e.path());
  return files;
}

// Splits at CRLF only: "a\r\nb\r\n" gives "a" and "b". A lone line feed stays inside its line, and
// bytes after the last CRLF are dropped, so a file without a final CRLF would fail the byte
// comparison.
std::vector<std::string> FileLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(bytes.substr(start, end - start));
  return lines;
}

TEST(ViewFiles, SavedViewsGoThroughVelomiTextAndBackByteForByte) {
  const std::vector<fs::path> files = SavedViews();
  int drawn = 0;
  for (const fs::path& path : files) {
    const std::string bytes = test::ReadBytes(path);
    if (CheckViewLines(FileLines(bytes))) continue;  // no picture (a side beyond the largest)
    ++drawn;
    const View v = ViewFromDefinitionLines(FileLines(bytes));
    // The second argument is the name that error messages use; no such file is opened.
    const View back = ParseVelomi(VelomiText(v), "x.velomi");
    EXPECT_EQ(back, v) << path;
    EXPECT_EQ(Lines(DefinitionLines(back)), bytes) << path;
    EXPECT_TRUE(DefinitionLosses(back).empty()) << path;
  }
  // Without this floor the test would pass with nothing compared if every file were skipped.
  EXPECT_GE(drawn, 10);
}

TEST(ViewFiles, ViewOfTheProgramsRecordIsWhatItSaves) {
  // The record of a picture the program drew: its .fid and the view's .fid are the same bytes,
  // and the record made again from the view draws the same picture.
  const std::vector<std::vector<std::string>> views = {
      {"Julia 1", "102", "-2.50000000000000000", "1.875000000000000000", "0.031250000000000000", "1", "1", "160", "120",
       "FIRE.PAL", "-0.70000000000000000", "0.270150000000000000", "69"},
      {"Djup", "101", "-0.74364388703715870", "0.131825904205311970", "0.000000000000012345", "2", "3", "64", "48",
       "VELOMI.PAL", "0.000000000000000000", "0.000000000000000000", "900"},
      {"Newton", "6", "-2.00000000000000000", "1.500000000000000000", "0.006250000000000000", "0", "2", "640", "480",
       "BLUES.PAL", "0.000000000000000000", "0.000000000000000000", "40"},
  };
  for (const auto& lines : views) {
    ProgramState s;
    // The start values come first, so that the lines are applied over a fully set state.
    SetStartValues(s);
    ApplyDefinitionLines(s, lines);
    s.enteredName = lines[0];
    // Every type but the Mandelbrot one takes its constant from the saved parameter. The comma
    // keeps both assignments under the one condition.
    if (!IsKind(s.fractalType, kMandelbrot)) s.cRe = s.savedParamRe, s.cIm = s.savedParamIm;
    const View v = ViewOf(s);
    EXPECT_EQ(DefinitionLines(v), ViewLines(s)) << lines[0];
    const ProgramState t = StateOf(v);
    // A third state is built by way of the .fid lines, so that the parameters from StateOf can be
    // compared with those a reader of the file would get.
    ProgramState loaded;
    SetStartValues(loaded);
    ApplyDefinitionLines(loaded, DefinitionLines(v));
    loaded.enteredName = v.title;
    for (auto [a, b] : {std::pair{t.left, s.left},
                        {t.top, s.top},
                        {t.step, s.step},
                        {t.savedParamRe, loaded.savedParamRe},
                        {t.savedParamIm, loaded.savedParamIm}})
      EXPECT_EQ(DoubleBits(a), DoubleBits(b)) << lines[0];
    // Only escape-time types must give back an equal view. For the others the record lines and the
    // five doubles above are what is compared.
    if (IsEscapeTimeType(s.fractalType)) {
      EXPECT_EQ(ViewOf(t), v) << lines[0];
    }
  }
  // The view the program starts with.
  ProgramState start;
  SetStartValues(start);
  SetPaletteName(start, "VELOMI.PAL");
  start.step = 0.0078125;
  start.maxIter = 69;
  // Ties the default View to the starting picture, with VELOMI.PAL, a step of 0.0078125 and a
  // limit of 69. Several tests below build on View{}.
  EXPECT_EQ(ViewOf(start), View{});
}

TEST(ViewFiles, VelomiKeepsEveryDigitTitleByteAndIfsCell) {
  View v;
  v.title = std::string("Djup \x94 \x01\"\\", 10);
  v.left = "-0.743643887037158704752191506114774";
  v.top = "0.131825904205311970493132056385139";
  v.step = "1.2345678901234567890123456789e-40";
  v.paramRe = "-0.70000000000000000000000000001";
  v.palette = "F\x8eRG.PAL";
  v.width = 1920;
  v.height = 1080;
  v.maxIter = 32767;
  const std::string text = VelomiText(v);
  EXPECT_EQ(ParseVelomi(text, "d.velomi"), v) << text;
  EXPECT_NE(text.find("title = \"Djup \xc3\xb6 \\u0001\\\"\\\\\""), std::string::npos) << text;

  // A .fid keeps what a double and 18 decimals keep: it says how many digits it drops.
  const std::vector<DigitLoss> losses = DefinitionLosses(v);
  ASSERT_EQ(losses.size(), 4u);
  EXPECT_EQ(losses[0].field, "left");
  EXPECT_EQ(losses[0].digits, 33 - 17);  // "-0.74364388703715870" keeps 17 of its 33
  EXPECT_EQ(losses[2].field, "step");
  // The first nonzero digit stands at the 40th decimal, far beyond the 18 a .fid has, so 1 + 28
  // digits are lost.
  EXPECT_EQ(losses[2].digits, 29);  // all of them
  EXPECT_EQ(losses[3].field, "paramRe");

  // A customised IFS table, cell for cell.
  View ifs;
  ifs.type = 107;
  ProgramState s;
  LoadEditorIfsPreset(s, kFern);
  // Changing two cells of the fern preset makes the table a customised one, which has to be stored
  // with the view.
  SetIfsValue(s, kIfsA, 2, 0.8512345_x);
  SetIfsValue(s, kIfsP, 5, 1.0_x);
  ifs.ifs = s.ifs;
  const std::string ifsText = VelomiText(ifs);
  EXPECT_EQ(ParseVelomi(ifsText, "f.velomi"), ifs) << ifsText;
  EXPECT_NE(ifsText.find("[\"0.2\", \"-0.26\", \"0.23\", \"0.22\", \"0\", \"1.6\", \"0.93\"]"), std::string::npos)
      << ifsText;
  EXPECT_EQ(StateOf(ifs).ifs.cell, s.ifs.cell);
  const std::optional<IfsTable> kept = ViewOf(StateOf(ifs)).ifs;
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->cell, s.ifs.cell);
  View preset;
  preset.type = 107;
  EXPECT_FALSE(ViewOf(StateOf(preset)).ifs);  // the kind's own table is no customised one

  // Keyframes, with and without a time.
  const std::vector<Keyframe> film = {{0.0, View{}}, {2.5, v}, {std::nullopt, ifs}};
  const std::vector<Keyframe> back = ParseKeyframes(KeyframeText(film), "film.velomi");
  ASSERT_EQ(back.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(back[i].seconds, film[i].seconds) << i;
    EXPECT_EQ(back[i].view, film[i].view) << i;
  }
}

TEST(ViewFiles, MalformedVelomiNamesTheFileLineAndProblem) {
  cli::SetToolLanguage(Language::kEnglish);
  const std::string good = VelomiText(View{});
  // The message is a prefix that the error must start with; what follows is left open.
  struct Case {
    std::string text;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"type = 101\nleft = \n", "\"m.velomi\", line 2: "},
      {good + "lefft = \"1\"\n", "\"m.velomi\", line 14: unknown key \"lefft\""},
      {"# v\ntype = 101\nleft = -2.5\n", "\"m.velomi\", line 3: left needs a decimal number in quotes"},
      {"type = 101\nleft = \"-2,5\"\n", "\"m.velomi\", line 2: left: \"-2,5\" is no decimal number"},
      {"type = 101\nleft = \"1e999\"\n", "\"m.velomi\", line 2: left: \"1e999\" is too large for a picture"},
      {"type = 103\n", "\"m.velomi\", line 1: type 103 draws no picture"},
      {"type = 101\nwidth = 40000\n", "\"m.velomi\", line 2: width needs a whole number from 1 to 32766"},
      {"type = 101\nleft = \"0\"\ntop = \"0\"\nstep = \"1\"\nwidth = 9\n",
       "\"m.velomi\", line 1: the key \"height\" is missing"},
      {"title = \"\xe2\x82\xac\"\n", "\"m.velomi\", line 1: title: the character U+20AC is not in code page 437"},
      {good + "ifs = []\n", "\"m.velomi\", line 14: ifs needs a list of 6"},
      {"[[keyframe]]\n" + good, "\"m.velomi\", line 1: a list of keyframes, not one view"},
      {good + "seconds = 1\n", "\"m.velomi\", line 14: unknown key \"seconds\""},
      {"# h\xc3\xb6jd\ntitle = \"\"\"\nh\xc3\xb6jd\"\"\"\"\nh\xc3\xb6jd = 3\n",
       "\"m.velomi\", line 4: a character outside ASCII stands outside quotes and comments"},
      {"title = '\xc3\xb6'\n", "\"m.velomi\", line 1: text outside ASCII needs double quotes"},
      {"\n\ntitle = \"\xc3\"\n", "\"m.velomi\", line 3: not UTF-8 text"},
      {"title = \"\\\xc3\xb6\"\n", "\"m.velomi\", line 1: a backslash stands before a character outside ASCII"},
  };
  for (const Case& c : cases) {
    try {
      ParseVelomi(c.text, "m.velomi");
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const cli::ToolError& e) {
      EXPECT_EQ(e.code, 2);
      EXPECT_EQ(e.message.rfind(c.message, 0), 0u) << e.message << "\nfor: " << c.text;
      EXPECT_EQ(e.message.find('\n'), std::string::npos) << e.message;
    }
  }
}

TEST(ViewFiles, VelomiLimitsReachTheDeepEnginesAndTheRecordNeverWraps) {
  cli::SetToolLanguage(Language::kEnglish);
  struct Case {
    long long limit;
    bool read;         // within the reader's range
    bool beyondField;  // only the deep engine takes it
    int recordLimit;   // what the program's record holds
  };
  // The values sit on both sides of each boundary. Squeezed into 16 bits, 32768 would turn into
  // -32768; the record must hold kFieldLimit instead, while a real -32768 passes unchanged.
  const std::vector<Case> cases = {
      {32767, true, false, 32767},
      {32768, true, true, kFieldLimit},
      {100000000, true, true, kFieldLimit},
      {100000001, false, false, 0},
      {-5, true, false, -5},
      {-32768, true, false, -32768},
  };
  for (const Case& c : cases) {
    View v;
    const std::string text = VelomiText(v);
    // The number is replaced in the text itself, from "limit = " to the end of that line, so that
    // a value out of range reaches the reader and all other bytes stay as written.
    const std::string limited = text.substr(0, text.find("limit = ")) + "limit = " + std::to_string(c.limit) + "\n" +
                                text.substr(text.find('\n', text.find("limit = ")) + 1);
    if (!c.read) {
      try {
        ParseVelomi(limited, "l.velomi");
        ADD_FAILURE() << "accepted " << c.limit;
      } catch (const cli::ToolError& e) {
        EXPECT_EQ(e.code, 2);
        EXPECT_EQ(e.message.rfind("\"l.velomi\", line ", 0), 0u) << e.message;
        EXPECT_NE(e.message.find("100000000"), std::string::npos) << e.message;
      }
      continue;
    }
    const View back = ParseVelomi(limited, "l.velomi");
    EXPECT_EQ(back.maxIter, c.limit);
    EXPECT_EQ(VelomiText(back), limited) << c.limit;  // written back byte for byte
    EXPECT_EQ(LimitBeyondField(back), c.beyondField) << c.limit;
    EXPECT_EQ(StateOf(back).maxIter, c.recordLimit) << c.limit;
  }
}

TEST(ViewFiles, OneReaderTellsTheFilesApartByContent) {
  cli::SetToolLanguage(Language::kEnglish);
  // The relative names below are looked up in this folder, so it must exist before the first write
  // and outlive the last read.
  test::TempFolder folder;
  View deep;
  deep.type = 102;
  // These digits round to the same double as -0.1, which is why the .velomi and the .fid can give
  // equal records further down.
  deep.left = "-0.10000000000000000000000000000000001";
  deep.paramRe = "-0.7";
  deep.paramIm = "0.27015";
  WriteVelomi(deep, "deep.view");  // the name says nothing
  folder.Write("j.fid", Lines(DefinitionLines(deep)));
  const ViewFile a = ReadViewFile("deep.view");
  EXPECT_EQ(a.format, ViewFormat::kVelomi);
  EXPECT_EQ(a.view, deep);
  const ViewFile b = ReadViewFile("j.fid");
  EXPECT_EQ(b.format, ViewFormat::kFid);
  EXPECT_EQ(b.lines, DefinitionLines(deep));
  // The record the tools draw is the same for both (the digits beyond a double aside).
  const cli::LoadedView fromVelomi = cli::ReadView("deep.view"), fromFid = cli::ReadView("j.fid");
  EXPECT_EQ(ViewLines(fromVelomi.state), ViewLines(fromFid.state));
  EXPECT_EQ(DoubleBits(fromVelomi.state.cRe), DoubleBits(fromFid.state.cRe));

  // Never over a file; a malformed file says where.
  try {
    WriteVelomi(View{}, "j.fid");
    ADD_FAILURE() << "replaced a file";
  } catch (const cli::ToolError& e) {
    EXPECT_EQ(e.code, 2) << e.message;
  }
  // Read again to show that the refused write left the old bytes in place.
  EXPECT_EQ(test::ReadBytes(folder.path() / "j.fid"), Lines(DefinitionLines(deep)));
  folder.Write("bad.velomi", "# a view\ntype = 101\nleft = \"x\"\n");
  try {
    ReadViewFile("bad.velomi");
    ADD_FAILURE() << "read a malformed file";
  } catch (const cli::ToolError& e) {
    EXPECT_EQ(e.message, "\"bad.velomi\", line 3: left: \"x\" is no decimal number");
  }
  folder.Write("bad.fid", "Titel\r\n101\r\n-2.5x\r\n");
  try {
    ReadViewFile("bad.fid");
    ADD_FAILURE() << "read a malformed file";
  } catch (const cli::ToolError& e) {
    EXPECT_NE(e.message.find("\"bad.fid\""), std::string::npos) << e.message;
  }
  // A file with one view counts as a list of one keyframe.
  EXPECT_EQ(ReadKeyframeFile("deep.view").size(), 1u);
}

}  // namespace
}  // namespace velomi::view
