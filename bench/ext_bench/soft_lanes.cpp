// Built with the engine's lane sources a second time, with the software extended type and the
// namespace renamed to velomi_soft (see CMakeLists.txt): the entry points for ext_bench.cpp, which
// passes the same structures (their layout does not depend on the type of Ext).
#include "engines/escape_batch.h"
#include "engines/newton_batch.h"

extern "C" bool VelomiSoftEscapeBatch(const void* view, const void* points, std::size_t count, void* out) {
  return velomi::ComputeEscapeBatch(*static_cast<const velomi::EscapeView*>(view),
                                    static_cast<const velomi::ScanPoint*>(points), count,
                                    static_cast<velomi::EscapePixel*>(out));
}

extern "C" bool VelomiSoftNewtonBatch(double step, double left, double top, const void* points, std::size_t count,
                                      void* out) {
  return velomi::ComputeNewtonBatch(step, left, top, static_cast<const velomi::ScanPoint*>(points), count,
                                    static_cast<velomi::NewtonPixel*>(out));
}

// 0: as chosen, 1: the single step, 2: the vectors.
extern "C" void VelomiSoftNewtonVectors(int choice) {
  velomi::SetNewtonVectors(choice == 1   ? velomi::NewtonVectors::kSingle
                           : choice == 2 ? velomi::NewtonVectors::kVectors
                                         : velomi::NewtonVectors::kAuto);
}
