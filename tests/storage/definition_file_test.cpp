/*
 * Saves and loads fractal views in temporary folders and checks the bytes of the .fid files, the
 * counter file velomi.mem, the program state and the picture. A TempFolder comes first in a test,
 * because the names used afterwards are relative to it. SaveRun draws a picture, feeds the typed
 * title to SaveFractalDefinition and records the failure box when the script reaches {shot:box}.
 * Failures come from injected faults, which are shared by the whole process, or from real
 * obstacles such as links, folders and missing permissions. The loading tests hand written files
 * to LoadFractalDefinition and compare the state field by field.
 */
#include "storage/definition_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <string>

#include "platform/files.h"
#include "support/harness.h"

namespace velomi {
namespace {

// The order is title, type, left, top, step, inside and outside method, width, height, palette,
// the two parameter parts and the iteration limit. Reals take twenty characters with sign and
// point included, so -2.5 has 17 decimals and 1.875 has 18. The step is 5 / 640.
const char* const kStartViewFile =
    "Start\r\n101\r\n-2.50000000000000000\r\n1.875000000000000000\r\n0.007812500000000000\r\n1\r\n1\r\n640\r\n480\r\n"
    "VELOMI.PAL\r\n0.000000000000000000\r\n0.000000000000000000\r\n69\r\n";

std::string Text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The names in the current folder, hidden temporary files included.
std::set<std::string> FolderNames() {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(".")) names.insert(e.path().filename().string());
  return names;
}

// Clears the injected file faults when the test ends, however it ends.
struct FaultGuard {
  // The faults live outside the test objects, so one left set would reach the tests that run later
  // in the same process.
  ~FaultGuard() { files::InjectedFaults() = {}; }
};

// A save run over a picture in mode 2, with the screen compared afterwards.
struct SaveRun {
  explicit SaveRun(const std::string& keys) : h(keys, 2) {
    test::SetStartDefaults(h.s);
    // The mode is set before the pixels are drawn, and the copy in `before` is taken after them;
    // Restored compares against that copy.
    h.io->InitGraph(2);
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) h.io->gfx.PutPixel(x, y, (x + y) % 2 ? 15 : (x * y) & 0xFF);
    before = h.io->gfx.Pixels();
    // The callback holds `this`, so a SaveRun must stay where it was constructed and not be copied
    // or moved.
    h.frontEnd->onShot = [this](const std::string&) {
      const auto& p = h.io->gfx.Pixels();
      shotText.clear();
      // The message row of the box: the letters of "Kunde inte spara" light pixels in row 21.
      for (int x = 15; x < 15 + 16 * 8; ++x) shotText += p[21 * 640 + static_cast<std::size_t>(x)] == 15 ? '#' : '.';
      // The border must be lit at (1, 1) and (220, 50) and the inside dark at (2, 2). The bare
      // picture has 1 and 4 at the first and last of these, so it cannot pass for the box.
      boxShown = p[1 * 640 + 1] == 15 && p[50 * 640 + 220] == 15 && p[2 * 640 + 2] == 0;
    };
  }
  int Run() { return h.Run(SaveFractalDefinition); }
  bool Restored() const { return h.io->gfx.Pixels() == before; }

  test::Harness h;
  std::vector<std::uint8_t> before;
  std::string shotText;
  bool boxShown = false;
};

// Row 21 of a message ("Kunde inte spara" by default) drawn at x = 15, as the message box shows it.
std::string MessageRow(std::string_view message = "Kunde inte spara") {
  // Draws the text on a surface of its own with the same text routine, so the expected row follows
  // the font instead of a stored pattern. Sixteen cells of eight pixels are read; a shorter
  // message leaves the last ones dark.
  GraphicsSurface gfx;
  gfx.Initialise(2);
  gfx.SetColor(15);
  gfx.OutTextXY(15, 20, message);
  std::string row;
  for (int x = 15; x < 15 + 16 * 8; ++x) row += gfx.GetPixel(x, 21) == 15 ? '#' : '.';
  return row;
}

