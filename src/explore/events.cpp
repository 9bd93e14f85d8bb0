/*
 * Turns the text of an event script into a list of events. Each line is cut at its comment, its
 * first word picks a row of the grammar table, and that row decides how the rest is read: as
 * numbers, a key name or a file name. The first line that breaks a rule throws, so a caller gets
 * the complete list or nothing.
 */
#include "explore/events.h"

#include <charconv>
#include <cmath>
#include <sstream>

#include "cli/view_tools.h"
#include "explore/texts.h"
#include "storage/view_record.h"

namespace velomi::explore {

namespace {

struct Grammar {
  std::string_view word;
  Event::Type type;
  int numbers;  // -1: a key name, -2: a file name (the rest of the line)
};

constexpr Grammar kGrammar[] = {
    {"wheel", Event::Type::kWheel, 3}, {"drag", Event::Type::kDrag, 4},   {"box", Event::Type::kBox, 4},
    {"key", Event::Type::kKey, -1},    {"julia", Event::Type::kJulia, 2}, {"resize", Event::Type::kResize, 2},
    {"drop", Event::Type::kDrop, -2},  {"wait", Event::Type::kWait, 0},
};

// Pixel coordinates beyond this are no gesture on a window.
constexpr double kFarthest = 1e6;

// The whole word must be a number: "12px" fails because from_chars stops before the end.
// Infinities and NaN fail as well.
bool ParseNumber(const std::string& word, double& out) {
  const char* end = word.data() + word.size();
  const auto r = std::from_chars(word.data(), end, out);
  return r.ec == std::errc() && r.ptr == end && std::isfinite(out) && std::fabs(out) <= kFarthest;
}

bool Whole(double v, double low, double high) { return v == std::floor(v) && v >= low && v <= high; }

}  // namespace

std::vector<Event> ParseEvents(std::string_view text, const std::string& name, Language language) {
  const ExploreTexts& t = Texts(language);
  std::vector<Event> events;
  // Blank and comment lines count too, so the number in an error message is the line in the script
  // file.
  int number = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(at, end - at));
    at = end + 1;
    ++number;
    const auto fail = [&](const std::string& problem) {
      return cli::ToolError{cli::ShownText(name) + ":" + std::to_string(number) + ": " + problem, 2};
    };
    if (const auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::string word;
    if (!(words >> word)) continue;
    const Grammar* g = nullptr;
    for (const Grammar& row : kGrammar)
      if (row.word == word) g = &row;
    if (!g) throw fail(Fill(t.unknownEvent, word));
    Event e;
    e.type = g->type;
    e.line = number;
    std::vector<std::string> rest;
    // A file name may hold spaces, so it is read as one piece. Only its ends are trimmed,
    // including the carriage return of a CRLF script.
    if (g->numbers == -2) {
      std::string file;
      std::getline(words >> std::ws, file);
      while (!file.empty() && (file.back() == ' ' || file.back() == '\t' || file.back() == '\r')) file.pop_back();
      if (file.empty()) throw fail(Fill(t.badNumbers, word));
      e.file = file;
      events.push_back(e);
      continue;
    }
    for (std::string w; words >> w;) rest.push_back(w);
    // The file name case has already left the loop, so a negative count here means a key name.
    if (g->numbers < 0) {
      if (rest.size() != 1) throw fail(Fill(t.badNumbers, word));
      const KeyBinding* b = BindingNamed(rest[0]);
      if (!b) throw fail(Fill(t.unknownKey, rest[0]));
      e.action = b->action;
    } else {
      if (static_cast<int>(rest.size()) != g->numbers) throw fail(Fill(t.badNumbers, word));
      for (int i = 0; i < g->numbers; ++i)
        if (!ParseNumber(rest[static_cast<std::size_t>(i)], e.a[i])) throw fail(Fill(t.badNumbers, word));
      if (e.type == Event::Type::kWheel && (!Whole(e.a[0], -100, 100) || e.a[0] == 0))
        throw fail(Fill(t.badNumbers, word));
      // RunHeadless casts both sides to int, which is exact only because fractions and
      // out-of-range sizes stop here.
      if (e.type == Event::Type::kResize && (!Whole(e.a[0], 1, kLargestSide) || !Whole(e.a[1], 1, kLargestSide)))
        throw fail(Fill(t.badNumbers, word));
    }
    events.push_back(e);
  }
  return events;
}

}  // namespace velomi::explore
