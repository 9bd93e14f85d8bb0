/*
 * Turns message numbers, key script faults, errno values and problem records into texts in English
 * or Swedish. CliText is the centre: it takes the pattern at the message's number from the table
 * of the language and puts the arguments into its fields. OutputProblemText and ViewProblemText
 * pick a message and its arguments and hand them to CliText, while ScriptErrorText has small
 * tables of its own and shares only the cleaning of control characters. The tables are constant
 * and each text is returned as a new string. CommandLineLanguage finds the language from the raw
 * arguments, so it needs no parsed options.
 */
#include "cli/messages.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "cli/command_line.h"

namespace velomi::cli {
namespace {

using Patterns = std::array<const char*, static_cast<std::size_t>(CliMessage::kCount)>;

// All the words of one language. The array is sized by CliMessage::kCount and indexed by the
// enumerator's value, so kCount has to stay the last enumerator and the others have to run from 0
// without gaps. The word for "and" is kept beside the patterns, with its spaces, because List
// joins names without knowing the language.
struct Table {
  Patterns patterns;
  const char* listAnd;  // before the last name of a list
};

// In the order of CliMessage.
constexpr Table kEnglish = {
    {
        "Try \"velomi --help\".",
        "unknown option \"{0}\"",
        "{0} is given twice",
        "{0} needs a value",
        "{0} takes no value",
        "{0} needs a whole number from {1} to {2}, not \"{3}\"",
        "{0} needs a folder",
        "{0} needs sv or en, not \"{1}\"",
        "{list} are for the window, not --headless",
        "{list} need --headless",
        "give either --keys or --keys-file, not both",
        "give either --user-folder or --dir, not both",
        "--headless needs --keys SCRIPT or --keys-file FILE",
        "cannot work in \"{0}\": {1}",
        "--user-folder needs HOME or XDG_DATA_HOME to be set",
        "cannot read the key script \"{0}\": {1}",
        "cannot write \"{0}\"",
        "no window could be opened (velomi --headless runs without one)",
        "this build has no window (built without SDL2); use velomi --headless",
        "cannot read {0}",
        "cannot read {0}: {1}",
        "cannot write in {0}: {1}",
        "cannot write {0}: {1}",
        "no shipped palettes in {0}",
        "{0} is not a folder",
        "{0} is a folder",
        "cannot read the folder {0}: {1}",
        "the folder {0} is empty and no shipped palettes were found",
        "cannot make {0}: no shipped palettes were found to put in it",
        "cannot create the folder {0}: {1}",
        "cannot create a folder in {0}: {1}",
        "{0} (looked in {1})",
        "No palette (*.pal) in this folder, and no shipped palettes were found.",
        "No palette (*.pal) in this folder; the shipped palettes are in {0} (velomi --user-folder works in a copy of "
        "them).",
        "Try \"velomi palette --help\".",
        "palette needs import, export or show",
        "palette: unknown action \"{0}\" (import, export or show)",
        "palette {0}: -o is given twice",
        "palette {0}: {1} needs a file",
        "palette {0}: unknown option \"{1}\"",
        "palette {0}: one input file only, not \"{1}\" too",
        "palette {0} needs an input file",
        "palette {0} needs -o FILE",
        "{0}: {1} bytes long; a palette has 768 (256 red-green-blue triples)",
        "{0} exists (--force replaces it)",
        "cannot make the picture",
        "{0}: not a palette to import (the name must end in .map or .gpl)",
        "{0}: larger than 1 MiB, not a palette",
        "{0}, line {1}: {2}",
        "{0}: {1}",
        "{0}: the output must end in .map or .gpl",
        "{0} is not a whole number",
        "{0} is out of range: {1} runs from {2} to {3}",
        "a colour value",
        "a column count",
        "not a GIMP palette: the first line must be \"GIMP Palette\"",
        "\"Columns:\" needs a whole number from 0 to 256",
        "expected three numbers (red green blue), found {0}",
        "more than 256 colours",
        "holds no colours",
        "colour {0} has {1} {2}, above 63 (a palette holds 6-bit values)",
        "red",
        "green",
        "blue",
        // The picture tools.
        "Usage: velomi render VIEW -o OUT.png [--size WxH] [--palette FILE] [--rgb] [--deep] [--limit N|auto]\n"
        "                     [--check] [--threads N] [--points N] [--seed N] [--quiet] [--force] [--lang sv|en]\n"
        "VIEW is a saved view (.fid) or a PNG written by velomi. Without --size the picture has the\n"
        "view's own size and is the picture the program draws, colour number for colour number; with\n"
        "--size it shows the same plane width (the left and top edges kept) at WxH pixels (each side\n"
        "up to 32766). Attractor and IFS views draw --points points (default 10000000) from the random\n"
        "numbers of --seed (default 1) on the screen of their graphics mode; with --size an IFS view\n"
        "is drawn on a WxH screen, placed as the program places it on a screen of that size. The\n"
        "program plots attractors at fixed screen positions, so they take no --size. --deep draws a\n"
        "Mandelbrot, Julia or Dubbelhelix view with the deep engine (each pixel as its difference from\n"
        "a reference orbit in MPFR): at any depth, equal to the program's picture but for pixels on\n"
        "escape edges.\n"
        "A view whose numbers have more digits than doubles hold, and need them, is drawn by the deep\n"
        "engine without --deep. --limit sets the deep engine's iteration limit (1 to 100000000), or\n"
        "auto: 1000 + 100 D for a plane 10^-D wide, at least the view's own. --check has the deep engine\n"
        "estimate each pixel's error and draw a Mandelbrot or Julia pixel whose error grows (on a long\n"
        "passage near the set's edge) again in double-double numbers or MPFR: slower, exact counts there.\n",
        "Usage: velomi cycle VIEW -o OUT.gif [--size WxH] [--speed 0..9] [--frames N] [--palette FILE]\n"
        "                    [--threads N] [--points N] [--seed N] [--quiet] [--force] [--lang sv|en]\n"
        "The colour cycling of C as an endless animation: one frame per rotation step (255 by default,\n"
        "one whole turn), each frame the same picture with the palette rotated once more. --speed is\n"
        "the digit pressed during the rotation (default: the speed it starts with, 180 ms a step).\n",
        "Usage: velomi view VIEW [-o OUT] [--round] [--lang sv|en]\n"
        "Writes a view into another of its files: VIEW is a .velomi, a .fid or a PNG written by velomi;\n"
        "OUT is a .velomi (every digit of the view) when its name ends so, else a .fid (the program's\n"
        "saved view). Without -o it is a .fid under the number a save would take in the current folder (after\n"
        "the counter of velomi.mem, past the numbers taken; the counter is left as it is). A .fid keeps\n"
        "18 decimals: a view whose numbers it would round is refused, saying how many digits each\n"
        "loses, unless --round is given. An existing file is never replaced.\n",
        "Usage: velomi info VIEW [--lang sv|en]\n"
        "Describes a saved view (.fid) or the view a PNG written by velomi carries.\n",
        "no such file",
        "it is a folder, not a file",
        "it cannot be read",
        "{0}: not a readable PNG ({1})",
        "{0}: this PNG carries no view (no {1} text chunk)",
        "{0}: too large for a saved view (more than {1} bytes)",
        "{0}: not a saved view: {1}",
        "its view chunk is {0} bytes long (at most {1} are read)",
        "its view chunk holds a NUL byte",
        "its view chunk has a line with a stray CR",
        "its view chunk has {0} lines, not the 13 of a view",
        "it has {0} lines, a view has 13",
        "line {0} ({1})",
        "{0} is not a whole number: \"{1}\"",
        "{0} is not a number: \"{1}\"",
        "{0} is {1}, a type that draws no picture",
        "{0} is {1}, not from 1 to {2}",
        "title",
        "type",
        "left edge",
        "top edge",
        "step",
        "inside method",
        "outside method",
        "width",
        "height",
        "palette",
        "parameter (real part)",
        "parameter (imaginary part)",
        "iteration limit",
        "the palette {0}: {1}",
        "the palette {0}: {1} bytes, a palette file has 768",
        "the palette {0} is not beside the view: the PNG's own colours are used",
        "the palette {0} is not beside the view: the graphics mode's start colours are used",
        "{0} needs WIDTHxHEIGHT (each 1 to {1}), not \"{2}\"",
        "{0}: the width {1} is not from 1 to {2}",
        "{0}: the height {1} is not from 1 to {2}",
        "{0}: names a folder, not a file",
        "{0}: is a folder",
        "{0}: the folder {1} does not exist",
        "{0}: the name is too long",
        "{0}: cannot write in {1}: {2}",
        "{0}: cannot be written",
        "one VIEW only (\"{0}\" and \"{1}\")",
        "one FILE only (\"{0}\" and \"{1}\")",
        "which VIEW? (a .fid file or a PNG written by velomi)",
        "which FILE? (a PNG written by velomi)",
        "-o OUT.png is missing",
        "-o OUT.gif is missing",
        "{0}: --size is not for attractor views: the program plots their points at fixed screen positions, so a "
        "larger picture would hold the same points",
        "no free number for a saved view is left in this folder",
        "{0}: exists already (never replaced)",
        "{0}: exists already or cannot be written",
        "{0} left",
        "velomi {0}: {1} in {2} s ({3})",
        "px",
        "points",
        "frames",
        "{0}, {1} frames of {2} x {3}",
        "Title:",
        "Type:",
        "Size:",
        "Centre:",
        "Left, top:",
        "Step:",
        "Plane size:",
        "Magnification:",
        "Iteration limit:",
        "Inside:",
        "Outside:",
        "Start value:",
        "Constant:",
        "Iteration:",
        "Placement:",
        "Depth:",
        "Reference:",
        "Digits:",
        "Drawn by:",
        "Palette:",
        ", a saved or customised view",
        ", built-in",
        "{0} x {1} pixels",
        "{0} per pixel",
        "{0} x the default view",
        "none (the plane width is 0)",
        "until a step changes nothing (at most 100000 steps)",
        "the kind's own, on the screen of its graphics mode",
        "{0} (colour {1})",
        "{0} (256 re z / (|z| + 1), 0 as 1)",
        "{0} (the iteration count)",
        "{0} (no pixel drawn)",
        "warning: a .fid keeps step with 18 decimals, as {0}: {1} of its {2} significant digits kept, {3} lost (the "
        "smallest step it keeps is 0.000000000000000001)",
        "{0} needs a whole number from {1} to {2}",
        "{0} needs a decimal number in quotes, such as \"-2.5\"",
        "{0}: \"{1}\" is no decimal number",
        "{0}: \"{1}\" is too large for a picture",
        "{0} needs a text in quotes",
        "{0}: the character {1} is not in code page 437",
        "{0} needs a list of {1}",
        "type {0} draws no picture",
        "{0} must be from {1} to {2}, not {3}",
        "seconds needs a time in seconds, 0 or more",
        "unknown key \"{0}\"",
        "the key \"{0}\" is missing",
        "ifs belongs to the IFS kinds (7 to 10 and 107 to 110), not to type {0}",
        "a list of keyframes, not one view",
        "keyframe needs [[keyframe]] tables",
        "a character outside ASCII stands outside quotes and comments",
        "text outside ASCII needs double quotes (\"...\"), not single ones",
        "not UTF-8 text",
        "a backslash stands before a character outside ASCII",
        "{0}: a .fid would round {1} (--round writes it rounded)",
        "{0} ({1} digits lost)",
        "the IFS table (a .fid keeps none)",
        "{0}: is no regular file (a link, a FIFO or a device): never replaced nor written through",
        "no free screenshot name is left (velomi-0001.png to velomi-9999.png are taken)",
        "the key script \"{0}\" is longer than {1} bytes, the most a key script may be",
        "the plane is 10^{0} wide",
        "{0} bits (the deep engine's reference orbit)",
        "{0} written, {1} needed at this depth (left and top to a thousandth of a pixel)",
        "the deep engine (the view has more digits than the program's numbers hold, and needs them)",
        "the program's own engine",
        "{0}: {1} is not a decimal number",
        "{0}: {1} has more than {2} characters",
        "{0}: the step must be above 0",
        "{0}: the step is below 10^-{1}, deeper than the deep engine goes",
        "{0}: {1} is too large (a step of at most {2}, coordinates up to {3})",
        "{0}: the iteration limit must be from 1 to {1}",
        "{0}: the size must be from 1 to {1} pixels a side",
        "{0}: the deep engine draws Mandelbrot, Julia and Dubbelhelix views only",
        "this build has no deep engine (it was built without MPFR)",
        "--limit is for the deep engine: give --deep too, or a view deeper than doubles go",
        "--check is for the deep engine: give --deep too, or a view deeper than doubles go",
        "{0}: the iteration limit {1} is above {2}, the most the program's own engine takes (the deep engine takes it "
        "for a view deeper than doubles go, or with --deep)",
        "{0}: a .fid holds iteration limits up to {2}, not {1} (keep the view as .velomi)",
    },
    " and ",
};

// The same messages at the same places as in kEnglish. The compiler checks that no text is
// missing, not that two texts stand in the right order, so a new message goes in at the same place
// here, in kEnglish and in the enum. The field numbers mean the same arguments in both languages,
// but a sentence may use them in another order: the text about .fid iteration limits names {2}
// before {1}. Two string literals with no comma between them are one message.
constexpr Table kSwedish = {
    {
        "Prova \"velomi --help\".",
        "okänd flagga \"{0}\"",
        "{0} är angiven två gånger",
        "{0} behöver ett värde",
        "{0} tar inget värde",
        "{0} behöver ett heltal från {1} till {2}, inte \"{3}\"",
        "{0} behöver en mapp",
        "{0} ska vara sv eller en, inte \"{1}\"",
        "{list} gäller fönstret, inte --headless",
        "{list} kräver --headless",
        "ange antingen --keys eller --keys-file, inte båda",
        "ange antingen --user-folder eller --dir, inte båda",
        "--headless behöver --keys SKRIPT eller --keys-file FIL",
        "kan inte arbeta i \"{0}\": {1}",
        "--user-folder behöver HOME eller XDG_DATA_HOME",
        "kan inte läsa tangentskriptet \"{0}\": {1}",
        "kan inte skriva \"{0}\"",
        "inget fönster kunde öppnas (velomi --headless körs utan fönster)",
        "den här versionen har inget fönster (byggd utan SDL2); använd velomi --headless",
        "kan inte läsa {0}",
        "kan inte läsa {0}: {1}",
        "kan inte skriva i {0}: {1}",
        "kan inte skriva {0}: {1}",
        "inga medföljande paletter i {0}",
        "{0} är ingen mapp",
        "{0} är en mapp",
        "kan inte läsa mappen {0}: {1}",
        "mappen {0} är tom och inga medföljande paletter hittades",
        "kan inte skapa {0}: inga medföljande paletter hittades att lägga i den",
        "kan inte skapa mappen {0}: {1}",
        "kan inte skapa en mapp i {0}: {1}",
        "{0} (letade i {1})",
        "Ingen palett (*.pal) i den här mappen, och inga medföljande paletter hittades.",
        "Ingen palett (*.pal) i den här mappen; de medföljande paletterna finns i {0} (velomi --user-folder arbetar i "
        "en kopia av dem).",
        "Prova \"velomi palette --help\".",
        "palette behöver import, export eller show",
        "palette: okänd åtgärd \"{0}\" (import, export eller show)",
        "palette {0}: -o är angiven två gånger",
        "palette {0}: {1} behöver en fil",
        "palette {0}: okänd flagga \"{1}\"",
        "palette {0}: bara en infil, inte \"{1}\" också",
        "palette {0} behöver en infil",
        "palette {0} behöver -o FIL",
        "{0}: {1} byte lång; en palett har 768 (256 tripplar rött-grönt-blått)",
        "{0} finns redan (--force ersätter den)",
        "kan inte göra bilden",
        "{0}: ingen palett att importera (namnet måste sluta på .map eller .gpl)",
        "{0}: större än 1 MiB, ingen palett",
        "{0}, rad {1}: {2}",
        "{0}: {1}",
        "{0}: utfilen måste sluta på .map eller .gpl",
        "{0} är inget heltal",
        "{0} ligger utanför: {1} går från {2} till {3}",
        "ett färgvärde",
        "ett antal kolumner",
        "ingen GIMP-palett: första raden måste vara \"GIMP Palette\"",
        "\"Columns:\" behöver ett heltal från 0 till 256",
        "väntade tre tal (rött grönt blått), fann {0}",
        "fler än 256 färger",
        "innehåller inga färger",
        "färg {0} har {1} {2}, över 63 (en palett har 6-bitarsvärden)",
        "rött",
        "grönt",
        "blått",
        // Bildverktygen.
        "Användning: velomi render VY -o UT.png [--size BxH] [--palette FIL] [--rgb] [--deep] [--limit N|auto]\n"
        "                          [--check] [--threads N] [--points N] [--seed N] [--quiet] [--force] [--lang sv|en]\n"
        "VY är en sparad vy (.fid) eller en PNG som velomi har skrivit. Utan --size får bilden vyns\n"
        "egen storlek och är den bild programmet ritar, färgnummer för färgnummer; med --size visar\n"
        "den samma bredd i planet (vänster- och överkanten behålls) med BxH bildpunkter (varje sida\n"
        "högst 32766). Attraktor- och IFS-vyer ritar --points punkter (förval 10000000) med\n"
        "slumptalen från --seed (förval 1) på skärmen i sitt grafikläge; med --size ritas en IFS-vy\n"
        "på en skärm på BxH, placerad som programmet placerar den på en skärm av den storleken.\n"
        "Programmet ritar attraktorer på fasta platser på skärmen, så de tar ingen --size. --deep ritar\n"
        "en Mandelbrot-, Julia- eller Dubbelhelixvy med djupmotorn (varje bildpunkt som sin skillnad\n"
        "från en referensbana i MPFR): på vilket djup som helst, lika med programmets bild utom\n"
        "bildpunkter på flyktgränser. En vy vars tal har fler siffror än flyttal med dubbel precision rymmer, och\n"
        "behöver dem, ritas med djupmotorn utan --deep. --limit anger djupmotorns max antal\n"
        "iterationer (1 till 100000000), eller auto: 1000 + 100 D för ett plan 10^-D brett, minst\n"
        "vyns eget. --check låter djupmotorn uppskatta varje bildpunkts fel och rita en Mandelbrot- eller\n"
        "Juliabildpunkt vars fel växer (på en lång färd nära mängdens kant) igen med dubbel-dubbel precision\n"
        "eller i MPFR: långsammare, exakta antal där.\n",
        "Användning: velomi cycle VY -o UT.gif [--size BxH] [--speed 0..9] [--frames N] [--palette FIL]\n"
        "                         [--threads N] [--points N] [--seed N] [--quiet] [--force] [--lang sv|en]\n"
        "Färgcyklingen (tangenten C) som en ändlös animering: en bildruta per rotationssteg (255 som\n"
        "förval, ett helt varv), i varje bildruta samma bild med paletten roterad ett steg till.\n"
        "--speed är siffran som trycks under rotationen (förval: hastigheten den börjar med, 180 ms\n"
        "per steg).\n",
        "Användning: velomi view VY [-o UT] [--round] [--lang sv|en]\n"
        "Skriver en vy till en annan av dess filer: VY är en .velomi, en .fid eller en PNG som velomi\n"
        "skrivit; UT är en .velomi (vyns alla siffror) när namnet slutar så, annars en .fid (programmets\n"
        "sparade vy). Utan -o blir det en .fid under det nummer en sparning skulle få i den aktuella\n"
        "mappen (efter räknaren i velomi.mem, förbi de nummer som är tagna; räknaren lämnas som den\n"
        "är). En .fid har 18 decimaler: en vy vars tal den skulle avrunda vägras, med hur många\n"
        "siffror vart och ett förlorar, om inte --round ges. En befintlig fil ersätts aldrig.\n",
        "Användning: velomi info VY [--lang sv|en]\n"
        "Beskriver en sparad vy (.fid) eller vyn i en PNG som velomi har skrivit.\n",
        "filen finns inte",
        "det är en mapp, inte en fil",
        "den kan inte läsas",
        "{0}: ingen läsbar PNG ({1})",
        "{0}: den här PNG-filen innehåller ingen vy (inget textblock {1})",
        "{0}: för stor för en sparad vy (mer än {1} byte)",
        "{0}: ingen sparad vy: {1}",
        "vyblocket är {0} byte långt (högst {1} läses)",
        "vyblocket innehåller en NUL-byte",
        "vyblocket har en rad med ett ensamt CR",
        "vyblocket har {0} rader, inte de 13 som en vy har",
        "den har {0} rader, en vy har 13",
        "rad {0} ({1})",
        "{0} är inget heltal: \"{1}\"",
        "{0} är inget tal: \"{1}\"",
        "{0} är {1}, en typ som inte ritar någon bild",
        "{0} är {1}, inte från 1 till {2}",
        "titel",
        "typ",
        "vänsterkant",
        "överkant",
        "steg",
        "färgsättning av mängden",
        "färgsättning utanför mängden",
        "bredd",
        "höjd",
        "palett",
        "parameterns reella del",
        "parameterns imaginära del",
        "max antal iterationer",
        "paletten {0}: {1}",
        "paletten {0}: {1} byte, en palettfil har 768",
        "paletten {0} ligger inte bredvid vyn: PNG-filens egna färger används",
        "paletten {0} ligger inte bredvid vyn: grafiklägets startfärger används",
        "{0} behöver BREDDxHÖJD (vardera 1 till {1}), inte \"{2}\"",
        "{0}: bredden {1} är inte från 1 till {2}",
        "{0}: höjden {1} är inte från 1 till {2}",
        "{0}: anger en mapp, inte en fil",
        "{0}: är en mapp",
        "{0}: mappen {1} finns inte",
        "{0}: namnet är för långt",
        "{0}: kan inte skriva i {1}: {2}",
        "{0}: kan inte skrivas",
        "bara en VY (\"{0}\" och \"{1}\")",
        "bara en FIL (\"{0}\" och \"{1}\")",
        "vilken VY? (en .fid-fil eller en PNG som velomi har skrivit)",
        "vilken FIL? (en PNG som velomi har skrivit)",
        "-o UT.png saknas",
        "-o UT.gif saknas",
        "{0}: --size gäller inte attraktorvyer: programmet ritar deras punkter på fasta platser på skärmen, så en "
        "större bild skulle visa samma punkter",
        "det finns inget ledigt nummer kvar för en sparad vy i den här mappen",
        "{0}: finns redan (ersätts aldrig)",
        "{0}: finns redan eller kan inte skrivas",
        "{0} kvar",
        "velomi {0}: {1} på {2} s ({3})",
        "px",
        "punkter",
        "bildrutor",
        "{0}, {1} bildrutor, {2} x {3}",
        "Titel:",
        "Typ:",
        "Storlek:",
        "Mittpunkt:",
        "Vänsterkant, överkant:",
        "Steg:",
        "Storlek i planet:",
        "Förstoring:",
        "Max antal iterationer:",
        "Inuti mängden:",
        "Utanför mängden:",
        "Startvärde:",
        "Konstant:",
        "Iteration:",
        "Placering:",
        "Djup:",
        "Referens:",
        "Siffror:",
        "Ritas av:",
        "Palett:",
        ", en sparad eller ändrad vy",
        ", inbyggd",
        "{0} x {1} bildpunkter",
        "{0} per bildpunkt",
        "{0} gånger startvyn",
        "ingen (bredden i planet är 0)",
        "tills ett steg inte ändrar något (högst 100000 steg)",
        "typens egen, på skärmen i dess grafikläge",
        "{0} (färg {1})",
        "{0} (256 re z / (|z| + 1), 0 som 1)",
        "{0} (antalet iterationer)",
        "{0} (ingen bildpunkt ritas)",
        "varning: en .fid sparar steget med 18 decimaler, som {0}: {1} av dess {2} värdesiffror behålls, {3} går "
        "förlorade (det minsta steg den kan spara är 0.000000000000000001)",
        "{0} ska vara ett heltal från {1} till {2}",
        "{0} ska vara ett decimaltal inom citattecken, som \"-2.5\"",
        "{0}: \"{1}\" är inget decimaltal",
        "{0}: \"{1}\" är för stort för en bild",
        "{0} ska vara en text inom citattecken",
        "{0}: tecknet {1} finns inte i teckentabell 437",
        "{0} ska vara en lista med {1}",
        "typ {0} ritar ingen bild",
        "{0} ska vara från {1} till {2}, inte {3}",
        "seconds ska vara en tid i sekunder, 0 eller mer",
        "okänd nyckel \"{0}\"",
        "nyckeln \"{0}\" saknas",
        "ifs hör till IFS-typerna (7 till 10 och 107 till 110), inte till typ {0}",
        "en lista med nyckelbilder, inte en vy",
        "keyframe ska vara tabeller [[keyframe]]",
        "ett tecken utanför ASCII står utanför citattecken och kommentarer",
        "text utanför ASCII ska stå inom dubbla citattecken (\"...\"), inte enkla",
        "ingen UTF-8-text",
        "ett omvänt snedstreck står före ett tecken utanför ASCII",
        "{0}: en .fid skulle avrunda {1} (--round skriver den avrundad)",
        "{0} ({1} siffror går förlorade)",
        "IFS-tabellen (en .fid sparar ingen)",
        "{0}: är ingen vanlig fil (en länk, en FIFO eller en enhet): ersätts aldrig och skrivs aldrig igenom",
        "inget ledigt namn för en skärmbild finns kvar (velomi-0001.png till velomi-9999.png är tagna)",
        "tangentskriptet \"{0}\" är längre än {1} byte, det längsta ett tangentskript får vara",
        "planet är 10^{0} brett",
        "{0} bitar (djupmotorns referensbana)",
        "{0} skrivna, {1} behövs på det här djupet (vänster- och överkant på en tusendels bildpunkt)",
        "djupmotorn (vyn har fler siffror än programmets tal rymmer, och behöver dem)",
        "programmets egen motor",
        "{0}: {1} är inget decimaltal",
        "{0}: {1} har fler än {2} tecken",
        "{0}: steget måste vara större än 0",
        "{0}: steget är under 10^-{1}, djupare än djupmotorn går",
        "{0}: {1} är för stort (steget högst {2}, koordinater upp till {3})",
        "{0}: iterationsgränsen måste vara från 1 till {1}",
        "{0}: storleken måste vara 1 till {1} bildpunkter per sida",
        "{0}: djupmotorn ritar bara Mandelbrot-, Julia- och Dubbelhelixvyer",
        "det här bygget har ingen djupmotor (det byggdes utan MPFR)",
        "--limit gäller djupmotorn: ange --deep också, eller en vy djupare än flyttal med dubbel precision når",
        "--check gäller djupmotorn: ange --deep också, eller en vy djupare än flyttal med dubbel precision når",
        "{0}: iterationsgränsen {1} är över {2}, det mesta programmets egen motor tar (djupmotorn tar den för en vy "
        "djupare än flyttal med dubbel precision når, eller med --deep)",
        "{0}: en .fid rymmer iterationsgränser upp till {2}, inte {1} (behåll vyn som .velomi)",
    },
    " och ",
};

// An array given too few initialisers fills its last places with nullptr, and that is what this
// looks for. If the comma between "red" and "green" were lost, the two would join into one text,
// every later text would move up one place and the last place would be null. One text too few and
// one too many in the same table cancel out and are not noticed. Too many alone does not compile.
constexpr bool Complete(const Table& table) {
  for (const char* pattern : table.patterns)
    if (!pattern) return false;
  return true;
}
// Checked while compiling, so CliText can make a string_view of a pattern without a null test.
// Both tables have to be named here; a third language would need its own Complete call.
static_assert(Complete(kEnglish) && Complete(kSwedish), "a message without its text");

// "a, b and c".
std::string List(const std::vector<std::string>& names, const char* listAnd) {
  std::string list;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The word for "and" goes before the last name only, and a comma before the others: with a, b
    // and c, i = 1 adds ", " and i = 2 adds " and ". Two names get just the "and", one name gets
    // no separator and an empty list gives an empty string.
    if (i > 0) list += i + 1 == names.size() ? listAnd : ", ";
    list += names[i];
  }
  return list;
}

// The faults of a key script, in the order of ScriptFault; {0} is the token.
using FaultTexts = std::array<const char*, 10>;
// These texts do not go through CliText, which would take "{poll:N}" or "{shift+...}" for a field
// and drop it; here braces are plain characters except in the marker {{0}}. No Complete call
// covers these arrays, so a new fault needs its text at the same place in both of them and a
// larger size in FaultTexts.
constexpr FaultTexts kScriptFaultsEnglish = {
    "not valid UTF-8",
    "a character outside code page 437",
    "an unclosed {",
    "an unknown key in {shift+...}",
    "a code outside 0..255",
    "a malformed poll count",
    "a malformed shot name",
    "an unknown token {{0}}",
    "{poll:N} with no key after it",
    "a malformed gesture {{0}} (X,Y; X1,Y1,X2,Y2; or N@X,Y with N from -100 to 100, not 0)",
};
// Has to keep the order of the English array, since the same fault number indexes both. The marker
// {{0}} stands in the same two texts, the unknown token and the malformed gesture.
constexpr FaultTexts kScriptFaultsSwedish = {
    "inte giltig UTF-8",
    "ett tecken utanför teckentabell 437",
    "en { utan slut",
    "en okänd tangent i {shift+...}",
    "en kod utanför 0..255",
    "ett felaktigt antal i {poll:N}",
    "ett felaktigt namn i {shot:NAMN}",
    "ett okänt ord {{0}}",
    "{poll:N} utan någon tangent efter",
    "en felaktig gest {{0}} (X,Y; X1,Y1,X2,Y2; eller N@X,Y med N från -100 till 100, inte 0)",
};

}  // namespace

