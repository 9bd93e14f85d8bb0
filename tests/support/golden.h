// Test support: the golden corpus (tests/golden/scenarios/NAME/): scenarios kept as data, replayed
// through the velomi binary and compared with the outputs recorded for them.
//
// A scenario folder holds
//   scenario.txt  lines "field: value" ('#' starts a comment line):
//                   about: what the scenario shows (free text)
//                   start: data | empty   the working folder starts with the shipped files of data/
//                                         (all but *.py) or with nothing
//                   args:  more command-line options of the run, words split at blanks ("..."
//                          keeps blanks)
//                   keys:  the key script of the run; several keys: lines are joined, blanks at
//                          either end of a line are dropped (write a Space as {space})
//                   then:  ends a run: the args and keys after it are those of a second start of
//                          the program in the same working folder (a third after the next then:, ...)
//   files/        optional: files copied into the working folder after the start files
//   expected/     what the runs give (written by make golden-update):
//                   outputs.txt  per run its exit code ("exit OUT CODE"); one line per screenshot
//                                ("png OUT/NAME KIND WxH pixels SHA [palette SHA]": SHA-256 of the
//                                decoded samples and of the PLTE entries, never of the PNG bytes);
//                                one line per file of the working folder at the end ("work NAME SHA";
//                                a PNG "work NAME KIND WxH pixels SHA [palette SHA]", as a screenshot's)
//                   OUT/         every other output file of a run, as written (state dump, text dump,
//                                the {shot:NAME} .json and .txt files); OUT is out for the first
//                                run, out2, out3, ... for the next ones
//                   OUT/stdout.txt, OUT/stderr.txt  what a run printed, when it printed anything
//                   work/        the files of the working folder that the runs made or changed (PNGs
//                                and GIFs excepted: their lines hold them)
//
// A run starts the binary in OUT (outputs are relative to it) with
//   --headless --dir ../work --keys SCRIPT --state-dump state.json --text-dump text.txt
//   --screenshot final.png [--seed 1 unless args give --seed] ARGS
// and the thread count pinned by RunBinary unless ARGS give --threads. A new output file that an
// option in ARGS makes in OUT becomes part of the expected outputs by itself.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace velomi::test {

struct GoldenStart {
  std::vector<std::string> args;
  std::string keys;
};

struct GoldenScenario {
  std::string name;
  std::filesystem::path folder;  // tests/golden/scenarios/NAME
  std::string about;
  std::string start = "data";
  std::vector<GoldenStart> runs;  // one or more starts of the program, in order
};

// The scenarios of the corpus, by name.
std::vector<std::string> GoldenScenarioNames();
// Reads a scenario; throws std::runtime_error naming the file and line of a fault.
GoldenScenario ReadGoldenScenario(const std::string& name);

// The outputs of a run in the layout of expected/: relative path -> bytes.
using GoldenOutputs = std::map<std::string, std::string>;

struct GoldenRun {
  std::filesystem::path root;  // <build>/golden/NAME: run/ (the raw run), actual/, reference/
  GoldenOutputs outputs;
};

// Runs a scenario in <build>/golden/NAME/run and writes its outputs to <build>/golden/NAME/actual.
GoldenRun RunGoldenScenario(const GoldenScenario& scenario);

// The expected outputs stored for a scenario (empty when it has none yet).
GoldenOutputs ReadExpectedOutputs(const GoldenScenario& scenario);

// A readable account of the first difference of each differing file ("" when the outputs agree).
std::string DescribeGoldenDifferences(const GoldenScenario& scenario, const GoldenRun& run,
                                      const GoldenOutputs& expected);

// Replaces the expected outputs by the run's; returns the files added, changed and removed.
std::vector<std::string> UpdateExpectedOutputs(const GoldenScenario& scenario, const GoldenOutputs& actual);

// Keeps the screenshots of a run whose outputs are the expected ones, so that a later failing run
// can name its first differing pixel.
void KeepReferencePictures(const GoldenRun& run);

}  // namespace velomi::test
