// File faults met by the whole program: a save that cannot be written, a counter file that cannot
// be replaced, a saved view or palette that cannot be read, a folder that takes no files. Each
// time the program goes on, and nothing on disk or in memory is lost.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <string>

#include "core/startup.h"
#include "platform/files.h"
#include "support/harness.h"

namespace velomi {
namespace {

namespace fs = std::filesystem;

const char* const kJuliaView =
    "Julia\r\n102\r\n-2.50000000000000000\r\n1.875000000000000000\r\n0.031250000000000000\r\n1\r\n1\r\n160\r\n"
    "120\r\nFIRE.PAL\r\n-0.70000000000000000\r\n0.270150000000000000\r\n69\r\n";

// The shipped palettes, velomi.mem holding 3 and one saved view, 1.fid, in the current folder.
void SeedFolder(const test::TempFolder& folder) {
  for (const auto& e : fs::directory_iterator(fs::path(VELOMI_SOURCE_DIR) / "data"))
    if (e.path().extension() == ".PAL") fs::copy_file(e.path(), folder.path() / e.path().filename());
  folder.Write("velomi.mem", std::string("\x03\x00", 2));
  folder.Write("1.fid", kJuliaView);
}

// Every file of the folder (hidden temporary files included) with its content.
std::map<std::string, std::string> Snapshot(const test::TempFolder& folder) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(folder.path()))
    files[e.path().filename().string()] = folder.Read(e.path().filename().string());
  return files;
}

// A run of the whole program in which {shot:fail} switches the given faults on, just before the
// key that follows it, and every other shot switches them off; `seen` is told of every shot.
struct FaultyRun {
  FaultyRun(const std::string& keys, files::Faults faults,
            std::function<void(const std::string&, const ProgramState&, const Platform&)> seen = {})
      : h(keys, 40) {
    h.frontEnd->onShot = [this, faults, seen](const std::string& name) {
      files::InjectedFaults() = name == "fail" ? faults : files::Faults{};
      if (seen) seen(name, h.s, *h.io);
    };
  }
  ~FaultyRun() { files::InjectedFaults() = {}; }
  int Run() { return h.Run(StartUp); }

  test::Harness h;
};

std::string Colours(const Platform& io) {
  std::string rgb;
  for (const DacEntry& e : io.gfx.Dac())
    rgb += {static_cast<char>(e.red), static_cast<char>(e.green), static_cast<char>(e.blue)};
  return rgb;
}

TEST(FileFaults, AFailedSaveLosesNothingAndTheNextSaveWorks) {
  struct Case {
    const char* name;
    files::Faults faults;
  } cases[] = {
      {"create", {.failCreate = true}},
      {"write", {.failWrite = true}},
      {"rename", {.failRename = true}},
      {"close", {.failClose = true}},
  };
  for (const auto& c : cases) {
    test::TempFolder folder;
    SeedFolder(folder);
    const auto before = Snapshot(folder);
    // Start, draw, save (refused: the box waits for a key), redraw, save again, back to the setup
    // screen and into the picture once more.
    int counterWhenFailing = -1;
    FaultyRun run(" {shot:fail}SView{enter}x{shot:ok}wSAgain{enter}o ", c.faults,
                  [&](const std::string& name, const ProgramState& s, const Platform&) {
                    if (name == "ok") counterWhenFailing = s.saveCounter;
                  });
    EXPECT_EQ(run.Run(), 0) << c.name;  // the script ran to its end
    EXPECT_EQ(counterWhenFailing, 3) << c.name;
    EXPECT_EQ(run.h.s.saveCounter, 4) << c.name;  // the failed save did not use up a number
    auto after = Snapshot(folder);
    ASSERT_EQ(after.count("4.fid"), 1u) << c.name;
    EXPECT_EQ(after["4.fid"].substr(0, 9), "Again\r\n10") << c.name;
    EXPECT_EQ(after["velomi.mem"], std::string("\x04\x00", 2)) << c.name;
    after.erase("4.fid");
    after.erase("velomi.mem");
    auto kept = before;
    kept.erase("velomi.mem");
    EXPECT_EQ(after, kept) << c.name;  // palettes and 1.fid as they were, no temporary file
  }
}

