// velomi palette import/export/show as a user runs them: outputs, refusals, and nothing written on
// an error.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "headless/png_read.h"
#include "platform/screenshot.h"
#include "support/harness.h"
#include "support/run_binary.h"
#include "support/run_program.h"

namespace velomi {
namespace {

namespace fs = std::filesystem;

// A run with the messages in English (the default is Swedish: MessagesInSwedish).
test::RunResult Palette(const test::TempFolder& t, std::vector<std::string> args) {
  // The action has to follow "palette" directly, so the language goes to the end. A test that
  // passes its own --lang cannot use this helper, as the option would then be given twice.
  args.insert(args.begin(), {test::TestBinary(), "palette"});
  args.insert(args.end(), {"--lang", "en"});
  return test::RunCommand(t.path(), args);
}

// Reads the bytes unchanged, line breaks included. A file that cannot be opened gives an empty
// string, not an error.
std::string Shipped(const std::string& name) {
  std::ifstream in(fs::path(VELOMI_SOURCE_DIR) / "data" / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Sorted because the folder's order is unspecified. Capitals come before small letters, so
// "OUT.PAL" stands before "a.map" in the expected lists. Subfolders are named but not entered.
std::vector<std::string> FolderNames(const test::TempFolder& t) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(t.path())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(PaletteTool, ExportAndImportGiveTheShippedPaletteBack) {
  test::TempFolder t;
  t.Write("FIRE.PAL", Shipped("FIRE.PAL"));
  for (const char* text : {"fire.map", "sub/fire.gpl"}) {
    // The export does not create folders, so "sub" must exist before the second turn; creating it
    // again is no error.
    fs::create_directories(t.path() / "sub");
    test::RunResult r = Palette(t, {"export", "FIRE.PAL", "-o", text});
    ASSERT_EQ(r.code, 0) << text << r.err;
    // The second turn finds BACK.PAL from the first, hence --force. The long --output is used here
    // and the short -o above, so both spellings are run.
    r = Palette(t, {"import", text, "--output", "BACK.PAL", "--force"});
    ASSERT_EQ(r.code, 0) << text << r.err;
    EXPECT_EQ(t.Read("BACK.PAL"), Shipped("FIRE.PAL")) << text;
  }
  // The capitals show that the palette's name comes from the input FIRE.PAL and not from the
  // output fire.gpl.
  EXPECT_EQ(t.Read("sub/fire.gpl").rfind("GIMP Palette\nName: FIRE\n", 0), 0u);
}

TEST(PaletteTool, AnExistingOutputIsReplacedOnlyWithForce) {
  test::TempFolder t;
  t.Write("a.map", "252 4 3\n");
  // These four bytes are no palette, so the check after the refused run can tell an untouched file
  // from a rewritten one.
  t.Write("OUT.PAL", "mine");
  const test::RunResult refused = Palette(t, {"import", "a.map", "-o", "OUT.PAL"});
  EXPECT_EQ(refused.code, 2);
  EXPECT_EQ(refused.err, "velomi: \"OUT.PAL\" exists (--force replaces it)\n");
  EXPECT_EQ(t.Read("OUT.PAL"), "mine");
  // --force stands before the input's name here, so options and names may be mixed.
  ASSERT_EQ(Palette(t, {"import", "--force", "a.map", "-o", "OUT.PAL"}).code, 0);
  std::string expected(768, '\0');
  // 252 * 63 / 255 is 62.26, 4 gives 0.99 and 3 gives 0.74, which round to 62, 1 and 1. The 255
  // colours that the file does not give are black.
  expected[0] = 62, expected[1] = 1, expected[2] = 1;
  EXPECT_EQ(t.Read("OUT.PAL"), expected);
  // The replaced output and the input are all that may remain, so a temporary file left behind
  // would fail here.
  EXPECT_EQ(FolderNames(t), (std::vector<std::string>{"OUT.PAL", "a.map"}));
}

TEST(PaletteTool, ErrorsNameTheFileAndLineAndWriteNothing) {
  test::TempFolder t;
  // The mistake comes after a good colour, so writing the output before the whole input is read
  // would leave an X.PAL.
  t.Write("bad.gpl", "GIMP Palette\n0 0 0\n1 2 300 Too much\n");
  t.Write("short.PAL", std::string(767, '\1'));
  // The length is right at 767 + 1 bytes, and only the last byte, 0x40 or 64, is too high. The
  // complaint must therefore be about the value and not the size.
  t.Write("high.PAL", std::string(767, '\1') + "\x40");
  t.Write("OK.PAL", std::string(768, '\1'));
  // Exit code 1 goes with the two failures of the file system, a missing input and a missing
  // output folder. Mistakes in the command line or in a file's contents give 2. Only mistakes in
  // the command line itself add the "Try" line.
  const struct {
    std::vector<std::string> args;
    int code;
    std::string err;
  } cases[] = {
      {{"import", "bad.gpl", "-o", "X.PAL"},
       2,
       "velomi: \"bad.gpl\", line 3: \"300\" is out of range: a colour value runs from 0 to 255\n"},
      {{"import", "OK.PAL", "-o", "X.PAL"},
       2,
       "velomi: \"OK.PAL\": not a palette to import (the name must end in .map or .gpl)\n"},
      {{"import", "missing.map", "-o", "X.PAL"}, 1, "velomi: cannot read \"missing.map\": No such file or directory\n"},
      {{"export", "short.PAL", "-o", "x.map"},
       2,
       "velomi: \"short.PAL\": 767 bytes long; a palette has 768 (256 red-green-blue triples)\n"},
      {{"export", "high.PAL", "-o", "x.gpl"},
       2,
       "velomi: \"high.PAL\": colour 255 has blue 64, above 63 (a palette holds 6-bit values)\n"},
      {{"export", "OK.PAL", "-o", "x.txt"}, 2, "velomi: \"x.txt\": the output must end in .map or .gpl\n"},
      {{"show", "short.PAL", "-o", "x.png"},
       2,
       "velomi: \"short.PAL\": 767 bytes long; a palette has 768 (256 red-green-blue triples)\n"},
      {{"export", "OK.PAL", "-o", "nofolder/x.map"},
       1,
       "velomi: cannot write \"nofolder/x.map\": No such file or directory\n"},
      {{"import", "bad.gpl"}, 2, "velomi: palette import needs -o FILE\nTry \"velomi palette --help\".\n"},
      {{"mix", "bad.gpl"},
       2,
       "velomi: palette: unknown action \"mix\" (import, export or show)\nTry \"velomi palette --help\".\n"},
      {{"show", "OK.PAL", "-o", "a.png", "-o", "b.png"},
       2,
       "velomi: palette show: -o is given twice\nTry \"velomi palette --help\".\n"},
  };
  for (const auto& c : cases) {
    const test::RunResult r = Palette(t, c.args);
    EXPECT_EQ(r.code, c.code) << c.args[0] << " " << c.args[1];
    EXPECT_EQ(r.err, c.err);
  }
  // One look after all the runs is enough: an output written by any of them would still be in the
  // folder. The inputs must be there too.
  EXPECT_EQ(FolderNames(t), (std::vector<std::string>{"OK.PAL", "bad.gpl", "high.PAL", "short.PAL"}));
}

// Without --lang (and VELOMI_LANG) the messages are Swedish; --lang and VELOMI_LANG choose.
TEST(PaletteTool, MessagesInSwedish) {
  test::TempFolder t;
  t.Write("bad.gpl", "GIMP Palette\n0 0 0\n1 2 300 Too much\n");
  // A valid palette, so the row that shows it onto itself can fail only because the output exists.
  t.Write("OUT.PAL", std::string(768, '\1'));
  const struct {
    std::vector<std::string> args;
    // Variables set for this run, each as NAME=value. The rows show --lang winning over
    // VELOMI_LANG, and a bad value of either being reported in Swedish, the default.
    std::vector<std::string> env;
    int code;
    std::string err;
  } cases[] = {
      {{"import", "bad.gpl", "-o", "X.PAL"},
       {},
       2,
       "velomi: \"bad.gpl\", rad 3: \"300\" ligger utanf\xC3\xB6r: ett f\xC3\xA4rgv\xC3\xA4rde g\xC3\xA5r fr\xC3\xA5n "
       "0 "
       "till 255\n"},
      {{"show", "OUT.PAL", "-o", "OUT.PAL"}, {}, 2, "velomi: \"OUT.PAL\" finns redan (--force ers\xC3\xA4tter den)\n"},
      {{"import", "bad.gpl"},
       {},
       2,
       "velomi: palette import beh\xC3\xB6ver -o FIL\nProva \"velomi palette --help\".\n"},
      {{"import", "bad.gpl"},
       {"VELOMI_LANG=en"},
       2,
       "velomi: palette import needs -o FILE\nTry \"velomi palette --help\".\n"},
      {{"import", "bad.gpl", "--lang", "sv"},
       {"VELOMI_LANG=en"},
       2,
       "velomi: palette import beh\xC3\xB6ver -o FIL\nProva \"velomi palette --help\".\n"},
      {{"import", "bad.gpl", "-o", "X.PAL", "--lang", "de"},
       {},
       2,
       "velomi: --lang ska vara sv eller en, inte \"de\"\nProva \"velomi palette --help\".\n"},
      {{"import", "bad.gpl", "-o", "X.PAL"},
       {"VELOMI_LANG=xx"},
       2,
       "velomi: VELOMI_LANG ska vara sv eller en, inte \"xx\"\nProva \"velomi palette --help\".\n"},
  };
  for (const auto& c : cases) {
    // The command is built by hand because Palette() would add --lang en, which would hide the
    // default and clash with the rows that give --lang.
    std::vector<std::string> args = {test::TestBinary(), "palette"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const test::RunResult r = test::RunCommand(t.path(), args, c.env);
    EXPECT_EQ(r.code, c.code) << c.args[0] << " " << c.args[1];
    EXPECT_EQ(r.err, c.err);
  }
  EXPECT_EQ(FolderNames(t), (std::vector<std::string>{"OUT.PAL", "bad.gpl"}));
}

TEST(PaletteTool, ShowDrawsEveryColourFourPixelsWide) {
  test::TempFolder t;
  t.Write("VELOMI.PAL", Shipped("VELOMI.PAL"));
  ASSERT_EQ(Palette(t, {"show", "VELOMI.PAL", "-o", "strip.png"}).code, 0);
  const test::PngFile png = test::ReadPng((t.path() / "strip.png").string());
  // The checks up to the palette's size are ASSERTs because the loops below index the picture by
  // these numbers: 256 colours of 4 pixels make the width of 1024.
  ASSERT_TRUE(png.ok);
  ASSERT_EQ(png.width, 1024u);
  ASSERT_EQ(png.height, 64u);
  ASSERT_EQ(png.palette.size(), 256u);
  const std::string pal = Shipped("VELOMI.PAL");
  for (std::size_t i = 0; i < 256; ++i) {
    // The byte is cast first because char may be signed. The expected value comes from DacTo8Bit,
    // the conversion that the screenshot header offers, and not from numbers written here.
    EXPECT_EQ(png.palette[i].red, DacTo8Bit(static_cast<std::uint8_t>(pal[3 * i]))) << i;
    EXPECT_EQ(png.palette[i].green, DacTo8Bit(static_cast<std::uint8_t>(pal[3 * i + 1]))) << i;
    EXPECT_EQ(png.palette[i].blue, DacTo8Bit(static_cast<std::uint8_t>(pal[3 * i + 2]))) << i;
  }
  // Only the first and the last row are compared. The samples are palette indices, so pixels 0 to
  // 3 hold 0 and pixels 1020 to 1023 hold 255. ASSERT stops at the first wrong pixel instead of
  // reporting up to 2048 of them.
  for (std::size_t y : {0u, 63u})
    for (std::size_t x = 0; x < 1024; ++x) ASSERT_EQ(png.samples[y * 1024 + x], x / 4) << x << "," << y;
}

}  // namespace
}  // namespace velomi
