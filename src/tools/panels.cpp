#include "tools/panels.h"

namespace velomi {

void ShowInfoPanel(ProgramState& s, Platform& io) {
  (void)s;
  (void)io;
}

void ShowHelpPanel(ProgramState& s, Platform& io) {
  (void)s;
  (void)io;
}

void EnterName(ProgramState& s, Platform& io) {
  (void)s;
  (void)io;
}

}  // namespace velomi