// Builds the message from a prefix, the text of the fault and, when it is known, the position. A
// token foo that is not known, at position 5, gives "key script: an unknown token {foo} at
// character 5".
std::string ScriptErrorText(Language language, const ScriptError& error) {
  const bool english = language == Language::kEnglish;
  const FaultTexts& faults = english ? kScriptFaultsEnglish : kScriptFaultsSwedish;
  // A copy, because the token is written into it below. The fault's value is the index and is not
  // checked against the array's size.
  std::string fault = faults[static_cast<std::size_t>(error.fault)];
  // The marker is five characters long, and the three from at + 1, the inner {0}, are replaced, so
  // the outer braces stay and the token appears in braces as in a script. The token goes through
  // ShownText because it comes from the script and may hold control characters. Texts without the
  // marker stay as they are, and the token is then not shown.
  if (const std::size_t at = fault.find("{{0}}"); at != std::string::npos)
    fault.replace(at + 1, 3, ShownText(error.token));
  std::string text = (english ? "key script: " : "tangentskript: ") + fault;
  // Positions count from 1; 0 means that the fault has no place to point at, and the text then
  // ends after the fault.
  if (error.position > 0) text += (english ? " at character " : " vid tecken ") + std::to_string(error.position);
  return text;
}

// Makes text from outside fit to print inside a message: a newline cannot break the line and an
// escape byte cannot start a terminal sequence. One byte is replaced by one byte, so the length
// stays the same.
std::string ShownText(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
  return out;
}

