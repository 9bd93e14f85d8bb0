// Many Newton pixels at once, each exactly as ComputeNewtonPixel gives it.
//
// As with the escape-time batch, several pixels run side by side in lanes so that their chains of
// dependent extended-precision operations overlap; each lane performs the single pixel's
// operations in its order, so the results are the same to the last bit.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "engines/newton_pixel.h"
#include "engines/scan_order.h"

namespace velomi {

// The number of lanes the batch runs side by side.
constexpr int kNewtonLanes = 4;

// Computes out[i] = ComputeNewtonPixel(step, left, top, points[i].x, points[i].y) for i < count.
// When `cancel` becomes true the batch stops early (out is then incomplete) and returns false.
bool ComputeNewtonBatch(double step, double left, double top, const ScanPoint* points, std::size_t count,
                        NewtonPixel* out, const std::atomic<bool>* cancel = nullptr);

// Which step the batches take: the single step in each of the lanes above, or blocks of lanes on
// the processor's vectors (newton_lanes.h; the software type only, where Highway is built), each
// lane the vector step leaves taking the single step. Both give the same pixels; kAuto (the
// default) takes the one measured faster: the vectors for the software type on x86-64.
enum class NewtonVectors : std::uint8_t { kAuto, kSingle, kVectors };
void SetNewtonVectors(NewtonVectors choice);
// Whether the choice now in force takes the vector lanes.
bool NewtonOnVectors();

// The same with a chosen number of lanes (1 to 8), for measurements.
bool ComputeNewtonBatchLanes(int lanes, double step, double left, double top, const ScanPoint* points,
                             std::size_t count, NewtonPixel* out, const std::atomic<bool>* cancel = nullptr);

}  // namespace velomi
