#include "storage/save_counter.h"

namespace velomi {

i16 ReadSaveCounter() { return 0; }

}  // namespace velomi
