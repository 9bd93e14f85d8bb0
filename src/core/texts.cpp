/*
 * Holds the Swedish and English text tables as compile-time constants and gives access to them.
 * TextsFor picks a table by language, and ForEachText walks one table, passing each text with its
 * name to a callback; VisitAll does this for the array members. The tables are filled by member
 * name, so a member or array element left out would be a null pointer without a compile error, and
 * ForEachText would then build a string_view from null, which is undefined. Nothing here changes
 * after start-up, so the tables can be read from several threads.
 */
#include "core/texts.h"

#include <string>

#include "core/kinds.h"

namespace velomi {

namespace {

// The Swedish program's own texts, in code page 437 (0x84 a diaeresis, 0x86 a ring, 0x8E A
// diaeresis, 0x94 o diaeresis).
constexpr Texts kSwedish = {
    .banner = "velomi 1.0 - fraktalutforskare",
    .titleBar = " *V*  *E*  *L*  *O*  *M*  *I*  *R*  *A*  *N*  *D*  *U*  *S*  *K*  *E*  *T*  ",
    .helpFooter = "  H f\x94r hj\x84lp",
    .quitFooter = "  Q f\x94r att avsluta                             Space f\x94r att forts\x84tta",
    .fieldLabels =
        {
            "Fraktaltyp",
            "Bredd",
            "H\x94jd",
            "F\x84rgpalett",
            "F\x84rgs\x84ttningsmetod av m\x84ngden",
            "F\x84rgs\x84ttningsmetod utanf\x94r m\x84ngden",
            "Reella delen av parametern",
            "Imagin\x84ra delen av parametern",
            "Max antal iterationer",
        },
    .changeIfsCode =
        "\x8E"
        "ndra IFS-kod",
    .insidePlain = {"Enf\x84rgad", "Vinkel", "V\x84rde"},
    .insidePadded = {"Enf\x84rgad", "Vinkel  ", "V\x84rde   "},
    .outsidePlain = {"Hastighet", "Enf\x84rgad", "Vinkel", "V\x84rde"},
    .outsidePadded = {"Hastighet", "Enf\x84rgad ", "Vinkel   ", "V\x84rde    "},
    .hintEnter = "Enter f\x94r att \x84ndra",
    .hintArrowsShort = "\x1b\x1a f\x94r att \x84ndra       ",
    .hintArrowsLong = "\x1b\x1a f\x94r att \x84ndra           ",
    .hintNone = "                         ",
    // The catalogue's own titles (core/kinds.h), shown as they are.
    .builtInTitles = {Kinds()[0].title, Kinds()[1].title, Kinds()[2].title, Kinds()[3].title, Kinds()[4].title,
                      Kinds()[5].title, Kinds()[6].title, Kinds()[7].title, Kinds()[8].title, Kinds()[9].title},
    .editorHeader = "     A         B         C         D         E         F         P    ",
    .editorFooter = "                                                  Space f\x94r att \x86terg\x86",
    .infoMaxIterations = "Max iterationer ",
    .infoTopLeft = "Topp/v\x84nster-koordinater",
    .infoBottomRight = "Bott/h\x94ger-koordinater",
    .helpLines =
        {
            "O:Meny  C:Palettrotation  Z:Zoom  ",
            "I:Info  L:Ladda Palett  S:Spara   ",
            "J:Mandelbrot -> Julia  Q:Avsluta  ",
        },
    .saveAsPrompt = "Spara som :",
    .paletteNamePrompt = "Palettnamn :",
    .saveFailed = "Kunde inte spara",
    .host = {},
};

// English, laid out like the Swedish: the same places, the same paddings where texts are written
// over one another, and the keys of the Swedish program (Q quits, O goes to the menu, ...). The
// colourings are named by what they compute: the iteration count (escape time), one fixed colour,
// the direction of the final iterate (angle) and its squared size (magnitude).
constexpr Texts kEnglish = {
    .banner = "velomi 1.0 - fractal explorer",
    .titleBar = " *V*  *E*  *L*  *O*  *M*  *I*  *R*  *A*  *N*  *D*  *U*  *S*  *K*  *E*  *T*  ",
    .helpFooter = "  H for help",
    .quitFooter = "  Q to quit                                     Space to continue",
    .fieldLabels =
        {
            "Fractal type",
            "Width",
            "Height",
            "Palette",
            "Colouring inside the set",
            "Colouring outside the set",
            "Real part of the parameter",
            "Imaginary part of the parameter",
            "Max iterations",
        },
    .changeIfsCode = "Change IFS code",
    .insidePlain = {"Solid colour", "Angle", "Magnitude"},
    .insidePadded = {"Solid colour", "Angle       ", "Magnitude   "},
    .outsidePlain = {"Escape time", "Solid colour", "Angle", "Magnitude"},
    .outsidePadded = {"Escape time ", "Solid colour", "Angle       ", "Magnitude   "},
    .hintEnter = "Enter to change",
    .hintArrowsShort = "\x1b\x1a to change           ",
    .hintArrowsLong = "\x1b\x1a to change               ",
    .hintNone = "                         ",
    .builtInTitles =
        {
            "Mandelbrot",
            "Julia",
            "Haley",
            "Gingerbread Man",
            "Double helix",
            "Newton",
            "Fern",
            "Tree",
            "Dragon",
            "Hawthorn leaf",
        },
    .editorHeader = "     A         B         C         D         E         F         P    ",
    .editorFooter = "                                                  Space to go back",
    .infoMaxIterations = "Max iterations ",
    .infoTopLeft = "Top-left coordinates",
    .infoBottomRight = "Bottom-right coordinates",
    .helpLines =
        {
            "O:Menu  C:Colour cycling  Z:Zoom  ",
            "I:Info  L:Load palette  S:Save    ",
            "J:Mandelbrot -> Julia  Q:Quit     ",
        },
    .saveAsPrompt = "Save as :",
    .paletteNamePrompt = "Palette :",
    .saveFailed = "Could not save",
    .host = {},
};

// Taking the array by reference lets N be deduced from the member's declaration, so an array that
// grows in Texts is still walked to its end. A plain pointer would lose the length and not match.
template <std::size_t N>
void VisitAll(const std::function<void(std::string_view, std::string_view)>& visit, const char* name,
              const char* const (&texts)[N]) {
  // Indices count from 0: "helpLines" with three entries gives "helpLines[0]" to "helpLines[2]".
  // The name is a temporary string that lives only until visit returns, so a callback that keeps
  // names must copy them. The text view points at a string constant and stays valid.
  for (std::size_t i = 0; i < N; ++i) visit(std::string(name) + "[" + std::to_string(i) + "]", texts[i]);
}

}  // namespace

// Any value other than kEnglish gives the Swedish table. The reference stays valid for the whole
// run, but it names one fixed table: code that holds it does not follow a later change of language
// and has to ask again.
const Texts& TextsFor(Language language) { return language == Language::kEnglish ? kEnglish : kSwedish; }

// Calls visit at once, in the declaration order of Texts, with the same names and the same number
// of calls for either language, so the results of two tables can be paired by name or by position.
// The list is kept by hand: a new member of Texts compiles without a line here but is then skipped
// by every check built on this walk. An empty std::function throws std::bad_function_call at the
// first text.
void ForEachText(const Texts& t, const std::function<void(std::string_view name, std::string_view text)>& visit) {
  // Each text is measured up to its terminating zero, so a zero byte inside one would cut it
  // short. Code page 437 uses one byte per character, so the view's size is also the width in
  // screen cells: "H\x94jd" counts as 4.
  visit("banner", t.banner);
  visit("titleBar", t.titleBar);
  visit("helpFooter", t.helpFooter);
  visit("quitFooter", t.quitFooter);
  VisitAll(visit, "fieldLabels", t.fieldLabels);
  visit("changeIfsCode", t.changeIfsCode);
  VisitAll(visit, "insidePlain", t.insidePlain);
  // Padding is part of the text and reaches the callback untrimmed. The Swedish entries are all 8
  // bytes long and the English ones 12, so a shorter label wipes out a longer one drawn before it.
  VisitAll(visit, "insidePadded", t.insidePadded);
  VisitAll(visit, "outsidePlain", t.outsidePlain);
  // The common length here is 9 in Swedish, set by "Hastighet", and 12 in English, set by "Solid
  // colour". A longer translation of one entry means padding the others again.
  VisitAll(visit, "outsidePadded", t.outsidePadded);
  visit("hintEnter", t.hintEnter);
  visit("hintArrowsShort", t.hintArrowsShort);
  visit("hintArrowsLong", t.hintArrowsLong);
  visit("hintNone", t.hintNone);
  // The index is one less than the type number, so "builtInTitles[0]" belongs to type 1. In the
  // Swedish table these pointers come from Kinds(), so a title changed there changes here as well.
  VisitAll(visit, "builtInTitles", t.builtInTitles);
  visit("editorHeader", t.editorHeader);
  visit("editorFooter", t.editorFooter);
  visit("infoMaxIterations", t.infoMaxIterations);
  visit("infoTopLeft", t.infoTopLeft);
  visit("infoBottomRight", t.infoBottomRight);
  VisitAll(visit, "helpLines", t.helpLines);
  visit("saveAsPrompt", t.saveAsPrompt);
  visit("paletteNamePrompt", t.paletteNamePrompt);
  visit("saveFailed", t.saveFailed);
}

}  // namespace velomi