TEST(SaveDefinition, StartViewWritesTheThirteenLinesAndTheCounter) {
  test::TempFolder folder;
  // The length is given because a string built from the literal alone would end at its first zero
  // byte. The counter is two bytes, low byte first.
  folder.Write("velomi.mem", std::string("\0\0", 2));
  SaveRun run("Start{enter}");
  EXPECT_EQ(run.Run(), -1);
  EXPECT_EQ(folder.Read("1.fid"), kStartViewFile);
  EXPECT_EQ(folder.Read("velomi.mem"), std::string("\x01\x00", 2));
  EXPECT_EQ(run.h.s.saveCounter, 1);
  EXPECT_EQ(run.h.s.enteredName.str(), "Start");
  // 13 is the Enter that closed the name box; a successful save shows no further box and reads no
  // further key.
  EXPECT_EQ(run.h.s.lastKey, 13);
  EXPECT_EQ(run.h.s.nameBoxSaveMode, 0);
  EXPECT_TRUE(run.Restored());
  // The listing includes hidden names, so a temporary file left behind would fail here.
  EXPECT_EQ(FolderNames(), (std::set<std::string>{"1.fid", "velomi.mem"}));
}

TEST(SaveDefinition, WritesVelomiMemWhenItIsMissing) {
  test::TempFolder folder;
  SaveRun run("A{enter}");
  // 0x1233 is 4659, so the view gets number 4660, or 0x1234, and the new counter file holds 34 12.
  // The number comes from the program's own counter, as there is no file to read.
  run.h.s.saveCounter = 0x1233;
  EXPECT_EQ(run.Run(), -1);
  EXPECT_TRUE(folder.Has("4660.fid"));
  EXPECT_EQ(folder.Read("velomi.mem"), std::string("\x34\x12", 2));
}

TEST(SaveDefinition, LinesOfEachType) {
  ProgramState s;
  test::SetStartDefaults(s);
  s.enteredName = "Titel \x84";
  s.paramRe = 0.25;
  s.paramIm = -0.125;
  s.cRe = -0.75;
  s.cIm = 12.5;
  // The type line is the type itself from 100 up and the type plus 100 below that, so 1 gives 101,
  // 101 stays and -3 gives 97. Types 1 and 101 write paramRe and paramIm, the others cRe and cIm;
  // the two pairs differ here so that a mix-up shows.
  struct Case {
    int type;
    const char* typeLine;
    const char* re;
    const char* im;
  } cases[] = {
      {1, "101", "0.250000000000000000", "-0.12500000000000000"},
      {101, "101", "0.250000000000000000", "-0.12500000000000000"},
      {2, "102", "-0.75000000000000000", "12.50000000000000000"},
      {102, "102", "-0.75000000000000000", "12.50000000000000000"},
      {5, "105", "-0.75000000000000000", "12.50000000000000000"},
      {-3, "97", "-0.75000000000000000", "12.50000000000000000"},
  };
  for (const auto& c : cases) {
    s.fractalType = static_cast<i16>(c.type);
    const std::string want = std::string("Titel \x84\r\n") + c.typeLine +
                             "\r\n-2.50000000000000000\r\n1.875000000000000000\r\n0.007812500000000000\r\n1\r\n1\r\n"
                             "640\r\n480\r\nVELOMI.PAL\r\n" +
                             c.re + "\r\n" + c.im + "\r\n69\r\n";
    EXPECT_EQ(Text(DefinitionFileBytes(s)), want) << c.type;
  }
}

TEST(SaveDefinition, RealAndIntegerFormats) {
  ProgramState s;
  test::SetStartDefaults(s);
  // A real is cut at twenty characters even within its whole part: 1e25 keeps its first twenty
  // digits and loses its size. A tiny negative value keeps its sign before the zeros, and the sign
  // costs one decimal.
  struct Case {
    double step;
    const char* line;
  } cases[] = {
      {4.9e-19, "0.000000000000000000"},          {1.2345678901234e-10, "0.000000000123456789"},
      {-1e-30, "-0.00000000000000000"},           {12345.678, "12345.67799999999988"},
      {-1234567890123.5, "-1234567890123.50000"}, {1e25, "10000000000000000905"},
  };
  for (const auto& c : cases) {
    s.step = c.step;
    const std::string text = Text(DefinitionFileBytes(s));
    // Finds the line holding top, 1.875, and steps over its CR LF to the start of the step line.
    const std::size_t at = text.find("\r\n", text.find("1.875")) + 2;
    EXPECT_EQ(text.substr(at, text.find("\r\n", at) - at), c.line) << c.step;
  }
  s.width = -640;
  s.maxIter = -32768;
  s.insideMethod = 255;
  s.paletteName = "";
  const std::string text = Text(DefinitionFileBytes(s));
  // An empty palette name still takes a line of its own, so the lines after it keep their places.
  EXPECT_NE(text.find("\r\n255\r\n1\r\n-640\r\n480\r\n\r\n"), std::string::npos) << text;
  EXPECT_EQ(text.substr(text.size() - 8), "-32768\r\n");
}

