/*
 * Turns the program state into one JSON string and writes it to a file. JsonWriter appends to a
 * single buffer and places the commas. StateDumpJson walks the fields twice with ForEachField: the
 * first pass writes the single values, the second the grids and tables, with the screen mode and
 * limits in between. The choice between the passes is made at compile time by kIsGrid, and
 * WriteGrid is overloaded on the type. WriteStateDump builds the whole text before it hands it to
 * WriteWholeFile.
 */
#include "core/state_dump.h"

#include <cmath>
#include <cstdio>
#include <string_view>
#include <type_traits>

#include "platform/cp437.h"

namespace velomi {

namespace {

// Tracks only where commas go, not nesting: the caller must match brackets and follow each Key
// with exactly one value. Open('['), Int(1), Int(2), Close(']') gives [1,2].
class JsonWriter {
 public:
  // The name goes out unescaped, so it must hold no quote, backslash or control character.
  void Key(const char* name) {
    Separate();
    out_ += '"';
    out_ += name;
    out_ += "\":";
    afterKey_ = true;
  }
  void Int(long v) {
    Separate();
    out_ += std::to_string(v);
  }
  void Real(double v) {
    Separate();
    // JSON has no literal for NaN or the infinities, so they become strings and the output still
    // parses.
    if (std::isnan(v)) {
      out_ += "\"nan\"";
    } else if (std::isinf(v)) {
      out_ += v > 0 ? "\"inf\"" : "\"-inf\"";
    } else {
      char buf[40];
      std::snprintf(buf, sizeof buf, "%.17g", v);
      out_ += buf;
    }
  }
  void Text(std::string_view cp437) { Utf8(Cp437ToUtf8(cp437)); }
  void Utf8(std::string_view utf8) {
    Separate();
    out_ += '"';
    for (char c : utf8) {
      // Where char is signed, UTF-8 bytes from 0x80 up would be negative and pass the test for
      // control characters below.
      const auto u = static_cast<unsigned char>(c);
      if (c == '"' || c == '\\') {
        out_ += '\\';
        out_ += c;
      } else if (u < 0x20) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\u%04x", u);
        out_ += buf;
      } else {
        out_ += c;
      }
    }
    out_ += '"';
  }
  void Null() {
    Separate();
    out_ += "null";
  }
  void Open(char bracket) {
    Separate();
    out_ += bracket;
    first_ = true;
  }
  void Close(char bracket) {
    out_ += bracket;
    // The closed container is itself an element of its parent, so whatever follows it needs a
    // comma, even after an empty one.
    first_ = false;
  }
  std::string Take() { return std::move(out_); }

 private:
  // Runs before every key and value. A value right after its key takes no comma and leaves first_
  // alone, since Key has already cleared it.
  void Separate() {
    if (afterKey_) {
      afterKey_ = false;
      return;
    }
    if (!first_) out_ += ',';
    first_ = false;
  }