// Copies the pattern one character at a time and replaces each {...} by an argument or by the
// whole list. Only the pattern is searched for fields, never the text put in, so a file name that
// holds "{1}" is shown as it is. A language other than English gets the Swedish table.
std::string CliText(Language language, CliMessage message, const std::vector<std::string>& args) {
  const Table& table = language == Language::kEnglish ? kEnglish : kSwedish;
  // The message's value is used as the index without a range test, so kCount itself must not be
  // passed.
  const std::string_view pattern = table.patterns[static_cast<std::size_t>(message)];
  std::string text;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // Only an opening brace starts a search for its closing one. With no brace here, or one that
    // is never closed, end is npos and the character is copied as plain text. A closing brace on
    // its own is copied too.
    const std::size_t end = pattern[i] == '{' ? pattern.find('}', i) : std::string_view::npos;
    if (end == std::string_view::npos) {
      text += pattern[i];
      continue;
    }
    // What stands between the braces, without them: for "{3}" at i = 10, end is 12 and the field
    // is the one character "3".
    const std::string_view field = pattern.substr(i + 1, end - i - 1);
    // {list} takes all the arguments at once, so a pattern that has it can't also number single
    // ones in a useful way. The joining word comes from the same table as the pattern.
    if (field == "list") {
      text += List(args, table.listAnd);
    } else {
      // Only the first character counts, so a pattern can reach arguments 0 to 9 and "{12}" would
      // be read as {1}. Empty braces mean argument 0. A character below '0' gives a negative
      // number, which the cast turns into a very large one, so the test on the next line drops it
      // like any index past the end.
      const std::size_t n = static_cast<std::size_t>(field.empty() ? 0 : field[0] - '0');
      // A field with no argument leaves nothing in the text rather than failing, so a caller that
      // passes too few gets a sentence with a gap. Control characters are replaced here, so
      // callers can pass file names and values as they got them.
      if (n < args.size()) text += ShownText(args[n]);
    }
    // Moves to the closing brace; the loop's own ++i then steps past it.
    i = end;
  }
  return text;
}