TEST(SaveDefinition, NeverReplacesASavedView) {
  test::TempFolder folder;
  folder.Write("velomi.mem", std::string("\0\0", 2));
  folder.Write("1.fid", "Old\r\n");
  folder.Write("2.FID", "Older\r\n");
  SaveRun run("New{enter}");
  // From counter 0, number 1 is taken, and so is 2, because 2.FID counts as the same name in
  // another case. The view goes to 3, and the counter file records the number used, not the count
  // of saves.
  EXPECT_EQ(run.Run(), -1);
  EXPECT_EQ(run.h.s.saveCounter, 3);
  EXPECT_EQ(folder.Read("1.fid"), "Old\r\n");
  EXPECT_EQ(folder.Read("2.FID"), "Older\r\n");
  EXPECT_EQ(folder.Read("3.fid").substr(0, 5), "New\r\n");
  EXPECT_EQ(folder.Read("velomi.mem"), std::string("\x03\x00", 2));
}

TEST(SaveDefinition, StepsPastNamesOfEveryKindAndFollowsNoLink) {
  // The next numbers are taken by a folder, a dangling link, a FIFO and a link to a file; the
  // counter file is a link too. Two saves both succeed, on the first free numbers, and nothing
  // is written through a link.
  test::TempFolder folder;
  namespace fs = std::filesystem;
  folder.Write("counter.kept", std::string("\x03\x00", 2));
  fs::create_symlink("counter.kept", "velomi.mem");
  fs::create_directory("4.fid");
  fs::create_symlink("nowhere", "5.FID");
  ASSERT_EQ(::mkfifo("6.fid", 0644), 0);
  folder.Write("view.kept", "Mine\r\n");
  fs::create_symlink("view.kept", "7.fid");
  struct Save {
    const char* title;
    i16 counterBefore, counterAfter;
  } saves[] = {{"One", 3, 8}, {"Two", 8, 9}};
  for (const auto& save : saves) {
    SaveRun run(std::string(save.title) + "{enter}");
    // Each SaveRun has a fresh state, so the counter is carried over by hand. From 3 the search
    // passes 4 to 7 and takes 8; the second save starts at 8 and takes 9.
    run.h.s.saveCounter = save.counterBefore;
    EXPECT_EQ(run.Run(), -1) << save.title;
    EXPECT_EQ(run.h.s.saveCounter, save.counterAfter) << save.title;
  }
  EXPECT_EQ(folder.Read("8.fid").substr(0, 5), "One\r\n");
  EXPECT_EQ(folder.Read("9.fid").substr(0, 5), "Two\r\n");
  EXPECT_EQ(folder.Read("velomi.mem"), std::string("\x09\x00", 2));
  EXPECT_FALSE(fs::is_symlink("velomi.mem"));  // the link was replaced, not written through
  EXPECT_EQ(folder.Read("counter.kept"), std::string("\x03\x00", 2));
  EXPECT_EQ(folder.Read("view.kept"), "Mine\r\n");
  EXPECT_TRUE(fs::is_directory("4.fid"));
  EXPECT_TRUE(fs::is_symlink("5.FID"));
  EXPECT_TRUE(fs::is_fifo("6.fid"));
  EXPECT_TRUE(fs::is_symlink("7.fid"));
  EXPECT_EQ(FolderNames(), (std::set<std::string>{"4.fid", "5.FID", "6.fid", "7.fid", "8.fid", "9.fid", "counter.kept",
                                                  "velomi.mem", "view.kept"}));
}

