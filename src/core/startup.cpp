#include "core/startup.h"

namespace velomi {

void StartUp(ProgramState& s, Platform& io) {
  (void)s;
  (void)io;
}

void BuildCatalogue(ProgramState& s, Platform& io) {
  (void)s;
  (void)io;
}

void RunViewLoop(ProgramState& s, Platform& io) {
  (void)s;
  (void)io;
}

void ReturnToSetup(ProgramState& s, Platform& io) {
  (void)s;
  (void)io;
}

}  // namespace velomi