// Gives the words for an errno value. The caller has to save errno before other library calls can
// change it, as OpenInputFile does. An empty result means that there is no reason to give, and
// OutputProblemText chooses a shorter message by it.
std::string ErrorReason(Language language, int error) {
  struct Reason {
    int error;
    const char* swedish;
  };
  // Only Swedish needs a table. An errno that is not listed still gets a text from strerror below,
  // so a row can be added or left out without breaking a caller.
  static constexpr Reason kReasons[] = {
      {ENOSPC, "inget utrymme kvar på enheten"},
      {EDQUOT, "diskkvoten är slut"},
      {EFBIG, "filen skulle bli större än tillåtet"},
      {EACCES, "åtkomst nekas"},
      {EPERM, "inte tillåtet"},
      {EROFS, "filsystemet är skrivskyddat"},
      {EIO, "in/ut-fel"},
      {ENOENT, "filen eller mappen finns inte"},
      {ENOTDIR, "en del av sökvägen är ingen mapp"},
      {EISDIR, "det är en mapp"},
      {ENAMETOOLONG, "namnet är för långt"},
      {ELOOP, "för många länkar i sökvägen"},
      {EMLINK, "för många länkar"},
      {EEXIST, "namnet är upptaget"},
  };
  // Without this, strerror(0) would give words such as "Success" as the reason for a failure.
  if (error == 0) return {};
  // English: the C library's own words (the program runs in the C locale).
  if (language == Language::kEnglish) return std::strerror(error);
  // A plain search from the top is enough for so few rows. The order does not matter as long as no
  // errno is listed twice, since the first match is returned.
  for (const Reason& r : kReasons)
    if (r.error == error) return r.swedish;
  // For Swedish with an errno outside the table: the C library's words end an otherwise Swedish
  // sentence. The result is copied into the returned string at once, so a later strerror call
  // cannot change it.
  return std::strerror(error);
}

