#include "storage/definition_file.h"

namespace velomi {

void SaveFractalDefinition(ProgramState& s, Platform& io) {
  (void)s;
  (void)io;
}

bool LoadFractalDefinition(ProgramState& s, Platform& io, const std::string& fileName) {
  (void)s;
  (void)io;
  (void)fileName;
  return false;
}

}  // namespace velomi
