// The velomi binary run as a user runs it: headless runs in a fresh folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "headless/json_read.h"
#include "headless/png_read.h"
#include "platform/surface.h"
#include "support/expected_fields.h"
#include "support/harness.h"

namespace velomi {
namespace {

using test::BinaryResult;

// Runs velomi in the folder with the given arguments.
BinaryResult RunVelomi(const test::TempFolder& folder, const std::vector<std::string>& args) {
  return test::RunBinary(folder.path(), args);
}

// Writes a saved view as CRLF lines: the title first, then the numbers of a 640 by 480 start view
// (-2.5, 1.875, step 0.0078125, limit 69), which are the same for each file. The title goes in as
// raw bytes, so a caller must pass it already in code page 437, not in UTF-8.
void WriteFid(const test::TempFolder& folder, const std::string& name, const std::string& title) {
  folder.Write(name, title +
                         "\r\n101\r\n-2.50000000000000000\r\n1.875000000000000000\r\n0.007812500000000000\r\n1\r\n1\r\n"
                         "640\r\n480\r\nVELOMI.PAL\r\n0.000000000000000000\r\n0.000000000000000000\r\n69\r\n");
}

// Widens a 6-bit colour value to 8 bits, rounding to the nearest: 63 gives (16065 + 31) / 63 =
// 255, and 32 gives 8191 / 63 = 130. The mask drops the two high bits, so 64 counts as 0.
std::uint8_t Scaled(std::uint8_t v) { return static_cast<std::uint8_t>(((v & 63) * 255 + 31) / 63); }

TEST(Headless, FirstPictureInAnEmptyFolder) {
  test::TempFolder folder;
  const BinaryResult r =
      RunVelomi(folder, {"--headless", "--keys", " ", "--state-dump", "s.json", "--screenshot", "s.png"});
  EXPECT_EQ(r.code, 0) << r.err;
  const test::Json j = test::ParseJson(folder.Read("s.json"));
  test::ExpectFields(j, test::kStartView);
  // In graphics the mode is dumped as a number, so its digits are compared; on a text screen the
  // same field is the string "text", as the tests further down expect.
  EXPECT_EQ(j["screenMode"].numberText, "2");

  const test::PngFile png = test::ReadPng((folder.path() / "s.png").string());
  ASSERT_TRUE(png.ok);
  EXPECT_EQ(png.width, 640u);
  EXPECT_EQ(png.height, 480u);
  EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_PALETTE);
  EXPECT_EQ(png.bitDepth, 8);
  EXPECT_EQ(png.palette.size(), 256u);
}

TEST(Headless, CounterSavedViewsAndShortPalette) {
  test::TempFolder folder;
  // The length is given because the zero byte would otherwise end the literal. The two bytes are
  // the counter, low byte first: 7 + 0 * 256 = 7.
  folder.Write("velomi.mem", std::string("\x07\x00", 2));
  // 0x86 is å in code page 437; the dump must show it as the UTF-8 pair C3 A5.
  const char* titles[] = {"Ett", "Tv\x86", "Tre", "Fyra", "Fem"};
  for (int n = 0; n < 5; ++n) WriteFid(folder, std::to_string(n + 1) + ".fid", titles[n]);
  // One byte short of 256 * 3 = 768. The bytes are all 63 so that even a partly loaded file would
  // leave traces in the store, which must stay all zero.
  folder.Write("VELOMI.PAL", std::string(767, '\x3F'));
  const BinaryResult r =
      RunVelomi(folder, {"--headless", "--keys", " ", "--state-dump", "s.json", "--screenshot", "s.png"});
  EXPECT_EQ(r.code, 0) << r.err;
  const test::Json j = test::ParseJson(folder.Read("s.json"));
  EXPECT_EQ(j["saveCounter"].number, 7);
  // Column and row of each saved view. The dump lists the cells row by row, four to a row, so {2,
  // 2} is item 2 * 4 + 2 = 10 and {2, 3} is item 14: the five views fill items 10 to 14 in file
  // order.
  const int cells[5][2] = {{2, 2}, {3, 2}, {0, 3}, {1, 3}, {2, 3}};
  const char* utf8Titles[] = {"Ett", "Tv\xC3\xA5", "Tre", "Fyra", "Fem"};
  for (int n = 0; n < 5; ++n) {
    const test::Json& cell = j["Catalogue"][static_cast<std::size_t>(cells[n][1] * 4 + cells[n][0])];
    EXPECT_EQ(cell["column"].number, cells[n][0]);
    EXPECT_EQ(cell["row"].number, cells[n][1]);
    EXPECT_EQ(cell["title"].text, utf8Titles[n]);
    EXPECT_EQ(cell["fileName"].text, std::to_string(n + 1) + ".fid");
  }
  // Item 15 comes right after the fifth view. It must still be empty, and the first free column
  // and row must point at it.
  EXPECT_EQ(j["Catalogue"][3 * 4 + 3]["title"].text, "");
  EXPECT_EQ(j["firstFreeColumn"].number, 3);
  EXPECT_EQ(j["firstFreeRow"].number, 3);
  EXPECT_EQ(j["paletteName"].text, "VELOMI.PAL");
  for (const char* plane : {"red", "green", "blue"})
    for (const test::Json& v : j["PaletteStore"][plane].items) EXPECT_EQ(v.number, 0);

  // The default colours of the mode are on screen.
  const test::PngFile png = test::ReadPng((folder.path() / "s.png").string());
  ASSERT_TRUE(png.ok);
  ASSERT_EQ(png.palette.size(), 256u);
  // The store is all zero here, so a picture drawn with it would be black; comparing with the
  // surface's own defaults tells the two apart.
  const auto& def = GraphicsSurface::DefaultDac();
  for (std::size_t i = 0; i < 256; ++i) {
    EXPECT_EQ(png.palette[i].red, Scaled(def[i].red)) << i;
    EXPECT_EQ(png.palette[i].green, Scaled(def[i].green)) << i;
    EXPECT_EQ(png.palette[i].blue, Scaled(def[i].blue)) << i;
  }
}

TEST(Headless, PaletteFileIsLoadedAtTheGraphicsStart) {
  test::TempFolder folder;
  std::string pal(768, '\0');
  // Colours lie as red, green, blue triples, so byte 27 is the red of colour 9. Colour 10 stays
  // zero and shows that the value landed in one entry only.
  pal[3 * 9] = 63;
  folder.Write("velomi.pal", pal);  // found whatever its letter case
  const BinaryResult r =
      RunVelomi(folder, {"--headless", "--keys", " ", "--state-dump", "s.json", "--screenshot", "s.png"});
  EXPECT_EQ(r.code, 0) << r.err;
  const test::Json j = test::ParseJson(folder.Read("s.json"));
  EXPECT_EQ(j["PaletteStore"]["red"][9].number, 63);
  EXPECT_EQ(j["counter"].number, 1);  // the loader's 255, then the last pixel's count of the picture
  const test::PngFile png = test::ReadPng((folder.path() / "s.png").string());
  ASSERT_EQ(png.palette.size(), 256u);
  EXPECT_EQ(png.palette[9].red, 255);
  EXPECT_EQ(png.palette[10].red, 0);
}

TEST(Headless, BadCommandLinesAndScriptsRunNothing) {
  // Most cases ask for a state dump, so that a missing s.json shows that the program never ran.
  const std::vector<std::vector<std::string>> cases = {
      {"--headless", "--keys", "{nosuchkey}", "--state-dump", "s.json"},
      {"--headless", "--keys", "\xE2\x82\xAC", "--state-dump", "s.json"},  // the euro sign is not in code page 437
      {"--headless", "--keys", "{code:300}", "--state-dump", "s.json"},
      {"--headless", "--keys", " ", "--frobnicate", "--state-dump", "s.json"},
      {"--headless", "--state-dump", "s.json"},
      {"--headless", "--keys", " ", "--keys-file", "k.txt", "--state-dump", "s.json"},
      {"--headless", "--keys-file", "missing.txt", "--state-dump", "s.json"},
      {"--headless", "--keys", " ", "--seed", "x", "--state-dump", "s.json"},
      {"--headless", "--keys", " ", "--patience", "-1", "--state-dump", "s.json"},
      {"--headless", "--keys", " ", "--scale", "2", "--state-dump", "s.json"},
      {"--headless", "--keys", " ", "--dir", "no-such-folder", "--state-dump", "s.json"},
      {"--keys", " ", "--state-dump", "s.json"},
      {"--headless", "--keys"},
      {"--headless", "--keys", " ", "--lang", "de", "--state-dump", "s.json"},
  };
  for (const auto& args : cases) {
    // A fresh folder for each case, so that no dump from an earlier one can be found. k.txt
    // exists, so the case with both --keys and --keys-file must fail for the pair and not for a
    // missing file.
    test::TempFolder folder;
    folder.Write("k.txt", " ");
    const BinaryResult r = RunVelomi(folder, args);
    std::string shown;
    for (const auto& a : args) shown += a + " ";
    EXPECT_EQ(r.code, 2) << shown;
    EXPECT_FALSE(r.err.empty()) << shown;
    EXPECT_FALSE(folder.Has("s.json")) << shown;
  }
}

// VELOMI_LANG gives the language when --lang is absent; a value it does not know runs nothing.
TEST(Headless, TheLanguageFromTheEnvironment) {
  struct Restore {
    // Runs on every way out of the test, so the variable does not reach later tests in this
    // process.
    ~Restore() { ::unsetenv("VELOMI_LANG"); }
  } restore;
  const auto run = [](const char* env, std::vector<std::string> args) {
    test::TempFolder folder;
    ::setenv("VELOMI_LANG", env, 1);
    args.insert(args.end(), {"--headless", "--keys", "{shot:setup}", "--state-dump", "s.json"});
    const BinaryResult r = RunVelomi(folder, args);
    // The screen is read before the folder goes out of scope. A run that took no shot gives an
    // empty string, which the unknown language below relies on.
    return std::pair{r, folder.Has("setup.txt") ? folder.Read("setup.txt") : std::string()};
  };
  const auto [en, enScreen] = run("en", {});
  EXPECT_EQ(en.code, 0) << en.err;
  EXPECT_NE(enScreen.find("Fractal type"), std::string::npos);
  // The option wins over the environment: en is set, yet the screen is Swedish.
  const auto [sv, svScreen] = run("en", {"--lang", "sv"});
  EXPECT_EQ(sv.code, 0) << sv.err;
  EXPECT_NE(svScreen.find("Fraktaltyp"), std::string::npos);
  const auto [bad, badScreen] = run("de", {});
  EXPECT_EQ(bad.code, 2);
  EXPECT_NE(bad.err.find("VELOMI_LANG"), std::string::npos) << bad.err;
  EXPECT_TRUE(badScreen.empty());
}

// Without --lang and VELOMI_LANG the locale gives the language: Swedish for a Swedish locale and for
// none, English for any other (the table of locales is in tests/core/locale_test.cpp). The program's
// screens, the tools' messages and --help all follow it.
TEST(Headless, TheLanguageFromTheLocale) {
  struct Restore {
    // The ASSERT near the end can leave the test early, so the clean-up sits in a destructor.
    ~Restore() {
      ::unsetenv("LANG");
      ::unsetenv("VELOMI_LANG");
    }
  } restore;
  test::TempFolder folder;
  ::setenv("LANG", "en_US.UTF-8", 1);
  const BinaryResult en = RunVelomi(folder, {"--headless", "--keys", "{shot:setup}"});
  EXPECT_EQ(en.code, 0) << en.err;
  EXPECT_NE(folder.Read("setup.txt").find("Fractal type"), std::string::npos);
  EXPECT_NE(RunVelomi(folder, {"--help"}).out.find("Usage"), std::string::npos);
  const BinaryResult info = test::RunBinaryAsGiven(folder.path(), {"info", "missing.fid"});
  EXPECT_EQ(info.code, 2);
  EXPECT_NE(info.err.find("missing.fid"), std::string::npos);
  // The variable is set just before this run and outlives the lambda. It has to be unset again
  // below, or the Swedish locale check would pass because of VELOMI_LANG instead of LANG.
  const BinaryResult infoSv = [&] {
    ::setenv("VELOMI_LANG", "sv", 1);
    return test::RunBinaryAsGiven(folder.path(), {"info", "missing.fid"});
  }();
  EXPECT_NE(info.err, infoSv.err) << "VELOMI_LANG comes before the locale";
  ::unsetenv("VELOMI_LANG");
  ::setenv("LANG", "sv_SE.UTF-8", 1);
  // This run writes setup.txt over the English one from the first run, so its exit code is checked
  // before the file is read.
  ASSERT_EQ(RunVelomi(folder, {"--headless", "--keys", "{shot:setup}"}).code, 0);
  EXPECT_NE(folder.Read("setup.txt").find("Fraktaltyp"), std::string::npos);
}

TEST(Headless, DirIsTheWorkingFolderOutputsStayWhereVelomiStarted) {
  test::TempFolder folder;
  // A relative path, resolved against this process's current directory; the Write below and --dir
  // need it to be inside the temporary folder.
  std::filesystem::create_directory("work");
  // A counter of 3 exists only in the work folder, so finding 3 in the dump proves that --dir was
  // followed. The key file and the dumps, in contrast, are named relative to the starting folder.
  folder.Write("work/velomi.mem", std::string("\x03\x00", 2));
  folder.Write("keys.txt", "{shot:first} ");
  const BinaryResult r = RunVelomi(folder, {"--headless", "--dir", "work", "--keys-file", "keys.txt", "--seed", "5",
                                            "--patience", "10", "--threads", "1", "--state-dump", "s.json"});
  EXPECT_EQ(r.code, 0) << r.err;
  const test::Json j = test::ParseJson(folder.Read("s.json"));
  EXPECT_EQ(j["saveCounter"].number, 3);
  EXPECT_FALSE(folder.Has("work/s.json"));

  // The shot was taken on the setup screen, in text mode.
  const test::Json shot = test::ParseJson(folder.Read("first.json"));
  // The shot comes before the space in the key file, so it records the screen as it was before the
  // picture was drawn.
  EXPECT_EQ(shot["screenMode"].text, "text");
  EXPECT_EQ(shot["saveCounter"].number, 3);
  EXPECT_TRUE(folder.Has("first.txt"));
  const test::PngFile png = test::ReadPng((folder.path() / "first.png").string());
  ASSERT_TRUE(png.ok);
  EXPECT_EQ(png.width, 640u);
  EXPECT_EQ(png.height, 400u);
  EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_RGB);
}

