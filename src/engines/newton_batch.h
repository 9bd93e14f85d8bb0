// Many Newton pixels at once, each exactly as ComputeNewtonPixel gives it.
//
// As with the escape-time batch, several pixels run side by side in lanes so that their chains of
// dependent extended-precision operations overlap; each lane performs the single pixel's
// operations in its order, so the results are the same to the last bit.
#pragma once

#include <atomic>
#include <cstddef>

#include "engines/newton_pixel.h"
#include "engines/scan_order.h"

namespace velomi {

// The number of lanes the batch runs side by side.
constexpr int kNewtonLanes = 4;

// Computes out[i] = ComputeNewtonPixel(step, left, top, points[i].x, points[i].y) for i < count.
// When `cancel` becomes true the batch stops early (out is then incomplete) and returns false.
bool ComputeNewtonBatch(double step, double left, double top, const ScanPoint* points, std::size_t count,
                        NewtonPixel* out, const std::atomic<bool>* cancel = nullptr);

// The same with a chosen number of lanes (1 to 8), for measurements.
bool ComputeNewtonBatchLanes(int lanes, double step, double left, double top, const ScanPoint* points,
                             std::size_t count, NewtonPixel* out, const std::atomic<bool>* cancel = nullptr);

}  // namespace velomi
