#include "core/state_dump.h"

#include <cmath>
#include <cstdio>

#include "platform/cp437.h"

namespace velomi {

namespace {

class JsonWriter {
 public:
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
    first_ = false;
  }
  std::string Take() { return std::move(out_); }

 private:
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

}  // namespace

std::string StateDumpJson(const ProgramState& s, const Platform& io) {
  JsonWriter w;
  w.Open('{');
#define VELOMI_INT(field) \
  w.Key(#field);          \
  w.Int(s.field)
#define VELOMI_REAL(field) \
  w.Key(#field);           \
  w.Real(s.field)
#define VELOMI_TEXT(field) \
  w.Key(#field);           \
  w.Text(s.field)
  VELOMI_INT(width);
  VELOMI_INT(height);
  VELOMI_REAL(left);
  VELOMI_REAL(top);
  VELOMI_REAL(step);
  VELOMI_INT(maxIter);
  VELOMI_INT(fractalType);
  VELOMI_INT(offsetX);
  VELOMI_INT(offsetY);
  VELOMI_INT(ifsScale);
  VELOMI_INT(scanX);
  VELOMI_INT(scanY);
  VELOMI_INT(pass);
  VELOMI_REAL(paramRe);
  VELOMI_REAL(paramIm);
  VELOMI_REAL(savedParamRe);
  VELOMI_REAL(savedParamIm);
  VELOMI_REAL(zRe);
  VELOMI_REAL(zIm);
  VELOMI_REAL(prevRe);
  VELOMI_REAL(prevIm);
  VELOMI_REAL(prevY);
  VELOMI_REAL(cRe);
  VELOMI_REAL(cIm);
  VELOMI_INT(insideMethod);
  VELOMI_INT(outsideMethod);
  VELOMI_TEXT(paletteName);
  VELOMI_TEXT(paletteDiskName);
  VELOMI_INT(lastKey);
  VELOMI_INT(zoomAccepted);
  VELOMI_INT(juliaPicked);
  VELOMI_INT(quitToSetup);
  VELOMI_INT(resumeRender);
  VELOMI_INT(infoShown);
  VELOMI_INT(nameBoxSaveMode);
  VELOMI_INT(setupRedraw);
  VELOMI_INT(firstFreeColumn);
  VELOMI_INT(firstFreeRow);
  VELOMI_INT(chooserColumn);
  VELOMI_INT(chooserRow);
  VELOMI_INT(rememberedColumn);
  VELOMI_INT(rememberedRow);
  VELOMI_INT(saveCounter);
  VELOMI_TEXT(enteredName);
  VELOMI_TEXT(textBuffer);
  VELOMI_TEXT(textBuffer2);
  VELOMI_INT(counter);
  VELOMI_INT(auxCounter);
  VELOMI_INT(gridLastRow);
  VELOMI_INT(gridLastColumn);
  VELOMI_INT(cursorColumn);
  VELOMI_INT(cursorRow);
  VELOMI_INT(lastField);
#undef VELOMI_INT
#undef VELOMI_REAL
#undef VELOMI_TEXT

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

  w.Key("Catalogue");
  w.Open('[');
  for (int row = 0; row < kGridRows; ++row)
    for (int column = 0; column < kGridColumns; ++column) {
      const CatalogueEntry& e = s.catalogue[column][row];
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

  w.Key("PaletteList");
  w.Open('[');
  for (int row = 0; row < kGridRows; ++row)
    for (int column = 0; column < kGridColumns; ++column) {
      const PaletteCell& e = s.paletteList[column][row];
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

  w.Key("PaletteStore");
  w.Open('{');
  const std::pair<const char*, const std::array<u8, 256>*> planes[] = {
      {"red", &s.palette.red}, {"green", &s.palette.green}, {"blue", &s.palette.blue}};
  for (const auto& [name, plane] : planes) {
    w.Key(name);
    w.Open('[');
    for (u8 v : *plane) w.Int(v);
    w.Close(']');
  }
  w.Close('}');

  w.Key("IfsTable");
  w.Open('[');
  static const char* const kColumnNames[kIfsColumns] = {"A", "B", "C", "D", "E", "F", "P"};
  for (int row = 0; row < kIfsRows; ++row)
    for (int column = 0; column < kIfsColumns; ++column) {
      const Real48& r = s.ifs.cell[column][row];
      std::string hex;
      for (std::uint8_t b : r.bytes) {
        char buf[4];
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
  w.Close('}');
  std::string json = w.Take();
  json += '\n';
  return json;
}

bool WriteStateDump(const ProgramState& s, const Platform& io, const std::string& path) {
  const std::string json = StateDumpJson(s, io);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(json.data(), 1, json.size(), f) == json.size();
  if (std::fclose(f) != 0) ok = false;
  return ok;
}

}  // namespace velomi
