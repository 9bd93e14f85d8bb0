// The texts of the status strip, one table per language, and how a message and the key hints
// share the strip.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/language.h"

namespace velomi::host {

// Every text the strip shows. "%d" and "%s" are filled in by the strip, in order. A state's line is
// its name, ": " and the hints of the keys that act there, each as "KEY: what", two blanks apart.
struct StatusTexts {
  std::string_view start;           // before the setup screen shows
  std::string_view setup;           // the setup screen, and its keys
  std::string_view fractalChooser;  // the fractal chooser
  std::string_view paletteChooser;  // the palette chooser
  std::string_view ifsEditor;       // the IFS code editor
  std::string_view drawingPass;     // pass %d of 4, %d percent of it
  std::string_view drawingPoints;   // an attractor or IFS picture: %d points drawn, it never ends
  std::string_view finished;        // the picture has ended
  std::string_view planeZoom;       // the zoom box
  std::string_view ifsZoom;         // the zoom box of the IFS pictures
  std::string_view juliaPicker;     // the Julia picker
  std::string_view infoPanel;       // the info panel
  std::string_view helpPanel;       // the help panel
  std::string_view nameBox;         // the name entry box
  std::string_view rotation;        // colour cycling at speed %d
  std::string_view message;         // a message box
  // The hints of the picture, each shown only where its key acts.
  std::string_view hintDrag;     // a drag zooms
  std::string_view hintWheel;    // the wheel zooms out and in about the pointer
  std::string_view hintPan;      // a middle or Shift drag moves the view
  std::string_view hintJulia;    // J picks a Julia constant
  std::string_view hintColours;  // C cycles the colours
  std::string_view hintSave;     // Ctrl+S saves
  std::string_view hintBack;     // Alt+Left: the view before
  std::string_view hintForward;  // Alt+Right: the view after
  std::string_view hintMenu;     // O: the setup screen
  std::string_view hintExports;  // Ctrl+P: poster, Ctrl+G: GIF
  std::string_view viewOf;       // view %d of %d
  // Messages.
  std::string_view savedView;       // saved view %s in folder %s
  std::string_view screenshot;      // screenshot %s
  std::string_view cannotSave;      // Ctrl+S on a picture no saved view can hold
  std::string_view noPalette;       // L: no palette %s; the palettes there are %s
  std::string_view noPaletteHere;   // L: no palette %s, and none at all in the folder
  std::string_view deleteAsk;       // delete %s «%s»? (the answer keys)
  std::string_view deleted;         // %s «%s» deleted
  std::string_view notDeleted;      // %s «%s» kept
  std::string_view deleteFailed;    // %s could not be deleted
  std::string_view quitAsk;         // quit, with %d views of the history not saved? (the answer keys)
  std::string_view insideSet;       // the whole picture is inside the set, and the ways out
  std::string_view exportStarted;   // a poster or GIF %s is being written
  std::string_view exportProgress;  // %s: %d percent done
  std::string_view exportWritten;   // %s written, %d x %d
  std::string_view exportFailed;    // %s could not be written
  std::string_view exportBusy;      // %s is still being written: one at a time
  std::string_view exportNoName;    // no free name left
  std::string_view exportNothing;   // Ctrl+P or Ctrl+G where no picture is shown
  std::string_view separator;       // between the parts of the line
  char yes;                         // the answer key for yes (either letter case)
};

const StatusTexts& TextsOf(Language language);

// The strip holds this many characters a line.
inline constexpr std::size_t kStatusColumns = 100;

// The strip's lines: a fresh message alone, its words wrapped over as many lines as it needs; else
// the hints, with the last message after them when both fit on one line. No line is longer than
// kStatusColumns characters unless a single word is.
std::vector<std::string> StripLines(const std::string& hints, const std::string& message, bool fresh,
                                    std::string_view separator);

// The line with "%d" and "%s" filled in, in order (a "%%" is a "%").
std::string Fill(std::string_view pattern, const std::vector<std::string>& values);

}  // namespace velomi::host
