/*
 * Holds the strip's wording in Swedish and English and builds finished lines from it. TextsOf
 * gives the table of a language, Fill puts values into one of its patterns, and StripLines decides
 * whether hints and message share the strip and wraps what is left. Nothing is remembered between
 * calls, so whether a message is fresh has to be passed in. Widths are counted in characters, not
 * bytes, because the texts hold letters such as å and « that take two bytes in UTF-8.
 */
#include "host/status_text.h"

#include "platform/cp437.h"

namespace velomi::host {

namespace {

// The rows are matched to the fields of StatusTexts by position alone. Two swapped texts still
// compile, so a new field needs its row at the same place in both tables. The placeholders of a
// row must also come in the same order in both languages, since Fill knows values only by their
// order.
constexpr StatusTexts kSwedish{
    "Startar",
    "Inställningar: pilar: fält  Enter: ändra  Mellanslag: rita  Q: avsluta",
    "Fraktalval: pilar: flytta  Enter: välj  klick: välj ruta",
    "Palettval: pilar: flytta  Enter: välj  klick: välj ruta",
    "IFS-kod: pilar: ruta  Enter: ändra  klick: ruta",
    "Ritar, pass %d av 4 (%d %%)",
    "Ritar, %d punkter (bilden tar aldrig slut)",
    "Bilden är klar",
    "Zoomruta: z/u: mindre/större  pilar: flytta  Enter: zooma  q/Esc: stäng",
    "Zoomruta: z/u: mindre/större  pilar: flytta  Enter: zooma  Mellanslag/Esc: stäng",
    "Juliaväljare: pilar/mus: flytta  Mellanslag/klick: välj  q/Esc: avbryt",
    "Info: c: färgcykling  q/Esc: stäng",
    "Hjälp: q/Esc: stäng",
    "Namnruta: skriv ett namn, Enter: klar",
    "Färgcykling, paus %d ms: 1-9, 0: hastighet  q/Esc: stopp",
    "Meddelande: valfri tangent",
    "dra: zooma",
    "hjul: zooma ut/in",
    "Skift+dra: flytta",
    "J: Julia",
    "C: färger",
    "Ctrl+S: spara",
    "Alt+Vänster: tillbaka",
    "Alt+Höger: framåt",
    "O: meny",
    "Ctrl+P/G: affisch/GIF",
    "vy %d av %d",
    "Sparad vy %s i %s",
    "Skärmbild %s",
    "Den här bilden kan inte sparas som vy (bara Mandelbrot, Julia och Dubbelhelix kan det)",
    "Ingen palett heter «%s»; här finns %s",
    "Ingen palett heter «%s», och mappen har ingen palett (*.pal)",
    "Ta bort %s «%s»? j/n",
    "%s «%s» är borttagen",
    "%s «%s» finns kvar",
    "%s kunde inte tas bort",
    "Osparade vyer i historiken: %d (Mellanslag ritar vyn igen, Ctrl+S sparar den). Avsluta? j/n",
    "Hela bilden ligger inne i mängden: hjulet zoomar ut, Alt+Vänster går tillbaka",
    "Skriver %s ...",
    "Skriver %s: %d %%",
    "%s är skriven, %d x %d",
    "%s kunde inte skrivas",
    "%s skrivs ännu: en i taget",
    "Inget ledigt filnamn kvar",
    "Affisch och GIF görs av en bild som visas",
    "  |  ",
    'j',
};

// The last row is the answer key, and it has to agree with the "y/n" written out in the questions
// above it.
constexpr StatusTexts kEnglish{
    "Starting",
    "Setup screen: arrows: field  Enter: change  Space: draw  Q: quit",
    "Fractal chooser: arrows: move  Enter: choose  click: choose a cell",
    "Palette chooser: arrows: move  Enter: choose  click: choose a cell",
    "IFS code: arrows: cell  Enter: change  click: cell",
    "Drawing, pass %d of 4 (%d %%)",
    "Drawing, %d points (the picture never ends)",
    "Picture finished",
    "Zoom box: z/u: smaller/larger  arrows: move  Enter: zoom  q/Esc: close",
    "Zoom box: z/u: smaller/larger  arrows: move  Enter: zoom  Space/Esc: close",
    "Julia picker: arrows/mouse: move  Space/click: pick  q/Esc: cancel",
    "Info: c: colour cycling  q/Esc: close",
    "Help: q/Esc: close",
    "Name box: type a name, Enter: done",
    "Colour cycling, pause %d ms: 1-9, 0: speed  q/Esc: stop",
    "Message: any key",
    "drag: zoom",
    "wheel: zoom out/in",
    "Shift+drag: move",
    "J: Julia",
    "C: colours",
    "Ctrl+S: save",
    "Alt+Left: back",
    "Alt+Right: forward",
    "O: menu",
    "Ctrl+P/G: poster/GIF",
    "view %d of %d",
    "Saved view %s in %s",
    "Screenshot %s",
    "This picture cannot be saved as a view (only Mandelbrot, Julia and Double helix pictures can)",
    "No palette is named «%s»; here are %s",
    "No palette is named «%s», and the folder has no palette (*.pal)",
    "Delete %s «%s»? y/n",
    "%s «%s» deleted",
    "%s «%s» kept",
    "%s could not be deleted",
    "Views in the history not saved: %d (Space draws the view again, Ctrl+S saves it). Quit? y/n",
    "The whole picture is inside the set: the wheel zooms out, Alt+Left goes back",
    "Writing %s ...",
    "Writing %s: %d %%",
    "%s written, %d x %d",
    "%s could not be written",
    "%s is still being written: one at a time",
    "No free file name left",
    "A poster or GIF is made of a picture shown",
    "  |  ",
    'y',
};

// Text that cannot be decoded is counted in bytes.
std::size_t Width(std::string_view text) {
  std::u32string chars;
  return DecodeUtf8(text, chars) ? chars.size() : text.size();
}

// The parts of `text` between `gap`s, put on lines of at most kStatusColumns characters with the
// same gap between them.
std::vector<std::string> Wrap(const std::string& text, std::string_view gap) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t at = 0;
  for (;;) {
    // The last part has no gap after it and runs to the end of the text.
    std::size_t end = text.find(gap, at);
    if (end == std::string::npos) end = text.size();
    const std::string part = text.substr(at, end - at);
    // Two gaps in a row, or one at either end, give an empty part, which is dropped.
    if (!part.empty()) {
      // With 60 characters on the line and a gap of 2, a part of 38 still fits (100) and one of 39
      // starts a new line. A part wider than the strip gets a line of its own, uncut.
      if (!line.empty() && Width(line) + gap.size() + Width(part) > kStatusColumns) {
        lines.push_back(line);
        line.clear();
      }
      if (!line.empty()) line += gap;
      line += part;
    }
    if (end >= text.size()) break;
    at = end + gap.size();
  }
  // An empty text gives one empty line, so the result has at least one line.
  if (!line.empty() || lines.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

const StatusTexts& TextsOf(Language language) { return language == Language::kEnglish ? kEnglish : kSwedish; }

// A message is broken at single blanks, but the hints only at double ones, so that "Enter: change"
// is not torn apart.
std::vector<std::string> StripLines(const std::string& hints, const std::string& message, bool fresh,
                                    std::string_view separator) {
  if (!message.empty() && fresh) return Wrap(message, " ");
  if (!message.empty()) {
    // With 80 characters of hints and a separator of 5, a message of 15 fits; one of 16 is left
    // out and the hints stand alone.
    const std::string both = hints + std::string(separator) + message;
    if (Width(both) <= kStatusColumns) return {both};
  }
  return Wrap(hints, "  ");
}

// Fill("pass %d of 4 (%d %%)", {"2", "35"}) gives "pass 2 of 4 (35 %)". A value is copied as it
// is, so a "%" inside it is not read as a placeholder.
std::string Fill(std::string_view pattern, const std::vector<std::string>& values) {
  std::string out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '%' && i + 1 < pattern.size()) {
      const char c = pattern[i + 1];
      if (c == '%') {
        out += '%';
        ++i;
        continue;
      }
      if (c == 'd' || c == 's') {
        // A placeholder without a value disappears; values left over are ignored.
        if (next < values.size()) out += values[next];
        ++next;
        ++i;
        continue;
      }
    }
    // A "%" at the end, or before any other letter, lands here and is copied.
    out += pattern[i];
  }
  return out;
}

}  // namespace velomi::host