TEST(Headless, OutputsAfterTheProgramEnds) {
  test::TempFolder folder;
  const BinaryResult r = RunVelomi(folder, {"--headless", "--keys", " oQ", "--state-dump", "s.json", "--text-dump",
                                            "t.txt", "--screenshot", "s.png"});
  EXPECT_EQ(r.code, 0) << r.err;
  const test::Json j = test::ParseJson(folder.Read("s.json"));
  EXPECT_EQ(j["screenMode"].text, "text");
  // The dump is taken after the last key of the script, so it holds Q, and the screenshot is an
  // RGB text screen where a lone space would have left a palette picture.
  EXPECT_EQ(j["lastKey"].number, 'Q');
  const std::string dump = folder.Read("t.txt");
  // The leading line break makes the match count only at the start of a line after the first.
  EXPECT_NE(dump.find("\ncursor "), std::string::npos);
  const test::PngFile png = test::ReadPng((folder.path() / "s.png").string());
  EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_RGB);
}

TEST(Headless, HelpAndVersion) {
  test::TempFolder folder;
  const BinaryResult help = RunVelomi(folder, {"--help"});
  EXPECT_EQ(help.code, 0);
  for (const char* option : {"--headless", "--dir", "--keys", "--keys-file", "--screenshot", "--text-dump",
                             "--state-dump", "--seed", "--patience", "--threads", "--scale", "--fullscreen"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  const BinaryResult version = RunVelomi(folder, {"--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out.rfind("velomi ", 0), 0u);
  // The prefix is 7 characters, so a bare "velomi " with a line break makes 8 and fails: a version
  // text must follow.
  EXPECT_GT(version.out.size(), 8u);
}

}  // namespace
}  // namespace velomi
