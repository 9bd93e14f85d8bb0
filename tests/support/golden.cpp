/*
 * Replays scenarios through the program's binary and compares what it leaves behind with the files
 * expected for each. A scenario.txt becomes one or more starts, which run in turn in a shared work
 * folder; the result is a map from relative path to bytes, the common form for comparing,
 * reporting and updating. PNG pictures stay out of that map: outputs.txt holds a line with their
 * hashes, and their pixels are read again only to explain a difference. That explanation needs
 * reference pictures kept from an earlier run that gave the expected lines.
 */
#include "support/golden.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include "headless/json_read.h"
#include "headless/png_read.h"
#include "support/run_binary.h"
#include "support/sha256.h"

namespace velomi::test {

namespace fs = std::filesystem;

namespace {

fs::path CorpusFolder() { return fs::path(VELOMI_SOURCE_DIR) / "tests" / "golden" / "scenarios"; }

// CR is stripped too, so a scenario file with CR LF line ends reads like one with LF. Text of
// nothing but blanks gives an empty string.
std::string Trim(const std::string& s) {
  const std::size_t from = s.find_first_not_of(" \t\r");
  if (from == std::string::npos) return "";
  return s.substr(from, s.find_last_not_of(" \t\r") - from + 1);
}

// Splits at spaces and tabs outside double quotes. The quotes are dropped, also inside a word: a"b
// c"d gives the one word ab cd. A quote character itself can't be written, and where only labels
// the error.
std::vector<std::string> Words(const std::string& text, const std::string& where) {
  std::vector<std::string> words;
  std::string word;
  // inWord is kept apart from the word's text so that "" yields an empty argument, while several
  // blanks in a row yield none.
  bool inWord = false, quoted = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (quoted) throw std::runtime_error(where + ": a \" is not closed");
  if (inWord) words.push_back(word);
  return words;
}

// Finds an option in both spellings, --seed 5 and --seed=5. The = belongs to the prefix, so
// --seeds does not count as --seed.
bool Has(const std::vector<std::string>& args, const std::string& option) {
  return std::any_of(args.begin(), args.end(),
                     [&](const std::string& a) { return a == option || a.rfind(option + "=", 0) == 0; });
}

// The regular files of a folder, by name (not recursive).
std::map<std::string, std::string> FilesOf(const fs::path& folder) {
  // The map sorts by name, so manifest lines made from it don't depend on the order in which the
  // folder is listed.
  std::map<std::string, std::string> files;
  if (!fs::is_directory(folder)) return files;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.is_regular_file()) files[e.path().filename().string()] = ReadBytes(e.path());
  return files;
}

// The summary of a screenshot: kind, size and the SHA-256 of its decoded samples (and palette).
std::string PngSummary(const std::string& name, const PngFile& png) {
  if (!png.ok) return "png " + name + " unreadable";
  std::string kind = png.colourType == PNG_COLOR_TYPE_PALETTE ? "indexed"
                     : png.colourType == PNG_COLOR_TYPE_RGB   ? "rgb"
                                                              : "colour-type-" + std::to_string(png.colourType);
  if (png.bitDepth != 8) kind += "-depth-" + std::to_string(png.bitDepth);
  // Hashing decoded samples makes the line independent of how the PNG was compressed. The size is
  // written out because the samples alone can't tell 2x3 from 3x2.
  std::string line = "png " + name + " " + kind + " " + std::to_string(png.width) + "x" + std::to_string(png.height) +
                     " pixels " +
                     Sha256Hex(std::string_view(reinterpret_cast<const char*>(png.samples.data()), png.samples.size()));
  if (!png.palette.empty()) {
    // Three bytes for each entry, red first. The palette needs its own hash, since indexed samples
    // stay the same when only the colours change.
    std::string plte;
    for (const png_color& c : png.palette)
      plte += {static_cast<char>(c.red), static_cast<char>(c.green), static_cast<char>(c.blue)};
    line += " palette " + Sha256Hex(plte);
  }
  return line;
}

// A final \n adds no empty line, so "a\nb" and "a\nb\n" give the same two lines. A CR stays part
// of its line.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t at = text.find('\n', from);
    if (at == std::string::npos) at = text.size();
    lines.push_back(text.substr(from, at - from));
    from = at + 1;
  }
  return lines;
}

