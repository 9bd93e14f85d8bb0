// The .velomi file: a view (or a list of keyframes) as TOML, read with toml++.
#include <toml++/toml.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "cli/messages.h"
#include "cli/view_tools.h"
#include "core/arith.h"
#include "core/real48.h"
#include "platform/cp437.h"
#include "view/decimal_text.h"
#include "view/view.h"

namespace velomi::view {

using cli::CliMessage;
using cli::Fail;
using cli::Say;

namespace {

// Turns views and keyframe lists into TOML text and back. Writing goes through AppendView, which
// emits the same keys that Reader::ViewOfTable accepts, so a key added to one belongs in the other
// as well. Reading first passes the text through EscapedText, then toml++ in Reader::Parse, and
// ViewOfTable fills a View from the parsed table while checking each value. Positions, steps and
// other decimals stay text throughout, so no digits are lost to a double. A bad value ends the
// reading with a Fail that names the file and the line.
constexpr const char* kIfsColumnNames = "abcdefp";

// ---- writing -----------------------------------------------------------------------------------

// Code page 437 bytes as a TOML string: bytes below 128 as themselves (control codes escaped),
// the others as the characters they show.
std::string TomlString(const std::string& cp437) {
  std::string out = "\"";
  for (const char byte : cp437) {
    // Where char is signed, a byte such as 0x84 would be negative and pass for a control code in
    // the comparisons below.
    const auto b = static_cast<unsigned char>(byte);
    if (b == '"' || b == '\\') {
      out += '\\';
      out += static_cast<char>(b);
    } else if (b < 0x20 || b == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", b);
      out += escape;
    } else if (b < 0x80) {
      out += static_cast<char>(b);
    } else {
      AppendUtf8(out, Cp437ToUnicode(b));
    }
  }
  return out + "\"";
}

// The shortest decimal text of a cell that the program's conversion stores back as the same cell.
std::string CellText(const Real48& cell) {
  const double v = Store(FromReal48(cell));  // 40 bits: exact in a double
  // Tries one significant digit, then two, and so on, until the text converts back to the same
  // cell. A cell of 0.5 already succeeds with 5e-01. The test uses ParseReal and ToReal48 because
  // Reader::Ifs reads cells with that same pair.
  for (int digits = 1; digits <= 40; ++digits) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*e", digits - 1, v);
    const std::optional<Ext> back = ParseReal(text);
    if (back && ToReal48(*back) == cell) return TidyDecimal(text);
  }
  return ShortestDecimal(v);
}

// Writes the keys of one view without a table header, so they belong to whichever header was
// written last. The decimals are quoted because Reader::Decimal accepts strings only, and they go
// in without escaping, so they must hold plain decimal text.
void AppendView(std::string& out, const View& v) {
  out += "title = " + TomlString(v.title) + "\n";
  out += "type = " + std::to_string(v.type) + "\n";
  out += "left = \"" + v.left + "\"\n";
  out += "top = \"" + v.top + "\"\n";
  out += "step = \"" + v.step + "\"\n";
  out += "width = " + std::to_string(v.width) + "\n";
  out += "height = " + std::to_string(v.height) + "\n";
  out += "limit = " + std::to_string(v.maxIter) + "\n";
  out += "inside = " + std::to_string(v.inside) + "\n";
  out += "outside = " + std::to_string(v.outside) + "\n";
  out += "palette = " + TomlString(v.palette) + "\n";
  out += "parameter = [\"" + v.paramRe + "\", \"" + v.paramIm + "\"]\n";
  if (v.ifs) {
    out += "ifs = [\n  # a, b, c, d, e, f, p\n";
    for (int row = 0; row < kIfsRows; ++row) {
      out += "  [";
      for (int column = 0; column < kIfsColumns; ++column) {
        if (column > 0) out += ", ";
        // The table is indexed column first, but the file lists it row by row; Reader::Ifs swaps
        // the indices in the same way.
        out += "\"" + CellText(v.ifs->cell[column][row]) + "\"";
      }
      out += "],\n";
    }
    out += "]\n";
  }
}

// ---- reading -----------------------------------------------------------------------------------

// The text with every character outside ASCII written as a TOML escape, so that the parser sees
// ASCII only (toml++ 3.3 reaches an unreachable branch on some such characters, even where they
// are an error). TOML allows them in strings and comments only: in a string in double quotes the
// escape stands for the same character; in a comment it does not matter. Elsewhere, in a literal
// string (whose escapes would not be read) and in malformed UTF-8, `problem` and `line` say what
// is wrong and nothing is returned.
std::optional<std::string> EscapedText(std::string_view t, CliMessage& problem, int& line) {
  // Just enough TOML state to tell where a non-ASCII character may stand. Nothing else is
  // validated here: an unterminated string, for instance, passes through for toml++ to report.
  enum class In { kCode, kComment, kBasic, kLiteral, kLongBasic, kLongLiteral } in = In::kCode;
  line = 1;
  auto at = [&t](std::size_t i, const char* s) { return t.compare(i, std::strlen(s), s) == 0; };
  std::string out;
  out.reserve(t.size());
  for (std::size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) {
      if (in == In::kCode || in == In::kLiteral || in == In::kLongLiteral) {
        problem = in == In::kCode ? CliMessage::kVelomiNonAscii : CliMessage::kVelomiNonAsciiLiteral;
        return std::nullopt;
      }
      // One UTF-8 sequence: its length from the first byte, then continuation bytes.
      const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC2 ? 2 : 0;
      char32_t code = length == 4 ? byte & 0x07u : length == 3 ? byte & 0x0Fu : byte & 0x1Fu;
      // The length is checked before the loop, so a sequence cut off by the end of the text is
      // never read past it.
      bool ok = length > 0 && i + length <= t.size();
      for (std::size_t k = 1; ok && k < length; ++k) {
        const auto next = static_cast<unsigned char>(t[i + k]);
        ok = (next & 0xC0u) == 0x80u;
        code = (code << 6) | (next & 0x3Fu);
      }
      // The smallest code that needs this many bytes. E0 80 AF would decode to 0x2F, which is
      // below 0x800, and is refused as an overlong form.
      const char32_t least = length == 4 ? 0x10000 : length == 3 ? 0x800 : 0x80;
      if (!ok || code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        problem = CliMessage::kVelomiNotUtf8;
        return std::nullopt;
      }
      char escape[16];
      std::snprintf(escape, sizeof escape, code > 0xFFFF ? "\\U%08X" : "\\u%04X", static_cast<unsigned>(code));
      out += escape;
      // The loop's own increment steps over the remaining byte.
      i += length - 1;
      continue;
    }
    // The current character is copied here, before the switch, so the cases below append only the
    // extra characters they consume.
    out.push_back(c);
    if (c == '\n') {
      // Escapes add no line breaks, so the line numbers toml++ reports for the converted text are
      // also those of the file.
      ++line;
      // A line break ends a comment and also a one-line string that was never closed; the
      // triple-quoted strings continue.
      if (in == In::kComment || in == In::kBasic || in == In::kLiteral) in = In::kCode;
      continue;
    }
    switch (in) {
      case In::kCode:
        if (c == '#') in = In::kComment;
        if (c == '"') in = at(i, "\"\"\"") ? In::kLongBasic : In::kBasic;
        if (c == '\'') in = at(i, "'''") ? In::kLongLiteral : In::kLiteral;
        // The first of the three opening quotes is already copied, so two more are added and
        // skipped. An empty string \"\" does not match three quotes: its first quote opens a
        // one-line string and its second closes it.
        if (in == In::kLongBasic || in == In::kLongLiteral) out.append(2, c), i += 2;
        break;
      case In::kComment: break;
      case In::kBasic:
        // The character after a backslash is copied along with it, so an escaped quote does not
        // end the string. A line break is left for the next round, which has to count it.
        if (c == '\\' && i + 1 < t.size() && t[i + 1] != '\n') {
          // Writing an escape here would put two backslashes in a row, which TOML reads as one
          // backslash followed by the plain text u00F6.
          if (static_cast<unsigned char>(t[i + 1]) >= 0x80) {
            problem = CliMessage::kVelomiEscapeNonAscii;
            return std::nullopt;
          }
          out.push_back(t[++i]);
        } else if (c == '"') {
          in = In::kCode;
        }
        break;
      case In::kLiteral:
        if (c == '\'') in = In::kCode;
        break;
      case In::kLongBasic:
      case In::kLongLiteral: {
        const char quote = in == In::kLongBasic ? '"' : '\'';
        if (in == In::kLongBasic && c == '\\' && i + 1 < t.size() && t[i + 1] != '\n') {
          if (static_cast<unsigned char>(t[i + 1]) >= 0x80) {
            problem = CliMessage::kVelomiEscapeNonAscii;
            return std::nullopt;
          }
          out.push_back(t[++i]);
        } else if (c == quote && i + 2 < t.size() && t[i + 1] == quote && t[i + 2] == quote) {
          // The first closing quote is already copied. With five quotes in a row, the loop below
          // also takes the last two; otherwise they would seem to open a new string.
          out.append(2, quote);
          i += 2;
          // Quotes just before the end belong to the text.
          while (i + 1 < t.size() && t[i + 1] == quote) out.push_back(t[++i]);
          in = In::kCode;
        }
        break;
      }
    }
  }
  return out;
}

