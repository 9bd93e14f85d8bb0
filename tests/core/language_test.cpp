// The language changes only what is shown: the same keys give the same program state, the same
// files and, once the panels have closed, the same picture in Swedish and in English.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/startup.h"
#include "core/state_dump.h"
#include "core/texts.h"
#include "setup/setup_fixture.h"
#include "support/harness.h"

namespace velomi {
namespace {

struct Outcome {
  int code = 0;
  std::string state;
  std::map<std::string, std::string> files;
  std::vector<std::uint8_t> pixels;
  std::string screen;  // the characters of the text screen
  bool graphics = false;
};

Outcome RunIn(Language language, const std::string& keys, long patience) {
  test::TempFolder folder;
  for (const char* palette : {"VELOMI.PAL", "FIRE.PAL", "OCEAN.PAL"})
    std::filesystem::copy_file(std::filesystem::path(VELOMI_SOURCE_DIR) / "data" / palette, folder.path() / palette);
  test::Harness h(keys, patience);
  h.io->SetLanguage(language);
  Outcome o;
  o.code = h.Run(StartUp);
  o.state = StateDumpJson(h.s, *h.io);
  for (const auto& e : std::filesystem::directory_iterator(folder.path()))
    o.files[e.path().filename().string()] = folder.Read(e.path().filename().string());
  o.graphics = h.io->InGraphics();
  if (o.graphics) o.pixels = h.io->gfx.Pixels();
  for (const TextConsole::Cell& cell : h.io->text.Cells()) o.screen += static_cast<char>(cell.ch);
  return o;
}

TEST(Language, SameKeysSameStateFilesAndPicture) {
  const struct {
    const char* what;
    const char* keys;
    long patience;
  } runs[] = {
      {"setup fields",
       "{down}{down}{down}{down}{right}{right}{down}{left}{down}-0.25{enter}{down}0.5{enter}{down}{right}",
       ScriptedFrontEnd::kDefaultPatience},
      // A small picture with the help and info panels, a save and a palette load over it.
      {"panels and a save", "{down}64{enter}{down}48{enter} hqiqsAbc{enter}lFIRE.PAL{enter}", 40},
      {"a Julia pick and a zoom", "{down}64{enter}{down}48{enter} j{right}{right}{space}z{enter}{space}",
       ScriptedFrontEnd::kDefaultPatience},
      // The fern from the chooser, one coefficient edited, a palette chosen, the chooser cancelled.
      {"choosers and the IFS editor",
       "{enter}{down}{right}{right}{enter}{down}{down}{down}{down}{enter}{down}0.5{enter}{space}"
       "{down}{down}{down}{enter}{right}{enter}{enter}{right}{down}q",
       ScriptedFrontEnd::kDefaultPatience},
  };
  for (const auto& run : runs) {
    const Outcome sv = RunIn(Language::kSwedish, run.keys, run.patience);
    const Outcome en = RunIn(Language::kEnglish, run.keys, run.patience);
    EXPECT_EQ(sv.code, en.code) << run.what;
    EXPECT_EQ(sv.state, en.state) << run.what;
    EXPECT_EQ(sv.files, en.files) << run.what;
    EXPECT_EQ(sv.graphics, en.graphics) << run.what;
    EXPECT_EQ(sv.pixels, en.pixels) << run.what;
    if (!sv.graphics) {
      EXPECT_NE(sv.screen, en.screen) << run.what << ": the screen shows the language";
    }
  }
}

TEST(Language, TheCatalogueKeepsTheProgramsTitlesAndShowsTheLanguages) {
  // The fractal chooser over the built-in kinds and a saved view titled "Drake", left open.
  const auto chooser = [](Language language) {
    test::TempFolder folder;
    folder.Write("1.fid", "Drake\r\n101\r\n");
    test::Harness h("{enter}");
    h.io->SetLanguage(language);
    h.Run(StartUp);
    EXPECT_EQ(h.s.catalogue[0][2].title.str(), "Drake");
    EXPECT_EQ(h.s.catalogue[2][1].title.str(), "Ormbunke");
    EXPECT_EQ(h.s.catalogue[2][2].title.str(), "Drake");  // the saved view
    return std::vector<std::string>{test::TextAt(h.io->text, 3, 17, 10), test::TextAt(h.io->text, 41, 57, 9),
                                    test::TextAt(h.io->text, 41, 57, 10), test::TextAt(h.io->text, 3, 17, 9)};
  };
  const std::vector<std::string> sv = chooser(Language::kSwedish);
  const std::vector<std::string> en = chooser(Language::kEnglish);
  EXPECT_EQ(sv,
            (std::vector<std::string>{"Drake          ", "Ormbunke         ", "Drake            ", "Dubbelhelix    "}));
  // The built-in dragon is translated; the view the user titled "Drake" keeps its title.
  EXPECT_EQ(en,
            (std::vector<std::string>{"Dragon         ", "Fern             ", "Drake            ", "Double helix   "}));
}

}  // namespace
}  // namespace velomi
