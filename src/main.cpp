// velomi: command line, front-end choice and the program's start.
#include <cstdio>

#include "core/startup.h"
#include "platform/scripted_front_end.h"

int main() {
  velomi::ScriptedFrontEnd frontEnd({});
  velomi::Platform io(frontEnd, 1);
  velomi::ProgramState s;
  try {
    velomi::StartUp(s, io);
  } catch (const velomi::ProgramExit& e) {
    return e.code;
  }
  return 0;
}