// Holds only a reference to the file name, so the string must outlive the Reader.
struct Reader {
  const std::string& name;

  // Never returns, which is why callers can use a pointer right after the check that reports it as
  // null.
  [[noreturn]] void Problem(const toml::source_region& where, const std::string& problem) const {
    throw Fail(CliMessage::kFileProblemAt, {"\"" + name + "\"", std::to_string(where.begin.line), problem});
  }

  // Takes TOML integers only, so 640.0 and \"640\" are both refused. Both bounds are inclusive,
  // and they keep the callers' casts to int in range.
  long long Integer(const toml::node& node, const std::string& key, long long low, long long high) const {
    const auto* value = node.as_integer();
    if (!value || value->get() < low || value->get() > high)
      Problem(node.source(), Say(CliMessage::kVelomiNeedsInteger, {key, std::to_string(low), std::to_string(high)}));
    return value->get();
  }

  // Returns the text as written, not the number. The double is computed only to refuse values that
  // do not fit in one.
  std::string Decimal(const toml::node& node, const std::string& key) const {
    const auto* value = node.as_string();
    if (!value) Problem(node.source(), Say(CliMessage::kVelomiNeedsDecimal, {key}));
    const std::string& text = value->get();
    if (!IsDecimal(text)) Problem(node.source(), Say(CliMessage::kVelomiNotDecimal, {key, text}));
    if (!DecimalToDouble(text)) Problem(node.source(), Say(CliMessage::kVelomiNotFinite, {key, text}));
    return text;
  }