// Splits UTF-8 text into its characters.
std::vector<std::string> Glyphs(const std::string& line) {
  std::vector<std::string> glyphs;
  for (std::size_t i = 0; i < line.size();) {
    // Bytes of the form 10xxxxxx continue a character and join the byte before them: C3 A9 is one
    // glyph of two bytes.
    std::size_t n = 1;
    while (i + n < line.size() && (static_cast<unsigned char>(line[i + n]) & 0xC0) == 0x80) ++n;
    glyphs.push_back(line.substr(i, n));
    i += n;
  }
  return glyphs;
}

// Quotes at most max bytes for a report, with ... after the closing quote if there was more.
// Control bytes are written as \x1b and the like, so they can't disturb the terminal or break the
// line.
std::string Shown(const std::string& s, std::size_t max = 120) {
  std::string out = "\"";
  for (char c : s.substr(0, max)) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", u);
      out += buf;
    } else {
      out += c;
    }
  }
  return out + (s.size() > max ? "\"..." : "\"");
}

std::string JsonShown(const Json& j) {
  switch (j.kind) {
    case Json::Kind::kNull: return "null";
    case Json::Kind::kBool: return j.boolean ? "true" : "false";
    case Json::Kind::kNumber: return j.numberText;
    case Json::Kind::kString: return Shown(j.text);
    case Json::Kind::kArray: return "an array of " + std::to_string(j.items.size());
    case Json::Kind::kObject: return "an object of " + std::to_string(j.order.size()) + " members";
  }
  return "?";
}

// The first place where two JSON values differ, in document order ("" when they are the same).
std::string JsonDifference(const Json& e, const Json& a, const std::string& path) {
  // After this check both values have the same kind, so one switch serves for both.
  if (e.kind != a.kind) return path + ": expected " + JsonShown(e) + ", actual " + JsonShown(a);
  switch (e.kind) {
    case Json::Kind::kNull: return "";
    case Json::Kind::kBool:
      return e.boolean == a.boolean ? "" : path + ": expected " + JsonShown(e) + ", actual " + JsonShown(a);
    case Json::Kind::kNumber:
      // Compared as text, so 1 and 1.0 are unequal here although they stand for the same double.
      return e.numberText == a.numberText ? "" : path + ": expected " + JsonShown(e) + ", actual " + JsonShown(a);
    case Json::Kind::kString:
      return e.text == a.text ? "" : path + ": expected " + JsonShown(e) + ", actual " + JsonShown(a);
    case Json::Kind::kArray:
      // Elements are walked in pairs up to the shorter length, each with its index in the path, as
      // in a[2]; the lengths are compared after that.
      for (std::size_t i = 0; i < std::min(e.items.size(), a.items.size()); ++i) {
        std::string d = JsonDifference(e.items[i], a.items[i], path + "[" + std::to_string(i) + "]");
        if (!d.empty()) return d;
      }
      return e.items.size() == a.items.size() ? "" : path + ": expected " + JsonShown(e) + ", actual " + JsonShown(a);
    case Json::Kind::kObject:
      // Members are paired by position, so the same members in another order are a difference. The
      // longer list sets the end, and (none) stands in for a member that one side lacks.
      for (std::size_t i = 0; i < std::max(e.order.size(), a.order.size()); ++i) {
        const std::string en = i < e.order.size() ? e.order[i] : "(none)";
        const std::string an = i < a.order.size() ? a.order[i] : "(none)";
        if (en != an)
          return path + ": member " + std::to_string(i) + " expected " + Shown(en) + ", actual " + Shown(an);
        std::string d = JsonDifference(e[en], a[an], path.empty() ? en : path + "." + en);
        if (!d.empty()) return d;
      }
      return path + ": the same values written differently";
  }
  return "";
}