TEST(SaveDefinition, FolderThatForbidsRemovingAndRenaming) {
  // Names can be added but not removed or renamed: each save succeeds and leaves no temporary
  // file, whether velomi.mem is there or not.
  for (const bool counterFile : {true, false}) {
    test::TempFolder folder;
    // Without unnamed files a save goes through a named temporary file, which this fault would not
    // let it rename or remove, so the case cannot be run there.
    if (!test::UnnamedFilesSupported()) GTEST_SKIP() << "this file system makes no unnamed files";
    if (counterFile) folder.Write("velomi.mem", std::string("\0\0", 2));
    // Declared after the folder and so destroyed before it: the fault is gone by the time the
    // folder is cleaned up, and each round starts without one.
    FaultGuard guard;
    files::InjectedFaults().noRemoveOrRename = true;
    for (const char* title : {"One", "Two"}) {
      SaveRun run(std::string(title) + "{enter}");
      run.h.s.saveCounter = std::string(title) == "One" ? 0 : 1;
      EXPECT_EQ(run.Run(), -1);
      EXPECT_EQ(run.h.s.saveCounter, std::string(title) == "One" ? 1 : 2) << title;  // not refused
    }
    EXPECT_EQ(folder.Read("1.fid").substr(0, 5), "One\r\n") << counterFile;
    EXPECT_EQ(folder.Read("2.fid").substr(0, 5), "Two\r\n") << counterFile;
    EXPECT_EQ(folder.Read("velomi.mem"), std::string("\x02\x00", 2)) << counterFile;
    EXPECT_EQ(FolderNames(), (std::set<std::string>{"1.fid", "2.fid", "velomi.mem"})) << counterFile;
  }
}

TEST(SaveDefinition, CounterWrapsAndSkipsPastTheWrap) {
  test::TempFolder folder;
  folder.Write("-32768.fid", "Taken\r\n");
  SaveRun run("W{enter}");
  // One past 32767 wraps to -32768, which is taken, so the view gets -32767. As sixteen bits that
  // is 0x8001, stored as 01 80.
  run.h.s.saveCounter = 32767;
  EXPECT_EQ(run.Run(), -1);
  EXPECT_EQ(run.h.s.saveCounter, -32767);
  EXPECT_TRUE(folder.Has("-32767.fid"));
  EXPECT_EQ(folder.Read("velomi.mem"), std::string("\x01\x80", 2));
  EXPECT_EQ(folder.Read("-32768.fid"), "Taken\r\n");
}

TEST(SaveDefinition, AFailedSaveSaysSoAndChangesNothing) {
  // Each step of the write fails in turn, and one expectation covers them all: box shown, old
  // counter kept, no new name in the folder.
  struct Case {
    const char* name;
    files::Faults faults;
  } cases[] = {
      {"create", {.failCreate = true}},
      {"write", {.failWrite = true}},
      {"rename", {.failRename = true}},
      {"close", {.failClose = true}},
      // The same where the file system makes no unnamed files, through a named temporary file.
      {"create, named", {.failCreate = true, .noUnnamedFiles = true}},
      {"write, named", {.failWrite = true, .noUnnamedFiles = true}},
      {"rename, named", {.failRename = true, .noUnnamedFiles = true}},
      {"close, named", {.failClose = true, .noUnnamedFiles = true}},
  };
  const std::string row = MessageRow();
  for (const auto& c : cases) {
    test::TempFolder folder;
    folder.Write("velomi.mem", std::string("\x07\x00", 2));
    FaultGuard guard;
    // View and Enter give the title, {shot:box} records the screen while the box is up, and x
    // closes the box and so becomes the last key.
    SaveRun run("View{enter}{shot:box}x");
    run.h.s.saveCounter = 7;
    // Set only now, so that writing velomi.mem and building the run are not affected, and cleared
    // straight after the run for the checks that read the folder.
    files::InjectedFaults() = c.faults;
    EXPECT_EQ(run.Run(), -1) << c.name;  // the program goes on
    files::InjectedFaults() = {};
    EXPECT_TRUE(run.boxShown) << c.name;
    EXPECT_EQ(run.shotText, row) << c.name;
    EXPECT_EQ(run.h.s.saveCounter, 7) << c.name;
    EXPECT_EQ(run.h.s.lastKey, 'x') << c.name;
    EXPECT_EQ(run.h.s.nameBoxSaveMode, 0) << c.name;
    EXPECT_TRUE(run.Restored()) << c.name;
    EXPECT_EQ(folder.Read("velomi.mem"), std::string("\x07\x00", 2)) << c.name;
    EXPECT_EQ(FolderNames(), std::set<std::string>{"velomi.mem"}) << c.name;
  }
}

