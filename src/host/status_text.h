// The texts of the status strip, one table per language.
#pragma once

#include <string_view>

#include "platform/language.h"

namespace velomi::host {

// Every text the strip shows. "%d" and "%s" are filled in by the strip, in order.
struct StatusTexts {
  std::string_view start;           // before the setup screen shows
  std::string_view setup;           // the setup screen, and its keys
  std::string_view fractalChooser;  // the fractal chooser
  std::string_view paletteChooser;  // the palette chooser
  std::string_view ifsEditor;       // the IFS code editor
  std::string_view drawingPass;     // pass %d of 4, %d percent of it
  std::string_view drawingPoints;   // an attractor or IFS picture being drawn
  std::string_view finished;        // the picture has ended
  std::string_view planeZoom;       // the zoom box
  std::string_view ifsZoom;         // the zoom box of the IFS pictures
  std::string_view juliaPicker;     // the Julia picker
  std::string_view infoPanel;       // the info panel
  std::string_view helpPanel;       // the help panel
  std::string_view nameBox;         // the name entry box
  std::string_view rotation;        // colour cycling at speed %d
  std::string_view message;         // a message box
  std::string_view savedView;       // saved view %s in folder %s
  std::string_view screenshot;      // screenshot %s
  std::string_view separator;       // between the parts of the line
};

const StatusTexts& TextsOf(Language language);

}  // namespace velomi::host
