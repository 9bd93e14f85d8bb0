#include "core/startup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/files.h"
#include "support/expected_fields.h"
#include "support/harness.h"

namespace velomi {
namespace {

void WriteFid(const test::TempFolder& folder, const std::string& name, const std::string& title) {
  folder.Write(name, title + "\r\n101\r\n-2.5\r\n");
}

TEST(Catalogue, BuiltInKindsFillTheFirstTenCells) {
  test::TempFolder folder;
  test::Harness h;
  BuildCatalogue(h.s, *h.io);
  for (int k = 0; k < 10; ++k) {
    const CatalogueEntry& cell = h.s.catalogue[k % 4][k / 4];
    EXPECT_EQ(cell.title.str(), test::kBuiltInTitles[k]);
    EXPECT_TRUE(cell.fileName.empty());
  }
  EXPECT_TRUE(h.s.catalogue[2][2].title.empty());
  EXPECT_EQ(h.s.firstFreeColumn, 2);
  EXPECT_EQ(h.s.firstFreeRow, 2);
}

TEST(Catalogue, SavedViewsFollowFromCellTwoTwoInNameOrder) {
  test::TempFolder folder;
  // Natural order: 2 before 10, letter case ignored in the pattern.
  WriteFid(folder, "10.fid", "Tio");
  WriteFid(folder, "2.fid", "Tv\x86");
  WriteFid(folder, "3.FID", "Tre");
  WriteFid(folder, "4.fid", "Fyra");
  WriteFid(folder, "5.fid", "Fem");
  folder.Write("6.fidx", "not a view\r\n");
  std::filesystem::create_directory("7.fid");
  test::Harness h;
  BuildCatalogue(h.s, *h.io);
  struct Cell {
    int column, row;
    const char* title;
    const char* fileName;
  };
  const Cell expected[] = {
      {2, 2, "Tv\x86", "2.fid"}, {3, 2, "Tre", "3.FID"},  {0, 3, "Fyra", "4.fid"},
      {1, 3, "Fem", "5.fid"},    {2, 3, "Tio", "10.fid"},
  };
  for (const Cell& c : expected) {
    const CatalogueEntry& cell = h.s.catalogue[c.column][c.row];
    EXPECT_EQ(cell.title.str(), c.title);
    EXPECT_EQ(cell.fileName.str(), c.fileName);
    EXPECT_EQ(cell.diskName, c.fileName);
  }
  EXPECT_EQ(h.s.firstFreeColumn, 3);
  EXPECT_EQ(h.s.firstFreeRow, 3);
  EXPECT_TRUE(h.s.catalogue[3][3].title.empty());
  EXPECT_EQ(h.s.enteredName.str(), "Tio");  // the scan reads each title through enteredName
}

TEST(Catalogue, TitlesAndNamesAreCutDiskNameKeptWhole) {
  test::TempFolder folder;
  WriteFid(folder, "1.fid", "abcdefghijklmnopqrstuvwxy");  // 25 characters
  folder.Write("2.fid", "");                               // empty file: empty title
  folder.Write("3.fid", "Bara en rad");                    // no line end
  WriteFid(folder, "averylongname-4.fid", "L\x86ng");
  test::Harness h;
  BuildCatalogue(h.s, *h.io);
  EXPECT_EQ(h.s.catalogue[2][2].title.str(), "abcdefghijklmnopqrst");
  EXPECT_EQ(h.s.catalogue[3][2].title.str(), "");
  EXPECT_EQ(h.s.catalogue[0][3].title.str(), "Bara en rad");
  EXPECT_EQ(h.s.catalogue[1][3].title.str(), "L\x86ng");
  EXPECT_EQ(h.s.catalogue[1][3].fileName.str(), "averylongname");
  EXPECT_EQ(h.s.catalogue[1][3].diskName, "averylongname-4.fid");
}

TEST(Catalogue, FullGridStopsTheScan) {
  test::TempFolder folder;
  for (int n = 1; n <= 40; ++n) WriteFid(folder, std::to_string(n) + ".fid", "Vy " + std::to_string(n));
  test::Harness h;
  BuildCatalogue(h.s, *h.io);
  EXPECT_EQ(h.s.catalogue[2][2].title.str(), "Vy 1");
  EXPECT_EQ(h.s.catalogue[3][10].title.str(), "Vy 34");
  EXPECT_EQ(h.s.catalogue[3][10].fileName.str(), "34.fid");
  EXPECT_EQ(h.s.firstFreeColumn, 0);
  EXPECT_EQ(h.s.firstFreeRow, 11);
  EXPECT_EQ(h.s.enteredName.str(), "Vy 34");  // files beyond the grid are not read
  EXPECT_EQ(h.s.catalogue[0][0].title.str(), "Mandelbrot");
}

TEST(Catalogue, ViewsThatCannotBeReadAreNotListed) {
  // One saved view cannot be read, and the names of three more are no files: a folder, a FIFO and
  // a dangling link. The start goes on to the setup screen and lists the readable views only.
  test::TempFolder folder;
  WriteFid(folder, "1.fid", "Ett");
  WriteFid(folder, "2.fid", "Tv\x86");
  WriteFid(folder, "6.fid", "Sex");
  std::filesystem::create_directory("3.fid");
  ASSERT_EQ(::mkfifo("4.fid", 0644), 0);
  std::filesystem::create_symlink("missing", "5.fid");
  test::Harness h;
  files::InjectedFaults().failReadOf = "2.fid";
  const int code = h.Run(StartUp);
  files::InjectedFaults() = {};
  EXPECT_EQ(code, 0);  // the script ran out on the setup screen
  EXPECT_FALSE(h.io->InGraphics());
  std::string banner;
  for (int column = 42; column < 42 + 30; ++column) banner += static_cast<char>(h.io->text.At(column, 25).ch);
  EXPECT_EQ(banner, "velomi 1.0 - fraktalutforskare");
  EXPECT_EQ(h.s.catalogue[2][2].fileName.str(), "1.fid");
  EXPECT_EQ(h.s.catalogue[3][2].fileName.str(), "6.fid");
  EXPECT_EQ(h.s.catalogue[3][2].title.str(), "Sex");
  EXPECT_TRUE(h.s.catalogue[0][3].fileName.empty());
  EXPECT_EQ(h.s.firstFreeColumn, 0);
  EXPECT_EQ(h.s.firstFreeRow, 3);
}

TEST(StartUp, DefaultsThenSetupScreenThenViewLoop) {
  test::TempFolder folder;
  test::Harness h(" ");
  EXPECT_EQ(h.Run(StartUp), 0);  // the script ran out in the view loop
  const ProgramState& s = h.s;
  test::ExpectFields(s, *h.io, test::kStartView);
  // The picture drawn leaves the last pixel's point, scan (641, 480), and the iterate restarted
  // from the parameter.
  EXPECT_EQ(s.cRe, 2.5078125);
  EXPECT_EQ(s.cIm, -1.875);
  EXPECT_EQ(s.zIm, 0);
  EXPECT_EQ(s.lastKey, ' ');
  EXPECT_TRUE(h.io->InGraphics());
  EXPECT_EQ(h.io->gfx.Mode(), 2);
}

TEST(StartUp, ReadsTheCounterAndLoadsThePalette) {
  test::TempFolder folder;
  folder.Write("velomi.mem", std::string("\x07\x00", 2));
  std::string pal(768, '\x00');
  pal[3 * 200 + 1] = 42;
  folder.Write("VELOMI.PAL", pal);
  test::Harness h(" ");
  EXPECT_EQ(h.Run(StartUp), 0);
  EXPECT_EQ(h.s.saveCounter, 7);
  EXPECT_EQ(h.io->gfx.Dac()[200].green, 42);
  EXPECT_EQ(h.s.counter, 1);  // the loader leaves 255; the picture drawn after it, its last pixel's count
}

TEST(StartUp, MissingOrShortCounterFileStartsAtZero) {
  for (const bool shortFile : {false, true}) {
    test::TempFolder folder;
    if (shortFile) folder.Write("velomi.mem", "\x07");
    test::Harness h(" ");
    EXPECT_EQ(h.Run(StartUp), 0);
    EXPECT_EQ(h.s.saveCounter, 0);
    EXPECT_TRUE(h.io->InGraphics());
  }
}

TEST(StartUp, QOnTheSetupScreenEndsInTextMode) {
  test::TempFolder folder;
  test::Harness h("Q");
  EXPECT_EQ(h.Run(StartUp), 0);
  EXPECT_FALSE(h.io->InGraphics());
  EXPECT_EQ(h.s.lastKey, 'Q');
}

// The view loop over a picture in graphics mode; type 103 has no renderer.
struct ViewLoop : ::testing::Test {
  test::TempFolder folder;
  std::unique_ptr<test::Harness> h;
  int Run(const std::string& keys, int type = 103) {
    h = std::make_unique<test::Harness>(keys);
    test::SetStartDefaults(h->s);
    h->s.fractalType = static_cast<i16>(type);
    h->io->InitGraph(2);
    return h->Run(RunViewLoop);
  }
};

TEST_F(ViewLoop, TypeWithoutRendererGoesStraightToTheKeys) {
  EXPECT_EQ(Run("x"), 0);
  EXPECT_EQ(h->s.lastKey, 'x');
  EXPECT_EQ(h->frontEnd->KeysRead(), 1u);
  EXPECT_TRUE(h->io->InGraphics());
}

TEST_F(ViewLoop, InfoKeysSetInfoShown) {
  for (const char* keys : {"i", "I", "{pgup}"}) {
    EXPECT_EQ(Run(keys), 0);
    EXPECT_EQ(h->s.infoShown, 1) << keys;
  }
  for (const char* keys : {"{up}", "h", "{pgdn}"}) {
    EXPECT_EQ(Run(keys), 0);
    EXPECT_EQ(h->s.infoShown, 0) << keys;
  }
}

TEST_F(ViewLoop, SetupKeysOpenTheSetupScreen) {
  for (const char* keys : {"o", "O", "q", "Q", "{end}", "{pgdn}"}) {
    EXPECT_EQ(Run(keys), 0);
    EXPECT_FALSE(h->io->InGraphics()) << keys;  // waiting on the setup screen
  }
  for (const char* keys : {"x", "W", "{home}", "{up}", "{pgup}", "{left}"}) {
    EXPECT_EQ(Run(keys), 0);
    EXPECT_TRUE(h->io->InGraphics()) << keys;
  }
}

TEST_F(ViewLoop, SetupScreenLeftWithSpaceStartsGraphicsAgain) {
  EXPECT_EQ(Run("o{space}"), 0);
  EXPECT_TRUE(h->io->InGraphics());
  EXPECT_EQ(h->s.lastKey, ' ');
  EXPECT_EQ(h->io->gfx.Mode(), 2);
}

TEST_F(ViewLoop, JuliaPickerOnlyFromTheTypesThatHaveIt) {
  // The picker opens on j and accepts its point on Space; elsewhere the Space just redraws.
  for (const int type : {1, 5, 6, 101, 105, 106}) {
    EXPECT_EQ(Run("j ", type), 0);
    EXPECT_EQ(h->s.juliaPicked, 1) << type;
    EXPECT_EQ(h->s.fractalType, 2) << type;
  }
  for (const int type : {2, 3, 4, 7, 10, 102, 103, 104, 107, 110}) {
    EXPECT_EQ(Run("J ", type), 0);
    EXPECT_EQ(h->s.juliaPicked, 0) << type;
    EXPECT_EQ(h->s.fractalType, type);
  }
}

TEST_F(ViewLoop, FinishedRendererBackFromSetupDrawsAgainAtOnce) {
  // quitToSetup from a renderer is cleared and the picture drawn again without a key.
  h = std::make_unique<test::Harness>("x");
  test::SetStartDefaults(h->s);
  h->s.fractalType = 103;
  h->s.quitToSetup = 1;
  h->io->InitGraph(2);
  EXPECT_EQ(h->Run(RunViewLoop), 0);
  EXPECT_EQ(h->s.quitToSetup, 0);
  EXPECT_EQ(h->s.lastKey, 'x');
}

TEST_F(ViewLoop, LowerCaseWAndSpaceRedrawUpperCaseWDoesNot) {
  // Every finished escape-time picture ends with stop sound, so it counts the pictures drawn.
  const struct {
    const char* keys;
    std::uint64_t pictures;
  } cases[] = {{"x", 1}, {"w", 2}, {"W", 1}, {" ", 2}, {"wW w", 4}, {"{code:0}w", 2}};
  for (const auto& c : cases) {
    h = std::make_unique<test::Harness>(c.keys);
    test::SetStartDefaults(h->s);
    h->s.width = 40;
    h->s.height = 30;
    h->io->InitGraph(2);
    EXPECT_EQ(h->Run(RunViewLoop), 0) << c.keys;
    EXPECT_EQ(h->io->StopSoundCount(), c.pictures) << c.keys;
  }
}

TEST_F(ViewLoop, SetupScreenEndsTheProgramOnQ) {
  EXPECT_EQ(Run("oq"), 0);
  EXPECT_FALSE(h->io->InGraphics());
  EXPECT_EQ(h->s.lastKey, 'q');
}

}  // namespace
}  // namespace velomi