// Says why an output file could not be made and sets `code` to the exit code that goes with it. A
// name that has to be changed, because it exists, is no regular file, names a folder or lies in a
// missing one, gives kExitMistake. A failure the system reports, such as a full disk or a denied
// folder, gives kExitTrouble. Every way out goes through `say`, so `code` is always set, whatever
// it held before.
std::string OutputProblemText(Language language, const std::string& path, const OutputOutcome& outcome, int& code) {
  const std::string quoted = "\"" + path + "\"";
  // Worked out before the switch because both the kNoFolder case and the general message at the
  // end use it; it is empty when outcome.error is 0.
  const std::string why = ErrorReason(language, outcome.error);
  // Ties the exit code to the message in one call, so that a new case cannot return a text and
  // leave `code` as it was.
  const auto say = [&](CliMessage m, const std::vector<std::string>& args, int exitCode) {
    code = exitCode;
    return CliText(language, m, args);
  };
  const std::size_t slash = path.rfind('/');
  // The folder part of the path, for messages that name it. "out/a.png" has its slash at 3 and
  // gives "out"; "/a.png" has it at 0, where one character is kept so that the root is named "/"
  // and not an empty string; "a.png" has none and gives ".", the current folder.
  const std::string folder = "\"" + (slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash)) + "\"";
  switch (outcome.problem) {
    // Neither kind has a sentence of its own, so both leave the switch for the general "cannot
    // write" messages after it. kNone is listed so that the switch names it too; a call with it
    // still gives a text and kExitTrouble.
    case OutputProblem::kNone:
    case OutputProblem::kFailed: break;
    case OutputProblem::kExists: return say(CliMessage::kOutputExists, {quoted}, kExitMistake);
    case OutputProblem::kNotAFile: {
      // The outcome tells only that the name is no regular file, so the path is looked at again to
      // pick the better sentence. lstat looks at a link itself and not at what it points to: a
      // link to a folder gets the sentence about links, FIFOs and devices, not the one about
      // folders. If lstat fails, because the name has gone in the meantime, the same general
      // sentence is used.
      struct stat st {};
      if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return say(CliMessage::kOutputIsAFolder, {quoted}, kExitMistake);
      return say(CliMessage::kOutputNotAFile, {quoted}, kExitMistake);
    }
    case OutputProblem::kNoName: return say(CliMessage::kNamesAFolder, {quoted}, kExitMistake);
    case OutputProblem::kNoFolder:
      // ENOENT and ENOTDIR mean that some part of the folder's path is missing or is no folder,
      // which the user can put right in the name. Any other error, such as EACCES, is about a
      // folder that may well exist, so the message gives the system's reason and counts as
      // trouble.
      if (outcome.error == ENOENT || outcome.error == ENOTDIR)
        return say(CliMessage::kOutputFolderMissing, {quoted, folder}, kExitMistake);
      return say(CliMessage::kCannotMakeFileIn, {quoted, folder, why}, kExitTrouble);
  }
  // With no errno there is no reason to print, and the longer pattern would end in a colon with
  // nothing after it.
  if (why.empty()) return say(CliMessage::kCannotBeWritten, {quoted}, kExitTrouble);
  return say(CliMessage::kCannotWriteFileWhy, {quoted, why}, kExitTrouble);
}

