// A view of a fractal as the tools and front ends beside the program hand it around: every number
// that places the picture kept as decimal text of any length, so that a view deeper than a double
// can tell needs no other form. It converts to and from the program's own record and to and from
// the three files that hold views: `.velomi` (TOML, see docs/view-file.md), `.fid` (the program's
// 13 lines) and a PNG of a picture that carries its view.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/program_state.h"
#include "platform/png_writer.h"

namespace velomi::view {

// Decimal text: an optional "-", digits with an optional point and fraction (at least one digit
// in all), and an optional exponent "e" or "E" with an optional sign and digits.
bool IsDecimal(std::string_view text);

// The double the program makes of decimal text (its own conversion, then stored in a field);
// nothing for text that is no decimal or gives no finite double.
std::optional<double> DecimalToDouble(std::string_view text);

// The shortest decimal text that DecimalToDouble reads back as `v`, bit for bit (-0 included):
// positional ("-2.5", "0.0078125") for exponents from -7 to 20, else "1.25e-300". A value that is
// no finite number gives "0", as a reload of it would.
std::string ShortestDecimal(double v);

struct View {
  // The type code as line 2 of a .fid gives it: 1..10 built-in kinds, 101..110 their customised
  // or loaded variants (see core/kinds.h).
  int type = 101;
  std::string title;  // code page 437 bytes, as the program shows them
  // The plane of the picture: its upper-left corner and the plane width of one pixel.
  std::string left = "-2.5";
  std::string top = "1.875";
  std::string step = "0.0078125";
  // Lines 11 and 12 of a .fid: the parameter of a Mandelbrot view, else the Julia constant.
  std::string paramRe = "0";
  std::string paramIm = "0";
  int width = 640;
  int height = 480;
  // The iteration limit: the program's 16-bit field (negative values kept as they are), or, for a
  // view the deep engine draws, up to kMostLimit (see LimitBeyondField).
  int maxIter = 69;
  int inside = 1;  // the colouring methods, 8-bit fields
  int outside = 1;
  std::string palette = "VELOMI.PAL";  // the palette file's name, code page 437 bytes
  // The IFS coefficients of a customised IFS view; without them an IFS kind draws its preset.
  std::optional<IfsTable> ifs;
};

bool operator==(const View& a, const View& b);

// The largest iteration limit the program's own field holds, and the largest a view holds (the
// deep engine's).
inline constexpr int kFieldLimit = 32767;
inline constexpr int kMostLimit = 100000000;  // 10^8

// Whether the view's limit is beyond the program's field: only the deep engine draws such a view,
// and a .fid cannot hold it. Its record (StateOf) holds kFieldLimit, never the low bits.
bool LimitBeyondField(const View& v);

// The view the program starts with.
View StartView();

// The view of the program's record, as the program would save it and as a PNG of its picture
// carries it (numbers as ShortestDecimal of the fields, the title from the entered name).
View ViewOf(const ProgramState& s);

// The record as the program draws the view after loading it: the start values, the fields of the
// view (numbers through DecimalToDouble), the parameter copies the setup screen makes, the Julia
// constant a picture leaves in the record, the catalogue cell of a built-in type, and the IFS table
// (the view's own, else the kind's preset).
ProgramState StateOf(const View& v);

// The view of the 13 lines of a .fid, read as the program reads them (each line cut to 20
// characters, numbers through its conversion, 16- and 8-bit fields keeping their low bits).
View ViewFromDefinitionLines(const std::vector<std::string>& lines);
// The 13 lines of a .fid of the view, as the program writes them (numbers with 18 decimals, cut to
// 20 characters); line ends not included. ViewFromDefinitionLines of a .fid the program wrote,
// then DefinitionLines, gives back its lines.
std::vector<std::string> DefinitionLines(const View& v);

// A number of the view that a .fid cannot hold whole.
struct DigitLoss {
  std::string field;  // "left", "top", "step", "paramRe" or "paramIm"
  int digits = 0;     // significant digits of the view's text that its .fid line drops
};
// The numbers that a .fid of the view would round; empty when it holds the view exactly.
std::vector<DigitLoss> DefinitionLosses(const View& v);

// Why a view draws no picture (in the tools' language), or nothing when it does: a type without a
// renderer, a side outside 1..32766, a number that is no decimal or no finite double.
std::optional<std::string> ViewProblemOf(const View& v);

// A keyframe of a film: a view and, when given, its time from the start of the film.
struct Keyframe {
  std::optional<double> seconds;
  View view;
};

// ---- files ---------------------------------------------------------------------------------

enum class ViewFormat { kVelomi, kFid, kPng };

struct ViewFile {
  View view;
  ViewFormat format = ViewFormat::kVelomi;
  std::string folder;                      // where the view's palette is looked for
  std::optional<PaletteStore> pngColours;  // the colour table of an indexed PNG view (0..63)
  // The 13 lines of a .fid or of a PNG's view chunk, as they stand; empty when the view came from
  // .velomi text (a .velomi, or a PNG's velomi.toml chunk, which a PNG reader takes first).
  std::vector<std::string> lines;
};

// The keyword of the PNG text chunk that holds a picture's view as .velomi text, every digit.
inline constexpr const char* kVelomiChunkKey = "velomi.toml";

// The text chunks of a PNG of the picture of `s`: its 13 lines and the Software chunk (as every
// PNG velomi writes), and, when the picture was drawn from .velomi text (`whole`), that view as
// the picture shows it (its size, step and palette taken from `s` where they differ) in a
// velomi.toml chunk, so that reading the PNG gives the view back whole.
std::vector<PngText> PictureTexts(const ProgramState& s, const std::optional<View>& whole);

// The most bytes of a .velomi or keyframe file that are read.
inline constexpr std::size_t kViewFileLimit = 8 * 1024 * 1024;

// Reads the view of `path`: a .velomi, a .fid or a PNG that carries a view, told apart by their
// content (the PNG signature, TOML, else the 13 lines of a .fid); read once, so a pipe works.
// A problem throws cli::ToolError (exit code 2) naming the file, for a .velomi the line, and the
// problem, in the tools' language.
ViewFile ReadViewFile(const std::string& path);
// Reads the keyframes of a .velomi keyframe list ([[keyframe]] tables); a file with a single
// view gives one keyframe without a time. Errors as ReadViewFile.
std::vector<Keyframe> ReadKeyframeFile(const std::string& path);

// The text of a .velomi of the view, and of a keyframe list.
std::string VelomiText(const View& v);
std::string KeyframeText(const std::vector<Keyframe>& keyframes);
// The view of .velomi text (`name` names it in messages); throws cli::ToolError as ReadViewFile.
View ParseVelomi(std::string_view text, const std::string& name);
std::vector<Keyframe> ParseKeyframes(std::string_view text, const std::string& name);

// Writes a .velomi of the view (or a keyframe list) to `path`, whole or not at all and never over
// an existing file; throws cli::ToolError (code 1 when it cannot be written, 2 when the name is
// taken).
void WriteVelomi(const View& v, const std::string& path);
void WriteKeyframes(const std::vector<Keyframe>& keyframes, const std::string& path);
// Writes any text as WriteVelomi writes a view's (a .fid's lines, for one).
void WriteText(const std::string& text, const std::string& path);

}  // namespace velomi::view