// The first differing line of two texts, and in it the first differing character.
std::string LineDifference(const std::string& e, const std::string& a) {
  const std::vector<std::string> el = SplitLines(e), al = SplitLines(a);
  for (std::size_t i = 0; i < std::max(el.size(), al.size()); ++i) {
    const std::string x = i < el.size() ? el[i] : "(no line)", y = i < al.size() ? al[i] : "(no line)";
    if (x == y) continue;
    // The length of the common start, reported counting from 1: abc against abd gives at = 2 and
    // so byte 3.
    std::size_t at = 0;
    while (at < x.size() && at < y.size() && x[at] == y[at]) ++at;
    return "line " + std::to_string(i + 1) + ", byte " + std::to_string(at + 1) + ":\n      expected " + Shown(x) +
           "\n      actual   " + Shown(y);
  }
  // SplitLines drops each \n, so texts that differ only in a \n at the very end arrive here.
  return "the same lines, different line ends";
}

// A text dump: 25 rows of 80 characters, a blank line, 25 rows of 80 attributes (two hex digits
// each), the cursor line.
std::string TextDumpDifference(const std::string& e, const std::string& a) {
  const std::vector<std::string> el = SplitLines(e), al = SplitLines(a);
  // 25 + 1 + 25 + 1 = 52 lines. With another count the row numbers below would not fit, so the
  // plain line comparison takes over.
  if (el.size() != 52 || al.size() != 52) return LineDifference(e, a);
  for (std::size_t row = 0; row < 25; ++row) {
    // Rows are compared by glyph because a byte offset in UTF-8 text is not the screen column.
    const std::vector<std::string> eg = Glyphs(el[row]), ag = Glyphs(al[row]);
    for (std::size_t col = 0; col < std::max(eg.size(), ag.size()); ++col) {
      // Past the end of a row the glyph is empty and differs from a real one, so a shorter row is
      // reported at its first missing column.
      const std::string x = col < eg.size() ? eg[col] : "", y = col < ag.size() ? ag[col] : "";
      if (x != y)
        return "character at row " + std::to_string(row + 1) + ", column " + std::to_string(col + 1) + ": expected " +
               Shown(x) + ", actual " + Shown(y) + "\n      expected row " + Shown(el[row]) + "\n      actual row   " +
               Shown(al[row]);
    }
  }
  for (std::size_t row = 0; row < 25; ++row) {
    // The attributes start at index 26, after the 25 character rows and the blank line.
    const std::string& x = el[26 + row];
    const std::string& y = al[26 + row];
    // Digits 6 and 7 belong to column 4. Where one row is shorter, its piece at the end is empty
    // or a single digit and differs, so the loop returns before substr could start beyond the
    // text.
    for (std::size_t col = 0; 2 * col < std::max(x.size(), y.size()); ++col)
      if (x.substr(2 * col, 2) != y.substr(2 * col, 2))
        return "attribute at row " + std::to_string(row + 1) + ", column " + std::to_string(col + 1) + ": expected " +
               x.substr(2 * col, 2) + ", actual " + y.substr(2 * col, 2);
  }
  // Both grids agree, which leaves the blank line, the cursor line or the last line end.
  return LineDifference(e, a);
}

// The offset counts from 0 over the whole file, unlike the byte in LineDifference. If one text is
// the start of the other, the offset is the shorter size and that side shows (end).
std::string ByteDifference(const std::string& e, const std::string& a) {
  std::size_t at = 0;
  while (at < e.size() && at < a.size() && e[at] == a[at]) ++at;
  auto byte = [](const std::string& s, std::size_t i) {
    return i < s.size() ? std::to_string(static_cast<unsigned char>(s[i])) : std::string("(end)");
  };
  return "byte " + std::to_string(at) + ": expected " + byte(e, at) + ", actual " + byte(a, at) + " (sizes " +
         std::to_string(e.size()) + " and " + std::to_string(a.size()) + ")";
}