TEST(FileFaults, CounterFileThatCannotBeReplacedKeepsEverySave) {
  // velomi.mem is a folder: it reads as no counter and no save can replace it. Each view is still
  // saved, under a number of its own.
  test::TempFolder folder;
  SeedFolder(folder);
  fs::remove(folder.path() / "velomi.mem");
  fs::create_directory(folder.path() / "velomi.mem");
  test::Harness h(" SOne{enter}wSTwo{enter}wSThree{enter}", 40);
  EXPECT_EQ(h.Run(StartUp), 0);
  EXPECT_EQ(folder.Read("1.fid"), kJuliaView);
  EXPECT_EQ(folder.Read("2.fid").substr(0, 5), "One\r\n");
  EXPECT_EQ(folder.Read("3.fid").substr(0, 5), "Two\r\n");
  EXPECT_EQ(folder.Read("4.fid").substr(0, 7), "Three\r\n");
  EXPECT_EQ(h.s.saveCounter, 4);
  EXPECT_TRUE(fs::is_directory(folder.path() / "velomi.mem"));
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder.path())) names.insert(e.path().filename().string());
  for (const auto& n : names) EXPECT_NE(n.rfind(".velomi-", 0), 0u) << n;  // no temporary left
}

TEST(FileFaults, UnreadableSavedViewInTheChooserChangesNothing) {
  test::TempFolder folder;
  SeedFolder(folder);
  // Into the chooser, down to cell (2, 2), where 1.fid is listed, and confirm it while reads
  // fail: the chooser ends as on q. Then the same again with reads working.
  ProgramState afterFailure;
  FaultyRun run("{enter}{down}{down}{right}{right}{shot:fail}{enter}{shot:ok}{enter}{down}{down}{right}{right}{enter}",
                {.failRead = true}, [&](const std::string& name, const ProgramState& s, const Platform&) {
                  if (name == "ok") afterFailure = s;
                });
  EXPECT_EQ(run.Run(), 0);
  EXPECT_EQ(afterFailure.fractalType, 1);
  EXPECT_EQ(afterFailure.width, 640);
  EXPECT_EQ(afterFailure.height, 480);
  EXPECT_EQ(afterFailure.left, -2.5);
  EXPECT_EQ(afterFailure.step, 0.0078125);
  EXPECT_EQ(afterFailure.paletteName.str(), "VELOMI.PAL");
  EXPECT_EQ(afterFailure.rememberedColumn, 0);
  EXPECT_EQ(afterFailure.rememberedRow, 0);
  EXPECT_EQ(afterFailure.chooserColumn, 0);
  EXPECT_EQ(afterFailure.chooserRow, 0);
  // Read again without the fault, the view loads.
  EXPECT_EQ(run.h.s.fractalType, 102);
  EXPECT_EQ(run.h.s.width, 160);
  EXPECT_EQ(run.h.s.paletteName.str(), "FIRE.PAL");
  EXPECT_EQ(folder.Read("1.fid"), kJuliaView);
}

TEST(FileFaults, UnreadablePaletteKeepsTheColours) {
  test::TempFolder folder;
  SeedFolder(folder);
  std::string coloursBefore, coloursAfter, nameAfter;
  FaultyRun run(" x{shot:fail}LFIRE.PAL{enter}{shot:after}LFIRE.PAL{enter}", {.failRead = true},
                [&](const std::string& name, const ProgramState& s, const Platform& io) {
                  (name == "fail" ? coloursBefore : coloursAfter) = Colours(io);
                  nameAfter = s.paletteName.str();
                });
  EXPECT_EQ(run.Run(), 0);
  EXPECT_EQ(coloursBefore, folder.Read("VELOMI.PAL"));
  EXPECT_EQ(coloursAfter, coloursBefore);
  EXPECT_EQ(nameAfter, "VELOMI.PAL");
  // Read again without the fault, the palette loads.
  EXPECT_EQ(run.h.s.paletteName.str(), "FIRE.PAL");
  EXPECT_EQ(Colours(*run.h.io), folder.Read("FIRE.PAL"));
}

TEST(FileFaults, FolderThatTakesNoFiles) {
  test::TempFolder folder;
  SeedFolder(folder);
  const auto before = Snapshot(folder);
  ::chmod(folder.path().c_str(), 0555);
  if (::access(folder.path().c_str(), W_OK) == 0) {
    ::chmod(folder.path().c_str(), 0755);
    // A privileged user writes anyway; the injected faults above stand for this case.
    GTEST_SKIP() << "the folder stays writable for this user";
  }
  test::Harness h(" SView{enter}{space}wSAgain{enter}{space}o ", 40);
  const int code = h.Run(StartUp);
  ::chmod(folder.path().c_str(), 0755);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(h.s.saveCounter, 3);
  EXPECT_EQ(Snapshot(folder), before);
}

}  // namespace
}  // namespace velomi