TEST(SaveDefinition, TheFailureBoxSpeaksTheLanguageOfTheRun) {
  // Makes sure that the two messages differ in the sampled row; otherwise the comparison in the
  // loop could not tell the languages apart.
  EXPECT_NE(MessageRow("Could not save"), MessageRow());
  for (Language language : {Language::kSwedish, Language::kEnglish}) {
    test::TempFolder folder;
    folder.Write("velomi.mem", std::string("\x07\x00", 2));
    FaultGuard guard;
    SaveRun run("View{enter}{shot:box}x");
    run.h.io->SetLanguage(language);
    files::InjectedFaults() = {.failRename = true};
    EXPECT_EQ(run.Run(), -1);
    files::InjectedFaults() = {};
    EXPECT_TRUE(run.boxShown);
    EXPECT_EQ(run.shotText, MessageRow(language == Language::kEnglish ? "Could not save" : "Kunde inte spara"));
    EXPECT_TRUE(run.Restored());
    EXPECT_EQ(FolderNames(), std::set<std::string>{"velomi.mem"});
  }
}

TEST(SaveDefinition, FolderThatTakesNoFiles) {
  // A folder without write permission (not enforced for a privileged user), and a folder that
  // has been removed while the program runs in it.
  for (bool removed : {false, true}) {
    test::TempFolder folder;
    folder.Write("velomi.mem", std::string("\0\0", 2));
    if (removed) {
      // The process keeps the removed folder as its current one, but no file can be created in it
      // any more.
      std::filesystem::remove_all(folder.path());
    } else {
      ::chmod(".", 0555);
      // The mode bits do not bind a privileged user, for whom the save would succeed, so the case
      // is left out and a note printed.
      if (::access(".", W_OK) == 0) {
        ::chmod(".", 0755);
        std::cout << "[   NOTE   ] the folder stays writable for this user; permission case not run\n";
        continue;
      }
    }
    SaveRun run("View{enter}{shot:box}{space}");
    const int code = run.Run();
    // Write permission returns before the checks, because the folder's entries cannot be removed
    // without it.
    if (!removed) ::chmod(".", 0755);
    EXPECT_EQ(code, -1) << removed;
    EXPECT_TRUE(run.boxShown) << removed;
    EXPECT_EQ(run.h.s.saveCounter, 0) << removed;
    EXPECT_EQ(run.h.s.lastKey, ' ') << removed;
    EXPECT_TRUE(run.Restored()) << removed;
    if (!removed) {
      EXPECT_EQ(FolderNames(), std::set<std::string>{"velomi.mem"});
    }
  }
}

TEST(SaveDefinition, CounterFileFailureKeepsTheSavedView) {
  test::TempFolder folder;
  // A folder with something in it cannot be replaced by renaming a file over it, so writing the
  // counter fails after the view has its name.
  std::filesystem::create_directories("velomi.mem/inside");  // cannot be replaced by a file
  SaveRun run("Kept{enter}");
  EXPECT_EQ(run.Run(), -1);  // no message: the view is saved
  EXPECT_EQ(folder.Read("1.fid").substr(0, 6), "Kept\r\n");
  // The counter in the program moves on although its file could not be written, so a second save
  // in the same run would start looking at 2.
  EXPECT_EQ(run.h.s.saveCounter, 1);
  EXPECT_TRUE(run.Restored());
  EXPECT_EQ(FolderNames(), (std::set<std::string>{"1.fid", "velomi.mem"}));
}

TEST(SaveDefinition, EveryNumberTakenEndsInAFailedSave) {
  test::TempFolder folder;
  folder.Write("velomi.mem", std::string("\x05\x00", 2));
  // Takes all 65536 values of the sixteen-bit counter. The search has to stop after one full round
  // instead of circling for ever; each temporary stream closes its empty file at the end of its
  // statement.
  for (int n = -32768; n <= 32767; ++n) std::ofstream(std::to_string(n) + ".fid");
  SaveRun run("Full{enter}{shot:box}q");
  run.h.s.saveCounter = 5;
  EXPECT_EQ(run.Run(), -1);
  EXPECT_TRUE(run.boxShown);
  EXPECT_EQ(run.h.s.saveCounter, 5);
  EXPECT_EQ(folder.Read("velomi.mem"), std::string("\x05\x00", 2));
  // The first number tried, 6, must still be the empty file made above.
  EXPECT_EQ(folder.Read("6.fid"), "");
}