// index counts pixels, not samples: RGB pixel 5 has samples 15, 16 and 17, an indexed pixel 5 has
// sample 5 alone.
std::string PixelShown(const PngFile& png, std::size_t index) {
  if (png.colourType == PNG_COLOR_TYPE_RGB)
    return "rgb(" + std::to_string(png.samples[3 * index]) + "," + std::to_string(png.samples[3 * index + 1]) + "," +
           std::to_string(png.samples[3 * index + 2]) + ")";
  return "index " + std::to_string(png.samples[index]);
}

// The first differing pixel or palette entry of a screenshot, against the kept reference picture.
std::string PictureDifference(const GoldenRun& run, const std::string& name, const std::string& expectedLine) {
  const fs::path referencePath = run.root / "reference" / name;  // name: OUT/NAME.png
  const PngFile reference = ReadPng(referencePath.string());
  const PngFile actual = ReadPng((run.root / "run" / name).string());
  // The kept picture may stem from a run with other expected outputs. Its summary must therefore
  // equal the expected line, or the report would name a pixel that is not the cause.
  if (!reference.ok || PngSummary(name, reference) != expectedLine)
    return "      (no reference picture of the expected outputs in " + referencePath.parent_path().string() +
           ": a passing run or make golden-update keeps one, then the first differing pixel is named)";
  if (!actual.ok) return "      the actual picture cannot be read";
  // The loop below uses positions of the actual picture for both and one channel count, so size
  // and colour type have to agree first.
  if (reference.width != actual.width || reference.height != actual.height || reference.colourType != actual.colourType)
    return "      size or colour type differ";
  const std::size_t channels = actual.colourType == PNG_COLOR_TYPE_RGB ? 3 : 1;
  for (std::size_t i = 0; i < actual.samples.size(); ++i)
    if (reference.samples[i] != actual.samples[i]) {
      // In an RGB picture 640 wide, sample 3001 lies in pixel 1000, which is x 360, y 1.
      const std::size_t pixel = i / channels;
      return "      first differing pixel " + std::to_string(pixel) + " (x " + std::to_string(pixel % actual.width) +
             ", y " + std::to_string(pixel / actual.width) + "): expected " + PixelShown(reference, pixel) +
             ", actual " + PixelShown(actual, pixel) + " (reference picture " + referencePath.string() + ")";
    }
  for (std::size_t i = 0; i < std::min(reference.palette.size(), actual.palette.size()); ++i) {
    const png_color& e = reference.palette[i];
    const png_color& a = actual.palette[i];
    if (e.red != a.red || e.green != a.green || e.blue != a.blue)
      return "      first differing palette entry " + std::to_string(i) + ": expected rgb(" + std::to_string(e.red) +
             "," + std::to_string(e.green) + "," + std::to_string(e.blue) + "), actual rgb(" + std::to_string(a.red) +
             "," + std::to_string(a.green) + "," + std::to_string(a.blue) + ")";
  }
  return "      palettes of different sizes";
}

// Reports each differing line, not just the first. Pairing the lines by key keeps one added or
// removed file from shifting all later lines against each other.
std::string ManifestDifference(const GoldenRun& run, const std::string& e, const std::string& a) {
  std::map<std::string, std::string> expectedLines, actualLines;  // by their first two words
  auto index = [](const std::string& text, std::map<std::string, std::string>& into) {
    for (const std::string& line : SplitLines(text)) {
      // The key ends before the second space: "exit out 0" is kept under "exit out". Without a
      // second space the whole line is the key.
      const std::size_t second = line.find(' ', line.find(' ') + 1);
      into[line.substr(0, second)] = line;
    }
  };
  index(e, expectedLines);
  index(a, actualLines);
  std::string out;
  std::set<std::string> keys;
  for (const auto& [k, v] : expectedLines) keys.insert(k);
  for (const auto& [k, v] : actualLines) keys.insert(k);
  for (const std::string& k : keys) {
    const auto x = expectedLines.find(k), y = actualLines.find(k);
    const std::string xs = x == expectedLines.end() ? "(none)" : x->second;
    const std::string ys = y == actualLines.end() ? "(none)" : y->second;
    if (xs == ys) continue;
    out += "    " + k + ":\n      expected " + xs + "\n      actual   " + ys + "\n";
    // Only a picture with a line on both sides can be compared. substr(4) removes "png " and
    // leaves the path below the run folder, such as out/final.png.
    if (k.rfind("png ", 0) == 0 && x != expectedLines.end() && y != actualLines.end())
      out += PictureDifference(run, k.substr(4), xs) + "\n";
  }
  return out;
}

}  // namespace

