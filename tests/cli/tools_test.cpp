// velomi cycle, velomi info and the mistakes every tool answers with one line and exit code 2.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "cli/tool_support.h"
#include "core/arith.h"
#include "platform/png_writer.h"
#include "support/run_program.h"

namespace velomi::e2e {
namespace {

// Runs the velomi program on small saved views, with a folder for each test, and checks exit
// codes, output streams and the files written. All tests start from the 13 lines below and change
// single elements where a case needs it; element i is line i + 1 in the program's messages.
// RunTool serves where its added options do no harm, RunWithEnvironment where the default language
// or the place of an option is under test. GIFs are read back through giflib, and the interrupt
// test forks the program itself because it needs the process id for the signal.
const std::vector<std::string> kJulia = {"Julia 1",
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

// Owns one GIF read fully into memory. The pointer stays null when the file cannot be opened or
// read, so a test asserts on it before the first use. Frames, colour tables and extension blocks
// belong to the handle and are gone once the Gif is destroyed.
struct Gif {
  GifFileType* file = nullptr;
  explicit Gif(const std::string& path) {
    int error = 0;
    file = DGifOpenFileName(path.c_str(), &error);
    // Reading can fail after the open has succeeded. The handle is then closed here, so that null
    // stands for both failures and the destructor has nothing left to close.
    if (file && DGifSlurp(file) != GIF_OK) {
      DGifCloseFile(file, &error);
      file = nullptr;
    }
  }
  ~Gif() {
    int error = 0;
    if (file) DGifCloseFile(file, &error);
  }
};

// Colour i of a palette file as the PNG and GIF tables give it.
std::array<int, 3> Colour(const std::string& pal, int i) {
  // The low six bits of a palette byte are a level from 0 to 63, stretched here to 0 to 255.
  // Adding 31 before the integer division rounds to the nearest value: 0 gives 0, 32 gives 8191 /
  // 63 = 130 and 63 gives 16096 / 63 = 255.
  auto scaled = [&](int at) {
    return ((static_cast<unsigned char>(pal[static_cast<std::size_t>(at)]) & 63) * 255 + 31) / 63;
  };
  // Three bytes a colour, in the order red, green, blue: colour 255 is bytes 765 to 767, so the
  // palette must hold 768 bytes.
  return {scaled(3 * i), scaled(3 * i + 1), scaled(3 * i + 2)};
}

// Compares each frame of a whole turn with a still render of the same view. No --frames is given,
// and the tool is expected to make 255 frames, one for each colour that moves.
TEST(CycleTool, EachFrameIsThePaletteOneRotationStepFurther) {
  UserFolder user;
  user.Write("j.fid", DefinitionFile(kJulia));
  ToolRun r = RunTool(user.work(), {"cycle", "j.fid", "-o", "c.gif", "--size", "40x30", "--speed", "1", "--quiet"});
  ASSERT_EQ(r.code, 0) << r.err;
  // This render must have the view and size of the cycle, because its samples are compared one for
  // one with the 40 * 30 = 1200 colour numbers of each frame.
  ASSERT_EQ(RunTool(user.work(), {"render", "j.fid", "-o", "p.png", "--size", "40x30", "--quiet"}).code, 0);
  const test::PngFile png = test::ReadPng((user.work() / "p.png").string());
  const std::string pal = user.Read("FIRE.PAL");
  Gif gif((user.work() / "c.gif").string());
  ASSERT_NE(gif.file, nullptr);
  // The count has to be right before going on: the check of the loop's seam reads SavedImages[254]
  // directly.
  ASSERT_EQ(gif.file->ImageCount, 255);
  EXPECT_EQ(gif.file->SWidth, 40);
  EXPECT_EQ(gif.file->SHeight, 30);
  // Gives a giflib colour the same form as Colour() returns, so that the two compare with ==.
  auto entry = [](const ColorMapObject* map, int i) {
    return std::array<int, 3>{map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue};
  };
  for (int k = 0; k < gif.file->ImageCount; ++k) {
    const SavedImage& frame = gif.file->SavedImages[k];
    // The rotation lives in the colour tables and not in the pixels, so each frame needs a table
    // of its own. A null pointer here would mean that the frame has no local table.
    ASSERT_NE(frame.ImageDesc.ColorMap, nullptr) << k;
    ASSERT_EQ(frame.ImageDesc.ColorMap->ColorCount, 256);
    // The same colour numbers in every frame: the picture the render gives.
    ASSERT_EQ(std::vector<std::uint8_t>(frame.RasterBits, frame.RasterBits + 40 * 30), png.samples) << k;
    // After k steps colour i (1..255) shows what colour 1 + (i - 1 + k) mod 255 showed; colour 0 stays.
    EXPECT_EQ(entry(frame.ImageDesc.ColorMap, 0), Colour(pal, 0)) << k;
    // In frame 3 colour 254 shows palette colour 1 + (253 + 3) % 255 = 2: it runs past the end and
    // comes in again at 1, not at 0. Frame 0 is the palette unturned. The assertion ends the test
    // at the first wrong colour, where a shifted table would otherwise report nearly every entry
    // of every frame.
    for (int i = 1; i < 256; ++i)
      ASSERT_EQ(entry(frame.ImageDesc.ColorMap, i), Colour(pal, 1 + (i - 1 + k) % 255))
          << "frame " << k << " colour " << i;
    // The pause is stored in the frame's graphics control extension, in hundredths of a second.
    // The call fails when a frame has no such extension, so control is read only after the
    // assertion.
    GraphicsControlBlock control;
    ASSERT_EQ(DGifSavedExtensionToGCB(gif.file, k, &control), GIF_OK);
    EXPECT_EQ(control.DelayTime, 28);  // speed 1: 280 ms a step
  }
  // One step more than the last frame is the first frame again: the loop is seamless.
  const ColorMapObject* last = gif.file->SavedImages[254].ImageDesc.ColorMap;
  const ColorMapObject* first = gif.file->SavedImages[0].ImageDesc.ColorMap;
  // The last frame is turned by 254 steps, so its colour 2 shows palette colour 1 + (1 + 254) %
  // 255 = 1, as colour 1 of the first frame does. Colour 255 has no entry after it and is compared
  // with colour 1 of the last frame, which shows 1 + 254 = 255.
  for (int i = 1; i < 256; ++i) EXPECT_EQ(entry(last, i == 255 ? 1 : i + 1), entry(first, i));
  // The frames repeat for ever (the NETSCAPE2.0 loop extension).
  bool loops = false;
  const SavedImage& head = gif.file->SavedImages[0];  // extensions before the first frame
  // The function code is tested first, so the bytes are read for application extensions only. The
  // length 11 is given because the bytes are not a C string: the name is eight characters of
  // identifier followed by three more.
  for (int e = 0; e < head.ExtensionBlockCount; ++e)
    loops = loops || (head.ExtensionBlocks[e].Function == APPLICATION_EXT_FUNC_CODE &&
                      std::string(reinterpret_cast<char*>(head.ExtensionBlocks[e].Bytes), 11) == "NETSCAPE2.0");
  EXPECT_TRUE(loops);
}

// Only the pauses matter here, so three tiny frames are enough. The table holds hundredths of a
// second: 180 ms is 18 and 10 ms is 1.
TEST(CycleTool, TheSpeedsGiveTheRotationsPauses) {
  UserFolder user;
  user.Write("j.fid", DefinitionFile(kJulia));
  // The start speed (180 ms), 5 (120 ms), 9 (10 ms) and 0 (no pause: one display frame, 10 ms).
  for (const auto& [speed, delay] : {std::pair<const char*, int>{"", 18}, {"5", 12}, {"9", 1}, {"0", 1}}) {
    // Each round writes the same s.gif, hence --force.
    std::vector<std::string> args = {"cycle",  "j.fid", "-o",       "s.gif", "--force",
                                     "--size", "8x6",   "--frames", "3",     "--quiet"};
    // An empty speed leaves the option out, so that the tool's own start speed is the one
    // measured.
    if (*speed) args.insert(args.end(), {"--speed", speed});
    ASSERT_EQ(RunTool(user.work(), args).code, 0) << speed;
    Gif gif((user.work() / "s.gif").string());
    ASSERT_NE(gif.file, nullptr);
    ASSERT_EQ(gif.file->ImageCount, 3);
    GraphicsControlBlock control;
    // Frame 2 is the last of the three, so this is the pause before the loop starts over.
    ASSERT_EQ(DGifSavedExtensionToGCB(gif.file, 2, &control), GIF_OK);
    EXPECT_EQ(control.DelayTime, delay) << speed;
  }
}

// The expected figures follow from the lines of the view. 160 and 120 steps of 0.03125 make a
// plane of 5 x 3.75. The centre lies 81.5 steps right of the left edge and 61.5 below the top:
// -2.5 + 2.546875 = 0.046875 and 1.875 - 1.921875 = -0.046875.
TEST(InfoTool, DescribesTheViewAndWarnsWhereTheFileLosesDigits) {
  UserFolder user;
  user.Write("j.fid", DefinitionFile(kJulia));
  ToolRun r = RunTool(user.work(), {"info", "j.fid"});
  ASSERT_EQ(r.code, 0) << r.err;
  for (const char* text :
       {"Julia 1", "102 (Julia", "160 x 120 pixels", "Centre:          0.046875 - 0.046875i",
        "Step:            0.03125 per pixel", "Plane size:      5 x 3.75", "Magnification:   1 x the default view",
        "Iteration limit: 69", "Outside:         1 (the iteration count)", "Constant:        -0.7, 0.27015",
        "Palette:         FIRE.PAL"})
    EXPECT_NE(r.out.find(text), std::string::npos) << text << "\n" << r.out;
  // All numbers of this view fit in 18 decimals, so there is nothing to warn about.
  EXPECT_EQ(r.out.find("warning"), std::string::npos);
  // A deep step: the file keeps 9 of its 14 digits.
  std::vector<std::string> deep = kJulia;
  // Nine zeros stand between the point and the first digit of this step, so 18 decimals leave room
  // for nine digits, 123456789, and the last five, 01234, fall away.
  deep[4] = "1.2345678901234e-10";
  user.Write("d.fid", DefinitionFile(deep));
  r = RunTool(user.work(), {"info", "d.fid"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("Step:            1.2345678901234e-10 per pixel"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("warning: a .fid keeps step with 18 decimals, as 0.000000000123456789: 9 of its 14 "
                       "significant digits kept, 5 lost"),
            std::string::npos)
      << r.out;
  // A step of 0.03125 counts as magnification 1, as the first view shows, so this one is 0.03125 /
  // 1.2345678901234e-10, about 253 million. It comes from the step as written in the file, not
  // from the shortened one in the warning.
  EXPECT_NE(r.out.find("Magnification:   253125002.27"), std::string::npos) << r.out;
}

// A PNG with the given text chunks and no picture worth speaking of.
void WriteTinyPng(const fs::path& path, const std::vector<PngText>& texts) {
  // One colour number for each of the 2 x 2 pixels, and 256 colours of three bytes. A failed
  // ASSERT_TRUE leaves only this helper; the calling test goes on.
  const std::vector<std::uint8_t> pixels(4, 0), palette(768, 0);
  ASSERT_TRUE(WritePngImage(path.string(), 2, 2, PngWriter::Format::kIndexed, pixels.data(), palette.data(), texts));
}

// First fills the folder with good and broken inputs, then runs each command on it. A command must
// fail with its own message and leave the folder with the same names in it.
TEST(PictureTools, MistakesGiveOneLineExitCodeTwoAndNoOutput) {
  UserFolder user;
  user.Write("j.fid", DefinitionFile(kJulia));
  std::vector<std::string> letters = kJulia;
  letters[2] = "-2.5x";
  user.Write("letters.fid", DefinitionFile(letters));
  user.Write("short.fid", DefinitionFile(std::vector<std::string>(kJulia.begin(), kJulia.begin() + 5)));
  std::vector<std::string> newtonSaved = kJulia;
  newtonSaved[1] = "106";
  user.Write("106.fid", DefinitionFile(newtonSaved));
  std::vector<std::string> wide = kJulia;
  wide[7] = "0";
  user.Write("zero.fid", DefinitionFile(wide));
  // A palette of 256 colours takes 768 bytes; this one stops after 100.
  user.Write("short.pal", std::string(100, '\1'));
  fs::create_directory(user.work() / "folder.fid");
  // The first 12 of the 13 lines, each with its line end, for a PNG whose view is one line short.
  // Beside it stand a PNG with no view text at all and one whose text is far too long.
  std::string twelve;
  for (std::size_t i = 0; i < 12; ++i) twelve += kJulia[i] + "\n";
  WriteTinyPng(user.work() / "plain.png", {});
  WriteTinyPng(user.work() / "twelve.png", {{"velomi.view", twelve}});
  WriteTinyPng(user.work() / "huge.png", {{"velomi.view", std::string(5000, 'x')}});
  // Taken after the last input is written and before the first run. FileNames sorts, so the lists
  // compare directly although a directory is read in no fixed order.
  const std::vector<std::string> before = FileNames(user.work());

  struct Case {
    std::vector<std::string> args;
    const char* says;  // a part of the message: the file or option named, and the problem
  };
  // The cases about options use j.fid, a good view, so that the option alone can be the reason to
  // fail. Sizes and numbers are tried just outside their range, such as 0 and 32767 for 1 to
  // 32766.
  const Case cases[] = {
      {{"render", "nope.fid", "-o", "o.png"}, "\"nope.fid\": no such file"},
      {{"render", "folder.fid", "-o", "o.png"}, "\"folder.fid\": it is a folder"},
      {{"render", "letters.fid", "-o", "o.png"}, "\"letters.fid\": not a saved view: line 3 (left edge)"},
      {{"render", "short.fid", "-o", "o.png"}, "\"short.fid\": not a saved view: it has 5 lines"},
      {{"render", "106.fid", "-o", "o.png"}, "line 2 (type) is 106, a type that draws no picture"},
      {{"render", "zero.fid", "-o", "o.png"}, "line 8 (width) is 0"},
      {{"render", "plain.png", "-o", "o.png"}, "\"plain.png\": this PNG carries no view"},
      {{"render", "twelve.png", "-o", "o.png"}, "\"twelve.png\": its view chunk has 12 lines"},
      {{"render", "huge.png", "-o", "o.png"}, "\"huge.png\": its view chunk is 5000 bytes long"},
      {{"render", "j.fid", "-o", "o.png", "--size", "0x100"}, "--size: the width 0 is not from 1 to 32766"},
      {{"render", "j.fid", "-o", "o.png", "--size", "100x32767"}, "--size: the height 32767 is not from 1 to 32766"},
      {{"render", "j.fid", "-o", "o.png", "--size", "big"}, "--size needs WIDTHxHEIGHT"},
      {{"render", "j.fid", "-o", "o.png", "--palette", "NONE.PAL"}, "the palette \"NONE.PAL\": no such file"},
      {{"render", "j.fid", "-o", "o.png", "--palette", "short.pal"}, "the palette \"short.pal\": 100 bytes"},
      {{"render", "j.fid", "-o", "no/such/o.png"}, "\"no/such/o.png\": the folder \"no/such\" does not exist"},
      {{"render", "j.fid"}, "-o OUT.png is missing"},
      {{"render", "j.fid", "-o", "o.png", "--frobnicate"}, "unknown option \"--frobnicate\""},
      {{"render", "j.fid", "-o", "o.png", "--threads", "-1"}, "--threads needs a whole number from 0 to 1024"},
      {{"cycle", "nope.fid", "-o", "o.gif"}, "\"nope.fid\": no such file"},
      {{"cycle", "j.fid", "-o", "o.gif", "--speed", "10"}, "--speed needs a whole number from 0 to 9"},
      {{"cycle", "j.fid", "-o", "o.gif", "--frames", "0"}, "--frames needs a whole number from 1 to 10000"},
      {{"cycle", "j.fid", "-o", "none/o.gif"}, "the folder \"none\" does not exist"},
      {{"view", "plain.png", "-o", "o.fid"}, "\"plain.png\": this PNG carries no view"},
      {{"view", "j.fid", "-o", "j.fid"}, "\"j.fid\": exists already"},
      {{"info", "huge.png"}, "\"huge.png\": its view chunk is 5000 bytes long"},
      {{"info"}, "which VIEW?"},
  };
  // The cases name no language, so RunTool adds --lang en and the English texts apply. The checks
  // are EXPECT, so that one wrong message does not hide the cases after it.
  for (const Case& c : cases) {
    const ToolRun r = RunTool(user.work(), c.args);
    std::string command;
    for (const std::string& a : c.args) command += a + " ";
    EXPECT_EQ(r.code, 2) << command << r.err;
    EXPECT_EQ(r.out, "") << command;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << command << r.err;
    // rfind from position 0 can match only at the very start, which makes this a test for a
    // prefix.
    EXPECT_EQ(r.err.rfind("velomi " + c.args[0] + ": ", 0), 0u) << command << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << command << "\n" << r.err;
    EXPECT_EQ(FileNames(user.work()), before) << command;  // nothing written, no temporary file left
  }
}

// velomi TOOL ARGS... in `where` with `environment` ("NAME=VALUE"), the arguments exactly as given.
ToolRun RunWithEnvironment(const fs::path& where, const std::vector<std::string>& args,
                           std::vector<std::string> environment) {
  // The folder goes in as a --chdir entry ahead of the NAME=VALUE entries. Unlike RunTool, this
  // helper adds neither --lang nor --threads, so the defaults of the program show.
  environment.insert(environment.begin(), "--chdir=" + where.string());
  std::vector<std::string> command = {test::TestBinary()};
  command.insert(command.end(), args.begin(), args.end());
  const test::RunResult r = test::RunCommand(where.parent_path(), command, environment);
  return ToolRun{r.code, r.out, r.err};
}

// Without --lang (and VELOMI_LANG) the tools speak Swedish; VELOMI_LANG chooses, --lang overrides it.
TEST(ToolMessages, SwedishByDefaultAndInTheLanguageChosen) {
  UserFolder user;
  user.Write("j.fid", DefinitionFile(kJulia));
  std::vector<std::string> letters = kJulia;
  letters[2] = "-2.5x";
  user.Write("letters.fid", DefinitionFile(letters));
  std::vector<std::string> haley = kJulia;
  haley[1] = "3";
  user.Write("h.fid", DefinitionFile(haley));
  std::string twelve;
  for (std::size_t i = 0; i < 12; ++i) twelve += kJulia[i] + "\n";
  WriteTinyPng(user.work() / "twelve.png", {{"velomi.view", twelve}});
  const std::vector<std::string> before = FileNames(user.work());
  // Here the whole of standard error is compared, line end included. Swedish letters are written
  // as their UTF-8 bytes, \xC3\xA4 for one letter. A hex escape takes in every hex digit after it,
  // so a letter from a to f right behind one needs the string literal split there.
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> environment;
    std::string err;
  } cases[] = {
      {{"render", "nope.fid", "-o", "o.png"}, {}, "velomi render: \"nope.fid\": filen finns inte\n"},
      {{"render", "letters.fid", "-o", "o.png"},
       {},
       "velomi render: \"letters.fid\": ingen sparad vy: rad 3 (v\xC3\xA4nsterkant) \xC3\xA4r inget tal: \"-2.5x\"\n"},
      {{"render", "twelve.png", "-o", "o.png"},
       {},
       "velomi render: \"twelve.png\": vyblocket har 12 rader, inte de 13 som en vy har\n"},
      {{"render", "j.fid", "-o", "o.png", "--size", "100x32767"},
       {},
       "velomi render: --size: h\xC3\xB6jden 32767 \xC3\xA4r inte fr\xC3\xA5n 1 till 32766\n"},
      {{"render", "j.fid", "-o", "no/such/o.png"},
       {},
       "velomi render: \"no/such/o.png\": mappen \"no/such\" finns inte\n"},
      {{"render", "h.fid", "-o", "o.png", "--size", "800x600"},
       {},
       "velomi render: \"h.fid\": --size g\xC3\xA4ller inte attraktorvyer: programmet ritar deras punkter p\xC3\xA5 "
       "fasta "
       "platser p\xC3\xA5 sk\xC3\xA4rmen, s\xC3\xA5 en st\xC3\xB6rre bild skulle visa samma punkter\n"},
      {{"cycle", "j.fid", "-o", "o.gif", "--speed", "10"},
       {},
       "velomi cycle: --speed beh\xC3\xB6ver ett heltal fr\xC3\xA5n 0 till 9, inte \"10\"\n"},
      {{"cycle", "j.fid"}, {}, "velomi cycle: -o UT.gif saknas\n"},
      {{"view", "j.fid", "-o", "j.fid"}, {}, "velomi view: \"j.fid\": finns redan (ers\xC3\xA4tts aldrig)\n"},
      {{"info"}, {}, "velomi info: vilken VY? (en .fid-fil eller en PNG som velomi har skrivit)\n"},
      {{"info", "j.fid", "--frobnicate"}, {}, "velomi info: ok\xC3\xA4nd flagga \"--frobnicate\"\n"},
      // The language chosen.
      {{"info"}, {"VELOMI_LANG=en"}, "velomi info: which VIEW? (a .fid file or a PNG written by velomi)\n"},
      {{"render", "nope.fid", "-o", "o.png", "--lang", "en"},
       {"VELOMI_LANG=sv"},
       "velomi render: \"nope.fid\": no such file\n"},
      {{"render", "nope.fid", "-o", "o.png", "--lang=sv"},
       {"VELOMI_LANG=en"},
       "velomi render: \"nope.fid\": filen finns inte\n"},
      {{"cycle", "--lang", "en", "j.fid"}, {}, "velomi cycle: -o OUT.gif is missing\n"},
      {{"info", "j.fid"}, {"VELOMI_LANG=xx"}, "velomi info: VELOMI_LANG ska vara sv eller en, inte \"xx\"\n"},
      {{"info", "j.fid", "--lang", "de"}, {}, "velomi info: --lang ska vara sv eller en, inte \"de\"\n"},
      {{"view", "j.fid", "--lang", "en", "--lang", "sv"}, {}, "velomi view: --lang is given twice\n"},
  };
  // The language also holds for complaints about the language itself: a bad VELOMI_LANG or --lang
  // is reported in Swedish, the default, while a second --lang is reported in the language of the
  // first.
  for (const auto& c : cases) {
    const ToolRun r = RunWithEnvironment(user.work(), c.args, c.environment);
    std::string command;
    for (const std::string& a : c.args) command += a + " ";
    EXPECT_EQ(r.code, 2) << command;
    EXPECT_EQ(r.out, "") << command;
    EXPECT_EQ(r.err, c.err) << command;
    EXPECT_EQ(FileNames(user.work()), before) << command;
  }
  // A valid --lang makes a malformed VELOMI_LANG no matter.
  const ToolRun r = RunWithEnvironment(user.work(), {"info", "j.fid", "--lang", "en"}, {"VELOMI_LANG=xx"});
  EXPECT_EQ(r.code, 0) << r.err;
  // Only the start of the description is checked; the English label shows that --lang was
  // followed.
  EXPECT_EQ(r.out.rfind("Title:           Julia 1\n", 0), 0u) << r.out;
}

// The global options (--lang, --dir, --user-folder, --threads) are taken by every tool, before
// or after its name, as once; --dir makes the tool work in that folder.
TEST(ToolMessages, GlobalOptionsStandBeforeOrAfterTheToolsName) {
  // s.fid exists only in sub, so a run that finds it proves that --dir took effect before the view
  // was opened.
  UserFolder user;
  user.Write("j.fid", DefinitionFile(kJulia));
  fs::create_directories(user.work() / "sub");
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before the first run. The folder must exist already, since a stream does not create one.
  std::ofstream(user.work() / "sub" / "s.fid", std::ios::binary) << DefinitionFile(kJulia);
  // The exit code is part of each case, as it varies: 0 for a description, 2 for a mistake in the
  // command, 1 for a palette that cannot be read.
  const struct {
    std::vector<std::string> args;
    int code;
    std::string out, err;  // the start of standard output; all of standard error
  } cases[] = {
      {{"--lang", "en", "info", "j.fid"}, 0, "Title:           Julia 1\n", ""},
      {{"--lang=en", "--threads", "2", "info", "j.fid"}, 0, "Title:", ""},
      {{"--lang", "en", "info", "nope.fid"}, 2, "", "velomi info: \"nope.fid\": no such file\n"},
      {{"--dir", "sub", "--lang", "en", "info", "s.fid"}, 0, "Title:", ""},
      {{"info", "s.fid", "--dir=sub", "--lang", "en"}, 0, "Title:", ""},
      {{"--dir", "none", "info", "j.fid", "--lang", "en"}, 2, "", "velomi info: cannot work in \"none\": "},
      {{"--lang", "en", "info", "j.fid", "--lang", "sv"}, 2, "", "velomi info: --lang is given twice\n"},
      {{"--lang", "en", "render", "j.fid", "-o", "o.png", "--user-folder", "--dir", "sub"},
       2,
       "",
       "velomi render: give either --user-folder or --dir, not both\n"},
      {{"--threads", "x", "cycle", "j.fid", "-o", "o.gif", "--lang", "en"},
       2,
       "",
       "velomi cycle: --threads needs a whole number from 0 to 1024, not \"x\"\n"},
      {{"--lang", "en", "palette", "show", "nope.PAL", "-o", "s.png"}, 1, "", "velomi: cannot read \"nope.PAL\": "},
      {{"--lang", "en", "palette", "show", "-o"},
       2,
       "",
       "velomi: palette show: -o needs a file\nTry \"velomi palette --help\".\n"},
      {{"--lang", "en", "--headless", "info"}, 2, "", "velomi: unknown option \"info\"\n"},
  };
  for (const auto& c : cases) {
    const ToolRun r = RunWithEnvironment(user.work(), c.args, {});
    std::string command;
    for (const std::string& a : c.args) command += a + " ";
    EXPECT_EQ(r.code, c.code) << command << r.err;
    EXPECT_EQ(r.out.rfind(c.out, 0), 0u) << command << r.out;
    // Both streams are compared from their start only. Some expected texts end in a colon, as
    // after cannot work in "none", and leave open what reason follows.
    EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << command << r.err;
  }
}

TEST(ToolMessages, UsageInfoAndProgressInSwedish) {
  UserFolder user;
  user.Write("j.fid", DefinitionFile(kJulia));
  // The values start 23 characters into the line: the longest label, "Max antal iterationer:", has
  // 22 and a space follows. The padding counts characters and not bytes, so a label with Swedish
  // letters, longer in UTF-8, still lines up.
  ToolRun r = RunWithEnvironment(user.work(), {"info", "j.fid"}, {});
  ASSERT_EQ(r.code, 0) << r.err;
  // The labels in a column as wide as the longest Swedish label.
  for (const char* text :
       {"Titel:                 Julia 1\n", "Typ:                   102 (Julia, en sparad eller \xC3\xA4ndrad vy)\n",
        "Storlek:               160 x 120 bildpunkter\n", "Mittpunkt:             0.046875 - 0.046875i\n",
        "Steg:                  0.03125 per bildpunkt\n", "F\xC3\xB6rstoring:            1 g\xC3\xA5nger startvyn\n",
        "Max antal iterationer: 69\n", "Utanf\xC3\xB6r m\xC3\xA4ngden:       1 (antalet iterationer)\n",
        "Palett:                FIRE.PAL\n"})
    EXPECT_NE(r.out.find(text), std::string::npos) << text << "\n" << r.out;
  // Help is a success, with exit code 0 and its text on standard output. It is asked for once in
  // the default language and once in English through the environment.
  for (const char* tool : {"render", "cycle", "view", "info"}) {
    r = RunWithEnvironment(user.work(), {tool, "--help"}, {});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out.rfind(std::string("Anv\xC3\xA4ndning: velomi ") + tool + " ", 0), 0u) << r.out;
    r = RunWithEnvironment(user.work(), {tool, "--help"}, {"VELOMI_LANG=en"});
    EXPECT_EQ(r.out.rfind(std::string("Usage: velomi ") + tool + " ", 0), 0u) << r.out;
  }
  // The line at the end (standard error is no terminal here).
  r = RunWithEnvironment(user.work(), {"render", "j.fid", "-o", "o.png", "--size", "40x30", "--threads", "2"}, {});
  ASSERT_EQ(r.code, 0) << r.err;
  // Without --quiet a finished run reports on standard error. Time and speed differ from run to
  // run, so only the fixed start of the line and the unit at its end are checked.
  EXPECT_EQ(r.err.rfind("velomi render: o.png, 40 x 30 p\xC3\xA5 ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("px/s)\n"), std::string::npos) << r.err;
  r = RunWithEnvironment(user.work(), {"cycle", "j.fid", "-o", "o.gif", "--size", "8x6", "--frames", "3"}, {});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err.rfind("velomi cycle: o.gif, 3 bildrutor, 8 x 6 p\xC3\xA5 ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("bildrutor/s)\n"), std::string::npos) << r.err;
}

// Only the words change with the language: every output is the same bytes.
TEST(ToolMessages, TheOutputsAreTheSameInBothLanguages) {
  // Makes each output once under --lang sv and once under --lang en and compares the files byte by
  // byte.
  UserFolder user;
  user.Write("j.fid", DefinitionFile(kJulia));
  std::vector<std::string> tree = kJulia;
  tree[1] = "108";
  user.Write("t.fid", DefinitionFile(tree));
  std::vector<std::string> haley = kJulia;
  haley[1] = "3";
  user.Write("h.fid", DefinitionFile(haley));
  // OUT stands for the output name, which differs for each language and is filled in below. The
  // type 108 run is given a --seed, so both of its runs work from the same one.
  const std::vector<std::vector<std::string>> runs = {
      {"render", "j.fid", "-o", "OUT", "--size", "64x48", "--quiet"},
      {"render", "j.fid", "-o", "OUT", "--rgb", "--quiet"},
      {"render", "t.fid", "-o", "OUT", "--size", "500x300", "--points", "20000", "--seed", "4", "--quiet"},
      {"render", "h.fid", "-o", "OUT", "--points", "20000", "--quiet"},
      {"cycle", "j.fid", "-o", "OUT", "--size", "32x24", "--frames", "4", "--quiet"},
      {"view", "r-sv.png", "-o", "OUT"},
  };
  // The view tool reads a PNG the first run writes.
  ASSERT_EQ(RunTool(user.work(), {"render", "j.fid", "-o", "r-sv.png", "--quiet"}).code, 0);
  // The run's index is part of the output name, as in out-0-sv and out-0-en, so no run meets a
  // file that an earlier one has written.
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const std::vector<std::string>& run = runs[i];
    std::string bytes[2];
    for (int k = 0; k < 2; ++k) {
      std::vector<std::string> args = run;
      const std::string out = "out-" + std::to_string(i) + (k == 0 ? "-sv" : "-en");
      // Replaces only arguments that are exactly OUT, not names that contain it.
      std::replace(args.begin(), args.end(), std::string("OUT"), out);
      // With --lang present RunTool does not add its own; two of them would be refused as given
      // twice.
      args.insert(args.end(), {"--lang", k == 0 ? "sv" : "en"});
      const ToolRun r = RunTool(user.work(), args);
      ASSERT_EQ(r.code, 0) << run[0] << " " << run[1] << r.err;
      bytes[k] = user.Read(out);
      // Two empty files would compare equal, so emptiness is ruled out before the comparison.
      ASSERT_FALSE(bytes[k].empty());
    }
    EXPECT_EQ(bytes[0], bytes[1]) << run[0] << " " << run[1];
  }
}

// Starts a render too long to finish during the test, interrupts it once its temporary file is
// there, and checks how the process ended and what it left behind.
TEST(PictureTools, AnInterruptedRenderLeavesNoFile) {
  UserFolder user;
  // Inside the main cardioid: every pixel runs to the iteration limit.
  std::vector<std::string> slow = kJulia;
  // With the limit of 30000 set below and 8000 x 6000 = 48 million pixels, the picture is still
  // being drawn when the signal arrives.
  slow[1] = "101";
  slow[2] = "-0.30000000000000000";
  slow[3] = "0.100000000000000000";
  slow[4] = "0.000100000000000000";
  slow[12] = "30000";
  user.Write("d.fid", DefinitionFile(slow));
  // Fetched before the fork, so that the child has little to do but change folder and start the
  // program.
  const std::string binary = test::TestBinary();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // _exit ends the child without running the exit handlers or flushing the buffers it inherited
    // from the test program. Codes 99 and 98 tell a failed chdir from a failed execl; on Linux
    // they show in the printed status as 99 * 256 = 25344 and 25088.
    if (chdir(user.work().c_str()) != 0) _exit(99);
    // The path is given twice, as the file to run and as the program's own name. On success execl
    // does not return, so the line after it is reached only on failure.
    execl(binary.c_str(), binary.c_str(), "render", "d.fid", "-o", "big.png", "--size", "8000x6000", "--quiet",
          static_cast<char*>(nullptr));
    _exit(98);
  }
  // Wait for the temporary file, then press Ctrl+C.
  bool started = false;
  // Waits at most 600 * 50 ms = 30 s, apart from the time the listing takes, and stops as soon as
  // a name starting with .big.png. appears.
  for (int i = 0; i < 600 && !started; ++i) {
    for (const std::string& name : FileNames(user.work())) started = started || name.rfind(".big.png.", 0) == 0;
    if (!started) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // EXPECT and not ASSERT: leaving the test here would skip the signal and the waitpid, and the
  // child would go on drawing.
  EXPECT_TRUE(started);
  // Even if the child has ended already, its process id stays taken until waitpid collects it, so
  // the signal cannot reach another process.
  kill(child, SIGINT);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The child must have died of SIGINT itself. An ordinary exit fails this check whatever its
  // code, because a parent such as a shell could not tell it from the program's own choice to
  // stop.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
  // The search covers the picture and the temporary file at once, since .big.png. contains
  // big.png.
  for (const std::string& name : FileNames(user.work())) EXPECT_TRUE(name.find("big.png") == std::string::npos) << name;
}

}  // namespace
}  // namespace velomi::e2e