TEST(LoadDefinition, SavedStartViewLoadsBack) {
  test::TempFolder folder;
  folder.Write("velomi.mem", std::string("\0\0", 2));
  SaveRun save("Start{enter}");
  // The values set from here on differ from the start view, so a field that is not written or not
  // read back shows as a mismatch.
  save.h.s.fractalType = 2;
  save.h.s.cRe = -0.8;
  save.h.s.cIm = 0.156;
  save.h.s.insideMethod = 3;
  save.h.s.outsideMethod = 4;
  save.h.s.width = 320;
  save.h.s.height = 200;
  save.h.s.left = -1.6;
  save.h.s.top = 1.1;
  save.h.s.step = 0.01;
  save.h.s.maxIter = 250;
  SetPaletteName(save.h.s, "BLUE.PAL");
  ASSERT_EQ(save.Run(), -1);

  test::Harness load;
  ASSERT_TRUE(LoadFractalDefinition(load.s, *load.io, "1.fid"));
  // Type 2 is written as 102 and stays 102 when loaded. The parameter, saved from cRe and cIm,
  // comes back in savedParamRe and savedParamIm.
  EXPECT_EQ(load.s.fractalType, 102);
  EXPECT_EQ(load.s.left, -1.6);
  EXPECT_EQ(load.s.top, 1.1);
  EXPECT_EQ(load.s.step, 0.01);
  EXPECT_EQ(load.s.insideMethod, 3);
  EXPECT_EQ(load.s.outsideMethod, 4);
  EXPECT_EQ(load.s.width, 320);
  EXPECT_EQ(load.s.height, 200);
  EXPECT_EQ(load.s.paletteName.str(), "BLUE.PAL");
  EXPECT_EQ(load.s.savedParamRe, -0.8);
  EXPECT_EQ(load.s.savedParamIm, 0.156);
  EXPECT_EQ(load.s.maxIter, 250);

  // The start-up view, type 101, keeps the parameter loaded before.
  folder.Write("2.fid", kStartViewFile);
  // The file was written as 2.fid, so the lookup must ignore case. Loading into the same state
  // shows which fields the second file replaces.
  ASSERT_TRUE(LoadFractalDefinition(load.s, *load.io, "2.FID"));
  EXPECT_EQ(load.s.fractalType, 101);
  EXPECT_EQ(load.s.left, -2.5);
  EXPECT_EQ(load.s.top, 1.875);
  EXPECT_EQ(load.s.step, 0.0078125);
  EXPECT_EQ(load.s.width, 640);
  EXPECT_EQ(load.s.height, 480);
  EXPECT_EQ(load.s.maxIter, 69);
  EXPECT_EQ(load.s.paletteName.str(), "VELOMI.PAL");
  EXPECT_EQ(load.s.savedParamRe, -0.8);
  EXPECT_EQ(load.s.savedParamIm, 0.156);
}