std::vector<std::string> GoldenScenarioNames() {
  std::vector<std::string> names;
  if (!fs::is_directory(CorpusFolder())) return names;
  for (const auto& e : fs::directory_iterator(CorpusFolder()))
    if (fs::exists(e.path() / "scenario.txt")) names.push_back(e.path().filename().string());
  // Folder iteration has no fixed order; sorting gives the scenarios the same order everywhere.
  std::sort(names.begin(), names.end());
  return names;
}

GoldenScenario ReadGoldenScenario(const std::string& name) {
  GoldenScenario sc;
  sc.name = name;
  sc.folder = CorpusFolder() / name;
  const fs::path file = sc.folder / "scenario.txt";
  std::ifstream in(file);
  if (!in) throw std::runtime_error(file.string() + ": cannot be read");
  std::string line;
  // The first run exists before a line is read, so args and keys can always go to the last run.
  sc.runs.emplace_back();
  // Checks a run when it is complete, at each then and at the end of the file, so an empty
  // scenario file is refused too.
  auto ended = [&](const std::string& where) {
    if (sc.runs.back().keys.empty()) throw std::runtime_error(where + ": a run without keys");
  };
  for (int number = 1; std::getline(in, line); ++number) {
    const std::string where = file.string() + ":" + std::to_string(number);
    const std::string trimmed = Trim(line);
    if (trimmed.empty() || trimmed[0] == '#') continue;
    // Only the first colon divides, so a value may contain others. The field is not trimmed again:
    // "keys : x" has a space in its field and is refused as unknown.
    const std::size_t colon = trimmed.find(':');
    if (colon == std::string::npos) throw std::runtime_error(where + ": expected \"field: value\"");
    const std::string field = trimmed.substr(0, colon), value = Trim(trimmed.substr(colon + 1));
    if (field == "about") {
      sc.about += (sc.about.empty() ? "" : " ") + value;
    } else if (field == "start") {
      if (value != "data" && value != "empty") throw std::runtime_error(where + ": start is data or empty");
      // Holds for the whole scenario wherever it stands; a later start line replaces an earlier
      // one.
      sc.start = value;
    } else if (field == "args") {
      for (std::string& w : Words(value, where)) sc.runs.back().args.push_back(std::move(w));
    } else if (field == "keys") {
      // Several keys lines are joined with nothing between them: ab and cd give abcd. Quotes stay
      // in the text, unlike in args, and blanks at the ends of a line are lost.
      sc.runs.back().keys += value;
    } else if (field == "then") {
      ended(where);
      sc.runs.emplace_back();
    } else {
      throw std::runtime_error(where + ": unknown field \"" + field + "\"");
    }
  }
  ended(file.string());
  return sc;
}