std::string ViewProblemText(Language language, const ViewProblem& problem) {
  using K = ViewProblem::Kind;
  const auto say = [language](CliMessage m, const std::vector<std::string>& args) {
    return CliText(language, m, args);
  };
  // Made for every kind, though some cases below do not use it; it is a byte count, a line count
  // or the faulty value, depending on the kind.
  const std::string number = std::to_string(problem.number);
  std::string where;
  // A view has 13 lines, counted from 1. Outside that range there is no name to look up, and
  // `where` stays empty; this also keeps the enum sum below inside the line names.
  if (problem.line >= 1 && problem.line <= 13) {
    const auto name = static_cast<CliMessage>(static_cast<int>(CliMessage::kLineTitle) + problem.line - 1);
    where = say(CliMessage::kViewLineWhere, {std::to_string(problem.line), say(name, {})});
  }
  switch (problem.kind) {
    // The chunk kinds speak of the chunk or its line count as a whole, so `where` is not used in
    // them.
    case K::kChunkTooLong: return say(CliMessage::kViewChunkTooLong, {number, std::to_string(kViewChunkLimit)});
    case K::kChunkNul: return say(CliMessage::kViewChunkNul, {});
    case K::kChunkStrayCr: return say(CliMessage::kViewChunkStrayCr, {});
    case K::kChunkLines: return say(CliMessage::kViewChunkLines, {number});
    case K::kTooFewLines: return say(CliMessage::kViewTooFewLines, {number});
    // From here on the sentence begins with `where`, so these kinds need problem.line from 1 to
    // 13; with another line the sentence would start at its verb. The text is the line's content
    // as read, and CliText replaces the control characters in it.
    case K::kNotWholeNumber: return say(CliMessage::kViewNotWholeNumber, {where, problem.text});
    case K::kNotNumber: return say(CliMessage::kViewNotNumber, {where, problem.text});
    case K::kDrawsNoPicture: return say(CliMessage::kViewDrawsNoPicture, {where, number});
    // The upper limit is taken from kLargestSide and not written into the pattern, so the message
    // follows the constant when it changes.
    case K::kSideOutOfRange: return say(CliMessage::kViewSideOutOfRange, {where, number, std::to_string(kLargestSide)});
  }
  // Reached only with a kind that has no case above. The switch has no default, so a compiler that
  // warns about unhandled enumerators can point at a new kind.
  return {};
}