  // A TOML string as code page 437 bytes.
  std::string Text(const toml::node& node, const std::string& key) const {
    const auto* value = node.as_string();
    if (!value) Problem(node.source(), Say(CliMessage::kVelomiNeedsText, {key}));
    std::u32string chars;
    DecodeUtf8(value->get(), chars);  // toml++ has checked the UTF-8
    std::string out;
    for (const char32_t c : chars) {
      const std::optional<std::uint8_t> byte = UnicodeToCp437(c);
      if (!byte) {
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
        Problem(node.source(), Say(CliMessage::kVelomiNoCp437, {key, code}));
      }
      out.push_back(static_cast<char>(*byte));
    }
    return out;
  }

  // The reference points into the parsed table and is valid only as long as that table lives.
  const toml::array& Array(const toml::node& node, const std::string& key, std::size_t size) const {
    const auto* array = node.as_array();
    if (!array || array->size() != size)
      Problem(node.source(), Say(CliMessage::kVelomiNeedsList, {key, std::to_string(size)}));
    return *array;
  }

  IfsTable Ifs(const toml::node& node) const {
    IfsTable table;
    const toml::array& rows = Array(node, "ifs", kIfsRows);
    for (int row = 0; row < kIfsRows; ++row) {
      const toml::array& cells = Array(rows[static_cast<std::size_t>(row)], "ifs", kIfsColumns);
      for (int column = 0; column < kIfsColumns; ++column) {
        // Names the cell in messages: column 2 of row 1 is \"ifs c1\".
        const std::string key = std::string("ifs ") + kIfsColumnNames[column] + std::to_string(row);
        const std::string text = Decimal(cells[static_cast<std::size_t>(column)], key);
        table.cell[column][row] = ToReal48(*ParseReal(text));
      }
    }
    return table;
  }