GoldenRun RunGoldenScenario(const GoldenScenario& sc) {
  GoldenRun run;
  run.root = fs::path(VELOMI_BUILD_DIR) / "golden" / sc.name;
  const fs::path work = run.root / "run" / "work";
  // Leftovers would count as output of this run. The reference folder beside these two must stay,
  // since PictureDifference reads it.
  fs::remove_all(run.root / "run");
  fs::remove_all(run.root / "actual");
  fs::create_directories(work);
  if (sc.start == "data")
    for (const auto& e : fs::directory_iterator(fs::path(VELOMI_SOURCE_DIR) / "data"))
      if (e.is_regular_file() && e.path().extension() != ".py") fs::copy_file(e.path(), work / e.path().filename());
  // Copied after the data files and over them, so a scenario can replace one of them by name.
  if (fs::is_directory(sc.folder / "files"))
    for (const auto& e : fs::directory_iterator(sc.folder / "files"))
      fs::copy_file(e.path(), work / e.path().filename(), fs::copy_options::overwrite_existing);
  // Taken once, before the first start: a file that one start changes and a later one restores
  // counts as unchanged.
  const std::map<std::string, std::string> before = FilesOf(work);

  std::string manifest;
  for (std::size_t n = 0; n < sc.runs.size(); ++n) {
    const GoldenStart& start = sc.runs[n];
    const std::string outName = n == 0 ? "out" : "out" + std::to_string(n + 1);
    const fs::path out = run.root / "run" / outName;
    fs::create_directories(out);
    // The paths are relative to this start's own folder, with the work folder beside it. All
    // starts share that work folder, so a file saved by one is there for the next.
    std::vector<std::string> args = {"--headless", "--dir",        "../work",    "--keys",
                                     start.keys,   "--state-dump", "state.json", "--text-dump",
                                     "text.txt",   "--screenshot", "final.png"};
    // A fixed seed makes runs repeatable; a scenario that names its own seed gets no second one.
    if (!Has(start.args, "--seed")) args.insert(args.end(), {"--seed", "1"});
    args.insert(args.end(), start.args.begin(), start.args.end());
    const BinaryResult r = RunBinary(out, args);
    manifest += "exit " + outName + " " + std::to_string(r.code) + "\n";
    // An empty stream leaves no entry, so output that appears for the first time is reported as a
    // file not expected.
    if (!r.out.empty()) run.outputs[outName + "/stdout.txt"] = r.out;
    if (!r.err.empty()) run.outputs[outName + "/stderr.txt"] = r.err;
    for (const auto& [name, bytes] : FilesOf(out)) {
      if (fs::path(name).extension() == ".png")
        manifest += PngSummary(outName + "/" + name, ReadPng((out / name).string())) + "\n";
      else
        run.outputs[outName + "/" + name] = bytes;
    }
  }
  for (const auto& [name, bytes] : FilesOf(work)) {
    // A picture the run wrote into the folder (a poster, a GIF) is held by its line alone: a PNG's
    // by its decoded pixels (its Software chunk names the version), a GIF's by its hash.
    const std::string extension = fs::path(name).extension().string();
    if (extension == ".png") {
      // Without its "png " the summary fits the form of the other work lines, with the file name
      // as second word, which ManifestDifference needs for its key.
      manifest += "work " + PngSummary(name, ReadPng((work / name).string())).substr(4) + "\n";
      continue;
    }
    manifest += "work " + name + " " + Sha256Hex(bytes) + "\n";
    if (extension == ".gif") continue;
    const auto was = before.find(name);
    // Unchanged files are held by their hash alone; new and changed ones are kept whole so that a
    // difference can be located. A deleted file is noticed by its missing line.
    if (was == before.end() || was->second != bytes) run.outputs["work/" + name] = bytes;
  }
  // Stored before the loop below, so that outputs.txt is written to the actual folder as well.
  run.outputs["outputs.txt"] = manifest;

  for (const auto& [path, bytes] : run.outputs) {
    fs::create_directories((run.root / "actual" / path).parent_path());
    WriteBytes(run.root / "actual" / path, bytes);
  }
  return run;
}

GoldenOutputs ReadExpectedOutputs(const GoldenScenario& sc) {
  GoldenOutputs expected;
  const fs::path folder = sc.folder / "expected";
  // A scenario without expected files gives an empty map, and each output of its run is then
  // reported as not expected.
  if (!fs::is_directory(folder)) return expected;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) expected[fs::relative(e.path(), folder).generic_string()] = ReadBytes(e.path());
  return expected;
}