  std::string out_;
  bool first_ = true;
  bool afterKey_ = false;
};

// A type listed here needs its own WriteGrid overload, or the second pass does not compile.
template <class T>
constexpr bool kIsGrid = std::is_same_v<T, CatalogueGrid> || std::is_same_v<T, PaletteGrid> ||
                         std::is_same_v<T, PaletteStore> || std::is_same_v<T, IfsTable>;

template <class T>
constexpr bool kIsText = std::is_same_v<T, std::string> || std::is_convertible_v<const T&, std::string_view>;

// A field that is one value, under its own name.
template <class T>
void WriteValue(JsonWriter& w, const char* name, const T& v) {
  w.Key(name);
  if constexpr (std::is_same_v<T, double>) {
    w.Real(v);
  } else if constexpr (std::is_integral_v<T>) {
    // Flags are integral too and come out as 0 or 1.
    w.Int(v);
  } else {
    static_assert(kIsText<T>, "a field the state dump cannot write");
    w.Text(v);
  }
}

void WriteGrid(JsonWriter& w, const CatalogueGrid& catalogue) {
  w.Key("Catalogue");
  w.Open('[');
  for (int row = 0; row < kGridRows; ++row)
    for (int column = 0; column < kGridColumns; ++column) {
      // The grid is indexed column first, while the loops run along each row.
      const CatalogueEntry& e = catalogue[column][row];
      w.Open('{');
      w.Key("column");
      w.Int(column);
      w.Key("row");
      w.Int(row);
      w.Key("title");
      w.Text(e.title);
      w.Key("fileName");
      w.Text(e.fileName);
      w.Key("diskName");
      w.Text(e.diskName);
      w.Close('}');
    }
  w.Close(']');
}

void WriteGrid(JsonWriter& w, const PaletteGrid& paletteList) {
  w.Key("PaletteList");
  w.Open('[');
  for (int row = 0; row < kGridRows; ++row)
    for (int column = 0; column < kGridColumns; ++column) {
      const PaletteCell& e = paletteList[column][row];
      w.Open('{');
      w.Key("column");
      w.Int(column);
      w.Key("row");
      w.Int(row);
      w.Key("name");
      w.Text(e.name);
      w.Key("diskName");
      w.Text(e.diskName);
      w.Close('}');
    }
  w.Close(']');
}

void WriteGrid(JsonWriter& w, const PaletteStore& palette) {
  w.Key("PaletteStore");
  w.Open('{');
  const std::pair<const char*, const std::array<u8, 256>*> planes[] = {
      {"red", &palette.red}, {"green", &palette.green}, {"blue", &palette.blue}};
  for (const auto& [name, plane] : planes) {
    w.Key(name);
    w.Open('[');
    for (u8 v : *plane) w.Int(v);
    w.Close(']');
  }
  w.Close('}');
}

void WriteGrid(JsonWriter& w, const IfsTable& ifs) {
  w.Key("IfsTable");
  w.Open('[');
  static const char* const kColumnNames[kIfsColumns] = {"A", "B", "C", "D", "E", "F", "P"};
  for (int row = 0; row < kIfsRows; ++row)
    for (int column = 0; column < kIfsColumns; ++column) {
      const Real48& r = ifs.cell[column][row];
      std::string hex;
      for (std::uint8_t b : r.bytes) {
        char buf[4];
        // The zero padding keeps two digits for each byte: 5 becomes "05", so byte positions stay
        // fixed in the string.
        std::snprintf(buf, sizeof buf, "%02x", b);
        hex += buf;
      }
      w.Open('{');
      w.Key("column");
      w.Utf8(kColumnNames[column]);
      w.Key("row");
      w.Int(row);
      w.Key("bytes");
      w.Utf8(hex);
      w.Key("value");
      w.Real(Store(FromReal48(r)));
      w.Close('}');
    }
  w.Close(']');
}

}  // namespace

std::string StateDumpJson(const ProgramState& s, const Platform& io) {
  JsonWriter w;
  w.Open('{');
  // The fields of one value first, in declaration order; then the screen; then the grids and
  // tables, in declaration order.
  ForEachField(s, [&w](const char* name, const auto& field) {
    // The discarded branch is not instantiated for grids, which would otherwise fail the
    // static_assert in WriteValue.
    if constexpr (!kIsGrid<std::decay_t<decltype(field)>>) WriteValue(w, name, field);
  });

  w.Key("screenMode");
  if (io.InGraphics())
    w.Int(io.gfx.Mode());
  else
    w.Utf8("text");
  w.Key("maxX");
  if (io.InGraphics())
    w.Int(io.gfx.MaxX());
  else
    w.Null();
  w.Key("maxY");
  if (io.InGraphics())
    w.Int(io.gfx.MaxY());
  else
    w.Null();

  ForEachField(s, [&w](const char*, const auto& field) {
    if constexpr (kIsGrid<std::decay_t<decltype(field)>>) WriteGrid(w, field);
  });
  w.Close('}');
  std::string json = w.Take();
  json += '\n';
  return json;
}

OutputOutcome WriteStateDump(const ProgramState& s, const Platform& io, const std::string& path) {
  return WriteWholeFile(path, StateDumpJson(s, io), Replace::kRegularFile);
}

}  // namespace velomi