TEST(LoadDefinition, ReadingRules) {
  // Missing or malformed lines read as 0 or empty. Leading blanks are accepted, trailing ones are
  // not, and lines may end in LF alone. Only the first twenty characters of a line count, so
  // twenty zeros before 640 give 0 and the long palette name loses its end. Integers are narrowed
  // to their field: 70000 becomes 70000 - 65536 = 4464 as a width, and -1 becomes 255 as a method.
  struct Case {
    const char* name;
    std::string file;
    int type, inside, outside, width, height, maxIter;
    double left, top, step, re, im;
    const char* palette;
  } cases[] = {
      {"five lines", "T\r\n2\r\n-1.5\r\n1\r\n0.01\r\n", 2, 0, 0, 0, 0, 0, -1.5, 1, 0.01, 0, 0, ""},
      {"five lines of type 101", "T\r\n101\r\n-1.5\r\n1\r\n0.01", 101, 0, 0, 0, 0, 0, -1.5, 1, 0.01, 9, 9, ""},
      {"long title and lines",
       "Titel med tjugofem tecken\n102\n-0.123456789012345678901\n   1.5\n1.5E-3\n1\n2\n"
       "00000000000000000000640\n480\nEN_MYCKET_LANG_PALETT.PAL\n0.1\n-0.2\n100\n",
       102, 1, 2, 0, 480, 100, -0.12345678901234567, 1.5, 1.5e-3, 0.1, -0.2, "EN_MYCKET_LANG_PALET"},
      {"garbage", "X\r\n1O1\r\n1,5\r\n2.5 \r\nabc\r\n+3\r\n-1\r\n70000\r\n99999999999\r\n\r\n.\r\n1e400\r\n12x\r\n", 0,
       3, 255, 4464, 0, 0, 0, 0, 0, 0, 0, ""},
      {"negative width", "N\r\n105\r\n0\r\n0\r\n0\r\n257\r\n1\r\n-640\r\n-1\r\nP\r\n-0.0\r\n2\r\n-5", 105, 1, 1, -640,
       -1, -5, 0, 0, 0, -0.0, 2, "P"},
      {"empty file", "", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, ""},
  };
  for (const auto& c : cases) {
    test::TempFolder folder;
    folder.Write("x.fid", c.file);
    test::Harness h;
    test::SetStartDefaults(h.s);
    // 9 marks a parameter that was not touched: type 101 keeps it, while the other types replace
    // it, with 0 if the lines are missing.
    h.s.savedParamRe = 9;
    h.s.savedParamIm = 9;
    // Even an empty or garbled file counts as loaded; the next test has the cases that return
    // false.
    ASSERT_TRUE(LoadFractalDefinition(h.s, *h.io, "x.fid")) << c.name;
    EXPECT_EQ(h.s.fractalType, c.type) << c.name;
    EXPECT_EQ(h.s.insideMethod, c.inside) << c.name;
    EXPECT_EQ(h.s.outsideMethod, c.outside) << c.name;
    EXPECT_EQ(h.s.width, c.width) << c.name;
    EXPECT_EQ(h.s.height, c.height) << c.name;
    EXPECT_EQ(h.s.maxIter, c.maxIter) << c.name;
    EXPECT_EQ(h.s.left, c.left) << c.name;
    EXPECT_EQ(h.s.top, c.top) << c.name;
    EXPECT_EQ(h.s.step, c.step) << c.name;
    EXPECT_EQ(h.s.savedParamRe, c.re) << c.name;
    EXPECT_EQ(h.s.savedParamIm, c.im) << c.name;
    EXPECT_EQ(h.s.paletteName.str(), c.palette) << c.name;
  }
}

TEST(LoadDefinition, MissingOrUnreadableFileChangesNothing) {
  test::TempFolder folder;
  folder.Write("1.fid", kStartViewFile);
  for (bool unreadable : {false, true}) {
    FaultGuard guard;
    test::Harness h;
    test::SetStartDefaults(h.s);
    h.s.fractalType = 2;
    h.s.width = 320;
    h.s.savedParamRe = 0.5;
    SetPaletteName(h.s, "A.PAL");
    // The first round asks for 2.fid, which does not exist; the second asks for 1.fid, which
    // exists but fails when read.
    files::InjectedFaults().failRead = unreadable;
    EXPECT_FALSE(LoadFractalDefinition(h.s, *h.io, unreadable ? "1.fid" : "2.fid"));
    // A line longer than any saved view has: no saved view, the choice is cancelled.
    folder.Write("3.fid", "Long\r\n102\r\n" + std::string(5000, '1') + "\r\n");
    EXPECT_FALSE(LoadFractalDefinition(h.s, *h.io, "3.fid"));
    // The type line of 3.fid, 102, comes before its overlong line, so a type still at 2 shows that
    // nothing is stored before the whole file has been accepted.
    EXPECT_EQ(h.s.fractalType, 2);
    EXPECT_EQ(h.s.width, 320);
    EXPECT_EQ(h.s.savedParamRe, 0.5);
    EXPECT_EQ(h.s.paletteName.str(), "A.PAL");
  }
}

}  // namespace
}  // namespace velomi
