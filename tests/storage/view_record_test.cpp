// The view as PNG chunk text: what is accepted, what is refused and why, and the type line of views
// that a .fid of the program could not hold.
#include "storage/view_record.h"

#include <gtest/gtest.h>

#include "cli/messages.h"
#include "core/startup.h"
#include "storage/definition_file.h"

namespace velomi {
namespace {

const char* const kView =
    "Julia 1\n102\n-2.50000000000000000\n1.875000000000000000\n0.031250000000000000\n1\n1\n160\n120\n"
    "FIRE.PAL\n-0.70000000000000000\n0.270150000000000000\n69\n";

std::optional<ViewProblem> Parse(const std::string& text) {
  std::vector<std::string> lines;
  return ParseViewChunk(text, lines);
}

std::string WithLine(int number, const std::string& value) {
  std::vector<std::string> lines;
  EXPECT_EQ(ParseViewChunk(kView, lines), std::nullopt);
  lines[static_cast<std::size_t>(number - 1)] = value;
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST(ViewChunk, ReadsTheThirteenLinesOfAView) {
  std::vector<std::string> lines;
  ASSERT_EQ(ParseViewChunk(kView, lines), std::nullopt);
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(lines[0], "Julia 1");
  EXPECT_EQ(lines[12], "69");
  // CR LF line ends and a last line without its end read the same.
  std::string crlf;
  for (const std::string& line : lines) crlf += line + "\r\n";
  std::vector<std::string> again;
  ASSERT_EQ(ParseViewChunk(crlf.substr(0, crlf.size() - 2), again), std::nullopt);
  EXPECT_EQ(again, lines);
}

TEST(ViewChunk, RefusesWhatIsNotAViewSayingWhy) {
  const std::string view = kView;
  const struct {
    std::string text;
    const char* says;
  } cases[] = {
      {"", "0 lines"},
      {view.substr(0, view.rfind("69\n")), "12 lines"},
      {view + "extra\n", "14 lines"},
      {view + std::string(5000, ' '), "bytes long"},
      {std::string("Julia\0 1\n", 9) + view.substr(8), "NUL"},
      {WithLine(2, "106"), "line 2 (type) is 106"},
      {WithLine(2, "65537"), "line 2 (type) is 65537"},
      {WithLine(3, "-2,5"), "line 3 (left edge) is not a number"},
      {WithLine(5, "1e999"), "line 5 (step) is not a number"},
      {WithLine(8, "0"), "line 8 (width) is 0"},
      {WithLine(9, "32767"), "line 9 (height) is 32767"},
      {WithLine(13, "many"), "line 13 (iteration limit) is not a whole number"},
      {WithLine(1, "a\rb"), "stray CR"},
  };
  for (const auto& c : cases) {
    const auto problem = Parse(c.text);
    ASSERT_TRUE(problem.has_value()) << c.says;
    const std::string said = cli::ViewProblemText(Language::kEnglish, *problem);
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
  }
  // The lines are read as the file reader reads them: cut to 20 characters.
  EXPECT_EQ(Parse(WithLine(3, "-2.50000000000000000junk")), std::nullopt);
}

TEST(ViewChunk, TheTypeLineKeepsKindsWhoseSavedCodeDrawsNothing) {
  ProgramState s;
  SetStartValues(s);
  for (const auto& [type, written] : {std::pair{1, "101"},
                                      {2, "102"},
                                      {3, "3"},
                                      {4, "4"},
                                      {5, "105"},
                                      {6, "6"},
                                      {7, "107"},
                                      {10, "110"},
                                      {101, "101"},
                                      {107, "107"}}) {
    s.fractalType = static_cast<i16>(type);
    EXPECT_EQ(ViewLines(s)[1], written) << type;
  }
  // A saved .fid is as before: 100 is added to every built-in type.
  s.fractalType = 3;
  const std::vector<std::uint8_t> bytes = DefinitionFileBytes(s);
  EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("\r\n103\r\n"), std::string::npos);
  // The chunk of a view reads back into the same fields.
  s.fractalType = 6;
  s.step = 0.0078125;
  std::vector<std::string> lines;
  ASSERT_EQ(ParseViewChunk(ViewChunkText(s), lines), std::nullopt);
  ProgramState back;
  ApplyDefinitionLines(back, lines);
  EXPECT_EQ(back.fractalType, 6);
  EXPECT_EQ(back.step, s.step);
  EXPECT_EQ(back.left, s.left);
  EXPECT_EQ(back.width, s.width);
}

}  // namespace
}  // namespace velomi