  // The view of a table; `seconds` receives a keyframe's time (nullptr: no time is allowed).
  View ViewOfTable(const toml::table& table, std::optional<double>* seconds) const {
    // Optional keys that are absent keep the defaults of View.
    View v;
    bool have[6] = {};
    const char* required[6] = {"type", "left", "top", "step", "width", "height"};
    for (auto&& [key, node] : table) {
      const std::string k(key.str());
      for (int i = 0; i < 6; ++i)
        if (k == required[i]) have[i] = true;
      if (k == "title") {
        v.title = Text(node, k);
      } else if (k == "type") {
        v.type = static_cast<int>(Integer(node, k, INT16_MIN, INT16_MAX));
        if (KindOf(v.type).renderer == Renderer::kNone)
          Problem(node.source(), Say(CliMessage::kVelomiDrawsNoPicture, {std::to_string(v.type)}));
      } else if (k == "left") {
        v.left = Decimal(node, k);
      } else if (k == "top") {
        v.top = Decimal(node, k);
      } else if (k == "step") {
        v.step = Decimal(node, k);
      } else if (k == "width") {
        v.width = static_cast<int>(Integer(node, k, 1, kLargestSide));
      } else if (k == "height") {
        v.height = static_cast<int>(Integer(node, k, 1, kLargestSide));
      } else if (k == "limit") {
        v.maxIter = static_cast<int>(Integer(node, k, INT16_MIN, kMostLimit));
      } else if (k == "inside") {
        v.inside = static_cast<int>(Integer(node, k, 0, 255));
      } else if (k == "outside") {
        v.outside = static_cast<int>(Integer(node, k, 0, 255));
      } else if (k == "palette") {
        v.palette = Text(node, k);
      } else if (k == "parameter") {
        const toml::array& pair = Array(node, k, 2);
        v.paramRe = Decimal(pair[0], k);
        v.paramIm = Decimal(pair[1], k);
      } else if (k == "ifs") {
        v.ifs = Ifs(node);
      } else if (k == "seconds" && seconds) {
        // TOML also has inf and nan as floats, so a finite value must be checked for explicitly.
        const std::optional<double> t = node.value<double>();  // an integer or a float
        if (!t || !std::isfinite(*t) || *t < 0) Problem(node.source(), Say(CliMessage::kVelomiNeedsSeconds));
        *seconds = t;
      } else {
        Problem(key.source(), Say(CliMessage::kVelomiUnknownKey, {k}));
      }
    }
    // Keys may come in any order, so checks that involve the whole table wait until the loop is
    // done. The first missing key in the order of `required` is the one reported.
    for (int i = 0; i < 6; ++i)
      if (!have[i]) Problem(table.source(), Say(CliMessage::kVelomiMissingKey, {required[i]}));
    if (v.ifs && KindOf(v.type).renderer != Renderer::kIfs)
      Problem(table.get("ifs")->source(), Say(CliMessage::kVelomiIfsNotIfs, {std::to_string(v.type)}));
    return v;
  }

  toml::table Parse(std::string_view text) const {
    CliMessage problem{};
    int line = 0;
    const std::optional<std::string> ascii = EscapedText(text, problem, line);
    if (!ascii) {
      // The text has not reached toml++ yet, so the position is built from the line EscapedText
      // counted.
      toml::source_region where;
      where.begin.line = static_cast<toml::source_index>(line);
      Problem(where, Say(problem));
    }
    try {
      return toml::parse(*ascii, name);
    } catch (const toml::parse_error& e) {
      Problem(e.source(), std::string(e.description()));
    }
  }
};

}  // namespace

std::string VelomiText(const View& v) {
  std::string out = "# velomi view\n";
  AppendView(out, v);
  return out;
}

std::string KeyframeText(const std::vector<Keyframe>& keyframes) {
  std::string out = "# velomi keyframes\n";
  for (const Keyframe& k : keyframes) {
    out += "\n[[keyframe]]\n";
    if (k.seconds) {
      char text[64];
      // The shortest form of 5.0 is 5, which TOML takes for an integer; ViewOfTable accepts both
      // kinds for the time.
      const auto end = std::to_chars(text, text + sizeof text, *k.seconds).ptr;  // TOML reads it back exactly
      out += "seconds = " + std::string(text, end) + "\n";
    }
    AppendView(out, k.view);
  }
  return out;
}

View ParseVelomi(std::string_view text, const std::string& name) {
  const Reader r{name};
  const toml::table table = r.Parse(text);
  // Checked before ViewOfTable, which would otherwise report \"keyframe\" merely as an unknown
  // key.
  if (const toml::node* list = table.get("keyframe")) r.Problem(list->source(), Say(CliMessage::kVelomiIsKeyframes));
  return r.ViewOfTable(table, nullptr);
}

std::vector<Keyframe> ParseKeyframes(std::string_view text, const std::string& name) {
  const Reader r{name};
  const toml::table table = r.Parse(text);
  const toml::node* list = table.get("keyframe");
  // A plain view file counts as a single keyframe without a time; a `seconds` key is refused
  // there.
  if (!list) return {{std::nullopt, r.ViewOfTable(table, nullptr)}};
  // Beside the keyframe list no other top-level key is allowed, and the first one found is
  // reported.
  if (table.size() != 1) {
    for (auto&& [key, node] : table)
      if (key.str() != "keyframe")
        r.Problem(key.source(), Say(CliMessage::kVelomiUnknownKey, {std::string(key.str())}));
  }
  // Once this check has passed, each element is a table, so as_table below cannot give null.
  const toml::array* array = list->as_array();
  if (!array || array->empty() || !array->is_array_of_tables())
    r.Problem(list->source(), Say(CliMessage::kVelomiKeyframeTables));
  std::vector<Keyframe> keyframes;
  for (const toml::node& node : *array) {
    Keyframe k;
    k.view = r.ViewOfTable(*node.as_table(), &k.seconds);
    keyframes.push_back(k);
  }
  return keyframes;
}

}  // namespace velomi::view
