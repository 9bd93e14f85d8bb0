/*
 * Holds the explorer's messages, labels and usage text in Swedish and English, and fills an
 * argument into the ones that take one. Callers pick a table with Texts, read a member, and pass
 * it through Fill when it contains {0}. The tables are filled by position, so both must follow the
 * member order of ExploreTexts: a text added to the struct needs its string at the same place in
 * each.
 */
#include "explore/texts.h"

#include <string>

#include "cli/messages.h"

namespace velomi::explore {

namespace {

// A comma ends a member; literals without one between them join into a single text, as in the
// usage text near the end. A lost comma therefore merges two messages and moves each later one up
// a place, leaving the last member null, and the compiler need not object.
constexpr ExploreTexts kSwedish = {
    "för djupt: varken dubbel precision eller djupmotorn når djupare här",
    "under dubbel precision: djupmotorn ritar",
    "skrev {0}",
    "kunde inte skriva {0}",
    "ingen palett (*.pal) i mappen",
    "ingen palett (.map, .gpl eller 768 byte .pal)",
    "palett {0}",
    "zoom och flytt gäller planbilderna (Mandelbrot, Julia, Dubbelhelix, Newton)",
    "Typ",
    "Mitt",
    "Förstoring",
    "Iterationsgräns",
    "automatisk",
    "satt för hand",
    "Mängden",
    "Utanför",
    "Palett",
    "Förlopp",
    "pixlar/s",
    "exakt",
    "förfinar",
    "Djup",
    "Motor",
    "programmets (dubbel precision)",
    "djupmotorn (störningsräkning)",
    "Hjälp",
    "Tangenter",
    "Gester",
    "F1 eller Esc: stäng",
    "färgrotation",
    "Paletter",
    "okänd händelse \"{0}\"",
    "{0}: fel antal eller ogiltiga tal",
    "okänd tangent \"{0}\"",
    "{0}: utanför bilden",
    "kan inte läsa \"{0}\"",
    "--headless behöver --events FIL",
    "\"{0}\" är ingen mapp",
    "Användning: velomi explore [VY] [--size BxH] [--fullscreen] [--threads N] [--points N] [--seed N] [--lang sv|en]\n"
    "            velomi explore [VY] --headless --events FIL [--out MAPP] [--size BxH] [--threads N]\n"
    "Utforskar vyn (en .velomi- eller .fid-fil eller en PNG från velomi; annars startvyn för Mandelbrot) i ett\n"
    "fönster: "
    "hjulet zoomar kring pekaren, vänsterdrag flyttar, högerdrag zoomar in i en ruta, F1 visar alla tangenter;\n"
    "under dubbel precision ritar djupmotorn Mandelbrot, Julia och Dubbelhelix.\n"
    "--headless spelar upp händelserna i FIL och skriver varje bild i vila som explore-NNNN.png i MAPP\n"
    "(med vyn, som render skriver den) och en JSON-rad med vyn och tiderna på standard ut.\n",
    "inget fönster kunde öppnas (velomi explore --headless går utan)",
};

// A {0} may stand elsewhere in the sentence than in the Swedish text, since Fill searches for it,
// but it must be present in both or the argument is dropped.
constexpr ExploreTexts kEnglish = {
    "too deep: neither double precision nor the deep engine goes deeper here",
    "below double precision: the deep engine draws",
    "wrote {0}",
    "could not write {0}",
    "no palette (*.pal) in the folder",
    "no palette (.map, .gpl or a .pal of 768 bytes)",
    "palette {0}",
    "zooms and moves are for the plane pictures (Mandelbrot, Julia, Dubbelhelix, Newton)",
    "Kind",
    "Centre",
    "Magnification",
    "Iteration limit",
    "automatic",
    "set by hand",
    "Inside",
    "Outside",
    "Palette",
    "Progress",
    "pixels/s",
    "exact",
    "refining",
    "Depth",
    "Engine",
    "the program's (double precision)",
    "deep (perturbation)",
    "Help",
    "Keys",
    "Gestures",
    "F1 or Esc: close",
    "colour cycling",
    "Palettes",
    "unknown event \"{0}\"",
    "{0}: wrong count of numbers or an invalid number",
    "unknown key \"{0}\"",
    "{0}: outside the picture",
    "cannot read \"{0}\"",
    "--headless needs --events FILE",
    "\"{0}\" is not a folder",
    "Usage: velomi explore [VIEW] [--size WxH] [--fullscreen] [--threads N] [--points N] [--seed N] [--lang sv|en]\n"
    "       velomi explore [VIEW] --headless --events FILE [--out DIR] [--size WxH] [--threads N]\n"
    "Explores the view (a .velomi or .fid file or a PNG written by velomi; else the Mandelbrot start view) in a\n"
    "window: "
    "the wheel zooms about the pointer, a left drag moves, a right drag zooms into a box, F1 shows every key;\n"
    "below double precision the deep engine draws Mandelbrot, Julia and Dubbelhelix views.\n"
    "--headless replays the events of FILE and writes each resting picture as explore-NNNN.png in DIR\n"
    "(with its view, as render writes it) and a JSON line of the view and timings on standard output.\n",
    "no window could be opened (velomi explore --headless runs without one)",
};

}  // namespace

// Any value other than kEnglish gets Swedish. The tables last as long as the program, so callers
// may keep the reference.
const ExploreTexts& Texts(Language language) { return language == Language::kEnglish ? kEnglish : kSwedish; }

// Fill("wrote {0}", "a.png") gives "wrote a.png". Only the first {0} is replaced, and the inserted
// text is not searched again, so a file named "{0}" does no harm. A pattern without {0} comes back
// unchanged. The pattern must not be null.
std::string Fill(const char* pattern, const std::string& arg) {
  std::string s = pattern;
  const auto at = s.find("{0}");
  // The argument is a word of a script or a file's name: outside bytes, shown as the tools show them.
  if (at != std::string::npos) s.replace(at, 3, cli::ShownText(arg));
  return s;
}

}  // namespace velomi::explore