// Finds the language in three steps: a --lang argument, then the value in `env`, then
// LanguageOfEnvironment. It looks at --lang only and reports nothing, so even a complaint about
// another argument can be given in the language asked for. A --lang value that LanguageByName does
// not know is passed over and the search goes on.
Language CommandLineLanguage(int argc, char** argv, const char* env) {
  // Starts at 1 because argv[0] is the program's name.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    std::optional<Language> language;
    // The value is the next argument, so --lang as the last one has none and is ignored here. i is
    // not moved past the value; the next round looks at it as an argument of its own.
    if (arg == "--lang" && i + 1 < argc) language = LanguageByName(argv[i + 1]);
    // rfind with position 0 can match only at the start, so this is a prefix test that does not
    // search the rest of the argument. The prefix is 7 characters long, and for "--lang=sv"
    // substr(7) leaves "sv".
    if (arg.rfind("--lang=", 0) == 0) language = LanguageByName(arg.substr(7));
    // The first known name wins: "--lang sv --lang en" gives Swedish.
    if (language) return *language;
  }
  // A null pointer, which getenv gives for a variable that is not set, skips this step. A value
  // that names no known language is passed over as well, so the last step still gets its turn.
  if (env)
    if (auto language = LanguageByName(env)) return *language;
  return LanguageOfEnvironment();
}

}  // namespace velomi::cli
