#include "storage/definition_file.h"

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <thread>

#include "core/texts.h"
#include "platform/files.h"
#include "storage/save_counter.h"
#include "tools/panels.h"

namespace velomi {

namespace {

constexpr std::size_t kLineCapacity = 20;
// The longest line a load reads; a file with a longer one is no saved view and cannot be loaded.
constexpr std::size_t kLongestLine = 4096;
constexpr std::size_t kFileLines = 13;

std::string RealLine(double v) { return FixedText(v, 18, kLineCapacity); }

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

i16 Next(i16 n) { return Low16(static_cast<std::int64_t>(n) + 1); }

// The first number from `n` on whose name nothing in the folder bears yet (letter case ignored; a
// folder, a link or a FIFO of that name counts as well as a file); nothing after a full cycle of
// numbers, all taken.
std::optional<i16> FreeNumberFrom(i16 n) {
  std::set<std::string> taken;
  for (const std::string& name : files::FindNames("*.fid")) taken.insert(Lower(name));
  i16 candidate = n;
  for (int tries = 0; tries < 65536; ++tries) {
    if (!taken.count(Lower(DefinitionFileName(candidate)))) return candidate;
    candidate = Next(candidate);
  }
  return std::nullopt;
}

// The same, giving back `n` itself when every number is taken (the write will then fail).
i16 FirstFreeNumber(i16 n) { return FreeNumberFrom(n).value_or(n); }

// A real line: a complete number that fits a double, else 0.
double RealValue(const std::string& line) {
  auto v = ParseReal(line);
  if (!v) return 0;
  const double d = Store(*v);
  return std::isfinite(d) ? d : 0;
}

std::int32_t IntegerValue(const std::string& line) { return ParseInteger(line).value_or(0); }

u8 Low8(std::int32_t v) { return static_cast<u8>(static_cast<std::uint32_t>(v) & 0xFFu); }

}  // namespace

std::string DefinitionFileName(i16 number) { return std::to_string(number) + ".fid"; }

namespace {

// Test-only: with VELOMI_TEST_SAVE_PAUSE=PATH in the environment, the first saved view waits
// between the choice of its number and its write: it makes PATH.ready and goes on once PATH.go
// exists (or after a minute), so that a test can let another program save in the folder at that
// moment.
void PauseBeforeFirstSave() {
  static bool paused = false;
  const char* path = std::getenv("VELOMI_TEST_SAVE_PAUSE");
  if (paused || path == nullptr || *path == '\0') return;
  paused = true;
  const std::string ready = std::string(path) + ".ready", go = std::string(path) + ".go";
  if (std::FILE* f = std::fopen(ready.c_str(), "wb")) std::fclose(f);
  for (int waited = 0; waited < 60000; waited += 5) {
    if (std::FILE* f = std::fopen(go.c_str(), "rb")) {
      std::fclose(f);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Retries past numbers taken meanwhile; a folder where every try finds its number taken again is
// not waited on for ever.
constexpr int kSaveTries = 256;

}  // namespace

std::optional<i16> WriteSavedView(i16 number, const std::vector<std::uint8_t>& bytes) {
  PauseBeforeFirstSave();
  for (int tries = 0; tries < kSaveTries; ++tries) {
    const std::string name = DefinitionFileName(number);
    if (files::WriteNew(name, bytes)) return number;
    if (!files::NameTaken(name)) return std::nullopt;  // the write itself failed
    const std::optional<i16> next = FreeNumberFrom(Next(number));
    if (!next) return std::nullopt;
    number = *next;
  }
  return std::nullopt;
}

namespace {

std::vector<std::string> Lines(const ProgramState& s, int typeLine) {
  const int type = s.fractalType;
  const bool mandelbrot = IsKind(type, kMandelbrot);
  return {
      s.enteredName.str(),
      std::to_string(typeLine),
      RealLine(s.left),
      RealLine(s.top),
      RealLine(s.step),
      std::to_string(s.insideMethod),
      std::to_string(s.outsideMethod),
      std::to_string(s.width),
      std::to_string(s.height),
      s.paletteName.str(),
      RealLine(mandelbrot ? s.paramRe : s.cRe),
      RealLine(mandelbrot ? s.paramIm : s.cIm),
      std::to_string(s.maxIter),
  };
}

}  // namespace

std::vector<std::uint8_t> DefinitionFileBytes(const ProgramState& s) {
  const int type = s.fractalType;
  std::vector<std::uint8_t> bytes;
  for (const std::string& line : Lines(s, IsBuiltInCode(type) ? VariantOf(type) : type)) {
    bytes.insert(bytes.end(), line.begin(), line.end());
    bytes.push_back('\r');
    bytes.push_back('\n');
  }
  return bytes;
}

std::vector<std::string> ViewLines(const ProgramState& s) {
  const int type = s.fractalType;
  const bool same = IsBuiltInCode(type) && KindOf(VariantOf(type)).renderer == KindOf(type).renderer;
  return Lines(s, same ? VariantOf(type) : type);
}

void SaveFractalDefinition(ProgramState& s, Platform& io) {
  const i16 before = s.saveCounter;
  // The next number whose file is not there yet: a lost or stale velomi.mem never makes a save
  // replace a view saved earlier.
  s.saveCounter = FirstFreeNumber(Next(s.saveCounter));

  s.nameBoxSaveMode = 1;
  EnterName(s, io);

  // The file is written whole before it gets its name, and the name is added only if nothing bears
  // it (never over a file, never through a link); a failure leaves nothing behind and the counter
  // as it was. A number another program took meanwhile moves the save on to the next free one,
  // and the counter then holds the number written.
  const std::optional<i16> written = WriteSavedView(s.saveCounter, DefinitionFileBytes(s));
  if (!written) {
    s.saveCounter = before;
    ShowMessageBox(s, io, Text(io).saveFailed);
    return;
  }
  s.saveCounter = *written;

  // The view is saved. Should the counter file fail now, the saved file stays and the counter
  // keeps its number in memory: the old velomi.mem is left whole, and the next save steps past
  // the names that exist, so nothing is lost or replaced.
  WriteSaveCounter(s.saveCounter);
}

bool LoadFractalDefinition(ProgramState& s, Platform& io, const std::string& fileName) {
  (void)io;
  std::vector<std::string> lines;
  if (files::ReadLines(fileName, lines, {kFileLines, kLongestLine}) != files::Status::kOk) return false;
  ApplyDefinitionLines(s, lines);
  return true;
}

void ApplyDefinitionLines(ProgramState& s, const std::vector<std::string>& lines) {
  // Each line is read into a string of 20 characters; lines beyond the end of the file read empty.
  auto line = [&lines](std::size_t number) -> std::string {
    if (number > lines.size()) return {};
    return lines[number - 1].substr(0, kLineCapacity);
  };

  // Line 1, the title, is the catalogue's business.
  s.fractalType = Low16(IntegerValue(line(2)));
  s.left = RealValue(line(3));
  s.top = RealValue(line(4));
  s.step = RealValue(line(5));
  s.insideMethod = Low8(IntegerValue(line(6)));
  s.outsideMethod = Low8(IntegerValue(line(7)));
  s.width = Low16(IntegerValue(line(8)));
  s.height = Low16(IntegerValue(line(9)));
  SetPaletteName(s, line(10));
  if (s.fractalType != VariantOf(kMandelbrot)) {
    s.savedParamRe = RealValue(line(11));
    s.savedParamIm = RealValue(line(12));
  }
  s.maxIter = Low16(IntegerValue(line(13)));
}

}  // namespace velomi