// Returns an empty string when both maps agree, else one section for each differing path, in path
// order. The path decides which comparison explains the difference.
std::string DescribeGoldenDifferences(const GoldenScenario& sc, const GoldenRun& run, const GoldenOutputs& expected) {
  std::set<std::string> paths;
  for (const auto& [p, b] : expected) paths.insert(p);
  for (const auto& [p, b] : run.outputs) paths.insert(p);
  std::string report;
  for (const std::string& p : paths) {
    const auto e = expected.find(p), a = run.outputs.find(p);
    if (e != expected.end() && a != run.outputs.end() && e->second == a->second) continue;
    report += "  " + p + ": ";
    if (e == expected.end()) {
      report += "made by the run, not expected\n";
      continue;
    }
    if (a == run.outputs.end()) {
      report += "expected, not made by the run\n";
      continue;
    }
    const std::string& x = e->second;
    const std::string& y = a->second;
    // Tested first, because this name also starts with out and ends in .txt, like the text dumps
    // further down.
    if (p == "outputs.txt") {
      report += "differs\n" + ManifestDifference(run, x, y);
    } else if (fs::path(p).extension() == ".json") {
      std::string d;
      try {
        d = JsonDifference(ParseJson(x), ParseJson(y), "");
      } catch (const std::exception& ex) {
        // Text that doesn't parse still gets a useful report: the parser's message and the first
        // differing line.
        d = std::string(ex.what()) + "; " + LineDifference(x, y);
      }
      report += "first differing field " + d + "\n";
    } else if (p.rfind("out", 0) == 0 && fs::path(p).filename() != "stderr.txt" &&
               fs::path(p).filename() != "stdout.txt" && fs::path(p).extension() == ".txt") {
      // Any other .txt from a start's folder is taken for a text dump; one of another length is
      // compared by lines there.
      report += TextDumpDifference(x, y) + "\n";
    } else if (p.rfind("work/", 0) == 0) {
      report += ByteDifference(x, y) + "; " + LineDifference(x, y) + "\n";
    } else {
      report += LineDifference(x, y) + "\n";
    }
  }
  if (report.empty()) return "";
  return "scenario " + sc.name + " (" + sc.about + "): the outputs differ from " + (sc.folder / "expected").string() +
         "\n" + report + "  actual outputs, in the same layout: " + (run.root / "actual").string() +
         "\n  the raw run (with its screenshots): " + (run.root / "run").string() +
         "\n  if the change is meant, make golden-update records it\n";
}

// Returns what changed; an empty list means that nothing was written. The expected folder is
// replaced as a whole, so actual must be the full set: a path left out of it is removed.
std::vector<std::string> UpdateExpectedOutputs(const GoldenScenario& sc, const GoldenOutputs& actual) {
  const GoldenOutputs expected = ReadExpectedOutputs(sc);
  std::vector<std::string> changes;
  for (const auto& [p, b] : expected)
    if (!actual.count(p)) changes.push_back("removed " + p);
  for (const auto& [p, b] : actual) {
    const auto e = expected.find(p);
    if (e == expected.end())
      changes.push_back("added " + p);
    else if (e->second != b)
      changes.push_back("changed " + p);
  }
  if (changes.empty()) return changes;
  const fs::path folder = sc.folder / "expected";
  fs::remove_all(folder);
  for (const auto& [p, b] : actual) {
    fs::create_directories((folder / p).parent_path());
    WriteBytes(folder / p, b);
  }
  return changes;
}

// Meant for a run whose outputs are the expected ones, since PictureDifference ignores pictures
// that don't match their expected line. The previous set is dropped first.
void KeepReferencePictures(const GoldenRun& run) {
  const fs::path reference = run.root / "reference";
  fs::remove_all(reference);
  for (const auto& e : fs::recursive_directory_iterator(run.root / "run"))
    if (e.path().extension() == ".png") {
      // Keeping the path below the run folder separates out/final.png from out2/final.png and lets
      // PictureDifference find both by the names in the manifest.
      const fs::path to = reference / fs::relative(e.path(), run.root / "run");
      fs::create_directories(to.parent_path());
      fs::copy_file(e.path(), to);
    }
}

}  // namespace velomi::test
