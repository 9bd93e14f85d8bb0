#include "host/status_text.h"

namespace velomi::host {

namespace {

constexpr StatusTexts kSwedish{
    "Startar",
    "Inställningar: pilar: fält  Enter: ändra  Mellanslag: rita  Q: avsluta",
    "Fraktalval: pilar: flytta  Enter: välj  klick: välj ruta",
    "Palettval: pilar: flytta  Enter: välj  klick: välj ruta",
    "IFS-kod: pilar: ruta  Enter: ändra  klick: ruta",
    "Ritar, pass %d av 4 (%d %%): dra: zooma  Ctrl+S: spara  O: meny",
    "Ritar: dra: zooma  Ctrl+S: spara  O: meny",
    "Bilden är klar: dra: zooma  J: Julia  C: färger  Ctrl+S: spara  Alt+Vänster: tillbaka  O: meny",
    "Zoomruta: z/u: mindre/större  pilar: flytta  Enter: zooma  q: stäng",
    "Zoomruta: z/u: mindre/större  pilar: flytta  Enter: zooma  Mellanslag: stäng",
    "Juliaväljare: pilar/mus: flytta  Mellanslag/klick: välj  q: avbryt",
    "Info: c: färgcykling  q: stäng",
    "Hjälp: q: stäng",
    "Namnruta: skriv ett namn, Enter: klar",
    "Färgcykling, paus %d ms: 1-9, 0: hastighet  q: stopp",
    "Meddelande: valfri tangent",
    "Sparad vy %s i %s",
    "Skärmbild %s",
    "  |  ",
};

constexpr StatusTexts kEnglish{
    "Starting",
    "Setup screen: arrows: field  Enter: change  Space: draw  Q: quit",
    "Fractal chooser: arrows: move  Enter: choose  click: choose a cell",
    "Palette chooser: arrows: move  Enter: choose  click: choose a cell",
    "IFS code: arrows: cell  Enter: change  click: cell",
    "Drawing, pass %d of 4 (%d %%): drag: zoom  Ctrl+S: save  O: menu",
    "Drawing: drag: zoom  Ctrl+S: save  O: menu",
    "Picture finished: drag: zoom  J: Julia  C: colours  Ctrl+S: save  Alt+Left: back  O: menu",
    "Zoom box: z/u: smaller/larger  arrows: move  Enter: zoom  q: close",
    "Zoom box: z/u: smaller/larger  arrows: move  Enter: zoom  Space: close",
    "Julia picker: arrows/mouse: move  Space/click: pick  q: cancel",
    "Info: c: colour cycling  q: close",
    "Help: q: close",
    "Name box: type a name, Enter: done",
    "Colour cycling, pause %d ms: 1-9, 0: speed  q: stop",
    "Message: any key",
    "Saved view %s in %s",
    "Screenshot %s",
    "  |  ",
};

}  // namespace

const StatusTexts& TextsOf(Language language) { return language == Language::kEnglish ? kEnglish : kSwedish; }

}  // namespace velomi::host
