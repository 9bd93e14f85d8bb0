/*
 * Turns a message number and its arguments into text in the tools' language. Say picks a table,
 * takes the pattern at the message's position and has Format put the arguments in; Fail wraps the
 * same text with an exit code. The enum and both tables are tied together by order alone, so a
 * message has to be added, moved or removed in all three at once.
 */
#include "movie/movie_messages.h"

#include <array>
#include <string_view>

#include "cli/messages.h"

namespace velomi::movie {
namespace {

using Patterns = std::array<const char*, static_cast<std::size_t>(MovieMessage::kCount)>;

// The position of a string is its meaning: entry 0 is the usage text, and the rest follow
// MovieMessage. Adjacent literals join into one entry until a comma, so a comma inside the usage
// text would split it and a missing one further down would merge two messages; either way the
// later messages shift. Too many entries don't compile, but too few do, and leave null pointers at
// the end of the array.
constexpr Patterns kEnglish = {
    "Usage: velomi movie KEY1 KEY2 [KEY3 ...] -o FILM [--size WxH] [--fps N] [--seconds S | --per-key S]\n"
    "                    [--cycle 0..9] [--codec h264|vp9|av1|ffv1] [--quality Q] [--limit auto|keys]\n"
    "                    [--palette FILE] [--frames-dir DIR] [--threads N] [--preview] [--quiet] [--force]\n"
    "                    [--lang sv|en]\n"
    "       velomi movie KEY1 KEY2 ... --frames A:B[:S] --frames-dir DIR [options as above]\n"
    "       velomi movie --assemble DIR -o FILM [--codec C] [--quality Q] [--quiet]\n"
    "A zoom film through the keyframes (saved views: .fid files or PNGs written by velomi). Between\n"
    "two keyframes the zoom speed is constant and the centre moves with the zoom, so that the next\n"
    "keyframe stays in view; the film eases in and out at its ends. Each frame is the picture\n"
    "velomi render draws of the frame's view. FILM ends in .mp4, .mkv, .webm or .mov (encoded with\n"
    "--codec, H.264 by default; ffv1 in .mkv is lossless) or .gif. Defaults: --size 1920x1080,\n"
    "--fps 30, --per-key 5, --limit auto (the program's limit after a zoom). --cycle rotates the\n"
    "colours as colour cycling at that speed does. --preview makes a quick film a quarter the size.\n"
    "The frames are kept in --frames-dir (by default FILM.frames, removed when the film is done);\n"
    "a frame already there with the right view is not drawn again. --frames A:B[:S] draws only frames\n"
    "A to B (from 1; every S-th) into --frames-dir; --assemble encodes a folder of all the frames.\n"
    "An existing FILM is replaced only with --force.\n",
    "a film needs at least two keyframes",
    "give -o FILM, or --frames A:B with --frames-dir DIR",
    "{0}: a film ends in .mp4, .mkv, .webm, .mov or .gif",
    "--codec needs h264, vp9, av1 or ffv1, not \"{0}\"",
    "{0} cannot go into {1}",
    "this FFmpeg has no encoder for {0}",
    "FFmpeg's libraries cannot be opened: {0}",
    "{0} needs an even width and height, not {1}",
    "give either --seconds or --per-key, not both",
    "{0} needs a number of seconds above 0, not \"{1}\"",
    "the film would have {0} frames (at most {1})",
    "--frames needs A:B or A:B:S (frames A to B from 1, every S-th), not \"{0}\"",
    "--frames {0} goes beyond the film's {1} frames",
    "--frames needs --frames-dir DIR",
    "--frames makes frames only: no -o",
    "--assemble takes no keyframes: the frames carry their views",
    "{0}: a film needs escape-time or Newton views",
    "{0}: its step {1} is beyond what this build can draw",
    "--limit needs auto or keys, not \"{0}\"",
    "the keyframes' times must rise from one keyframe to the next",
    "{0} is not a folder",
    "cannot make the folder {0}: {1}",
    "cannot encode {0}: {1}",
    "{0} holds no frames of a film",
    "{0}: frames {1} of {2} are missing",
    "{0} is no frame of a film: {1}",
    "{0} and {1} are frames of different films",
    "cannot read {0}: {1}",
    "{0}: {1} frames of {2} x {3} at {4} frames a second",
    "{0} frames drawn, {1} already there, in {2}",
    "frames",
    "frame {0} of {1}, {2} frames/s, {3} left",
};

// Entry by entry the same messages as kEnglish. A translation may put the placeholders in another
// order within the sentence, but {0} and {1} must stand for the same arguments in both tables,
// since callers pass one list whatever the language.
constexpr Patterns kSwedish = {
    "Användning: velomi movie NYCKEL1 NYCKEL2 [NYCKEL3 ...] -o FILM [--size BxH] [--fps N]\n"
    "                    [--seconds S | --per-key S] [--cycle 0..9] [--codec h264|vp9|av1|ffv1]\n"
    "                    [--quality Q] [--limit auto|keys] [--palette FIL] [--frames-dir MAPP]\n"
    "                    [--threads N] [--preview] [--quiet] [--force] [--lang sv|en]\n"
    "       velomi movie NYCKEL1 NYCKEL2 ... --frames A:B[:S] --frames-dir MAPP [flaggor som ovan]\n"
    "       velomi movie --assemble MAPP -o FILM [--codec C] [--quality Q] [--quiet]\n"
    "En zoomfilm genom nyckelbilderna (sparade vyer: .fid-filer eller PNG-filer från velomi). Mellan\n"
    "två nyckelbilder är zoomhastigheten jämn och mitten följer zoomen, så att nästa nyckelbild\n"
    "stannar i bild; filmen börjar och slutar mjukt. Varje bild är den bild velomi render ritar av\n"
    "bildens vy. FILM slutar på .mp4, .mkv, .webm eller .mov (kodad med --codec, H.264 om inget\n"
    "anges; ffv1 i .mkv är förlustfri) eller .gif. Förval: --size 1920x1080, --fps 30, --per-key 5,\n"
    "--limit auto (programmets gräns efter en zoom). --cycle roterar färgerna som färgcykling i den\n"
    "hastigheten gör. --preview gör en snabb film i en fjärdedels storlek. Bilderna sparas i\n"
    "--frames-dir (om inget anges FILM.frames, som tas bort när filmen är klar); en bild som redan\n"
    "finns där med rätt vy ritas inte igen. --frames A:B[:S] ritar bara bild A till B (från 1; var\n"
    "S:e) i --frames-dir; --assemble kodar en mapp med alla bilderna. En FILM som redan finns\n"
    "ersätts bara med --force.\n",
    "en film behöver minst två nyckelbilder",
    "ange -o FILM, eller --frames A:B med --frames-dir MAPP",
    "{0}: en film slutar på .mp4, .mkv, .webm, .mov eller .gif",
    "--codec behöver h264, vp9, av1 eller ffv1, inte \"{0}\"",
    "{0} kan inte läggas i {1}",
    "denna FFmpeg har ingen kodare för {0}",
    "FFmpegs bibliotek kan inte öppnas: {0}",
    "{0} behöver jämn bredd och höjd, inte {1}",
    "ange antingen --seconds eller --per-key, inte båda",
    "{0} behöver ett antal sekunder över 0, inte \"{1}\"",
    "filmen skulle få {0} bilder (högst {1})",
    "--frames behöver A:B eller A:B:S (bild A till B från 1, var S:e), inte \"{0}\"",
    "--frames {0} går bortom filmens {1} bilder",
    "--frames behöver --frames-dir MAPP",
    "--frames gör bara bilder: inget -o",
    "--assemble tar inga nyckelbilder: bilderna bär sina vyer",
    "{0}: en film behöver flykttids- eller Newtonvyer",
    "{0}: dess steg {1} ligger bortom vad detta bygge kan rita",
    "--limit behöver auto eller keys, inte \"{0}\"",
    "nyckelbildernas tider måste öka från en nyckelbild till nästa",
    "{0} är ingen mapp",
    "kan inte skapa mappen {0}: {1}",
    "kan inte koda {0}: {1}",
    "{0} innehåller inga bilder av en film",
    "{0}: bild {1} av {2} saknas",
    "{0} är ingen bild av en film: {1}",
    "{0} och {1} är bilder av olika filmer",
    "kan inte läsa {0}: {1}",
    "{0}: {1} bilder på {2} x {3} med {4} bilder i sekunden",
    "{0} bilder ritade, {1} fanns redan, i {2}",
    "bilder",
    "bild {0} av {1}, {2} bilder/s, {3} kvar",
};

// Makes one pass over the pattern. With "{0} cannot go into {1}" and the arguments vp9 and a.mp4,
// the brace at 0 finds its end at 2, argument 0 is added and i moves to 2, so the loop goes on at
// the space after it. Inserted text is never scanned again, so braces in a file name stay as they
// are.
std::string Format(std::string_view pattern, const std::vector<std::string>& args) {
  std::string text;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const std::size_t end = pattern[i] == '{' ? pattern.find('}', i) : std::string_view::npos;
    // A placeholder is exactly one character between braces, which limits a message to {0} through
    // {9}. Anything else, such as "{}", "{12}" or an unclosed brace, is copied as ordinary text,
    // one character at a time.
    if (end == std::string_view::npos || end != i + 2) {
      text += pattern[i];
      continue;
    }
    // A character below '0' wraps to a huge unsigned number, which the bound on the next line
    // turns away like any index that is too large.
    const auto n = static_cast<std::size_t>(pattern[i + 1] - '0');
    // A placeholder without an argument vanishes from the text instead of failing. Arguments pass
    // through ShownText here, so callers hand over raw names; the pattern's own text is added as
    // it stands.
    if (n < args.size()) text += cli::ShownText(args[n]);  // names and words from outside
    i = end;
  }
  return text;
}

}  // namespace

std::string Say(MovieMessage message, const std::vector<std::string>& args) {
  // The language is asked for at each call, so a message made before the language is settled may
  // differ from later ones. Any language other than English gets the Swedish table.
  const Patterns& table = cli::ToolLanguage() == Language::kEnglish ? kEnglish : kSwedish;
  // kCount is the size of the tables and no message, so passing it would read past the end.
  return Format(table[static_cast<std::size_t>(message)], args);
}

// Only builds the error; the caller has to write `throw Fail(...)`. The text is fixed at this
// point, in the language of the moment. The code defaults to 2, and the film code passes 1 when
// encoding fails.
cli::ToolError Fail(MovieMessage message, const std::vector<std::string>& args, int code) {
  return cli::ToolError{Say(message, args), code};
}

}  // namespace velomi::movie
