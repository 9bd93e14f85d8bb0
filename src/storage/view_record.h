// A view as text: the 13 lines of a fractal definition file, checked as outside input, and the
// text chunks by which a PNG of the program carries the view it shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/program_state.h"
#include "platform/png_writer.h"

namespace velomi {

// The keyword of the PNG text chunk that holds the view.
inline constexpr const char* kViewChunkKey = "velomi.view";
// The longest view chunk that is read (13 lines of a few dozen characters need far less).
inline constexpr std::size_t kViewChunkLimit = 4096;

// The largest picture side a view may have (the scan reaches column width + 1 in 16 bits).
inline constexpr int kLargestSide = 32766;

// The program's name and version, as a PNG's Software chunk gives it.
std::string SoftwareText();

// The view of `s` as chunk text: its 13 lines (ViewLines), each ended by LF.
std::string ViewChunkText(const ProgramState& s);
// The text chunks of a PNG that shows the view of `s`: the view and the Software chunk.
std::vector<PngText> ViewPngTexts(const ProgramState& s);

// Why a text is no view, as data: the command line words it in the language of the run.
struct ViewProblem {
  enum class Kind : std::uint8_t {
    kChunkTooLong,  // number: the chunk's bytes
    kChunkNul,
    kChunkStrayCr,
    kChunkLines,      // number: its lines
    kTooFewLines,     // number: its lines
    kNotWholeNumber,  // line, text
    kNotNumber,       // line, text
    kDrawsNoPicture,  // line, number: the type
    kSideOutOfRange,  // line, number: the side
  };
  Kind kind;
  int line = 0;          // 1..13, the line concerned
  long long number = 0;  // the count or value concerned
  std::string text;      // the line as it stands
};

// Splits chunk text into its lines (ended by LF or CR LF; the last may lack its end) and checks
// them as CheckViewLines does, also that there are exactly 13 and the text is at most
// kViewChunkLimit bytes without NUL. The problem, or nothing when the text is a view.
std::optional<ViewProblem> ParseViewChunk(std::string_view text, std::vector<std::string>& lines);

// Checks the lines of a view for what a picture needs, as the file reader reads them (each line cut
// to 20 characters): at least 13 lines; the number lines complete numbers; a type code that draws a
// picture; a width and height from 1 to 32766; a finite region. The problem, or nothing.
std::optional<ViewProblem> CheckViewLines(const std::vector<std::string>& lines);

}  // namespace velomi
