// Many escape-time pixels at once, each exactly as ComputeEscapePixel gives it.
//
// One pixel's iteration is a chain of dependent extended-precision operations, each waiting for
// the one before it. The batch runs several pixels side by side in lanes, one step of every lane
// per round, so that the processor overlaps their chains; a lane whose pixel has finished takes
// the next one. Every lane performs the same operations in the same order as the single pixel,
// so the results are the same to the last bit.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "engines/escape_pixel.h"
#include "engines/scan_order.h"

namespace velomi {

// The number of lanes the batch runs side by side.
constexpr int kEscapeLanes = 6;

// Computes out[i] = ComputeEscapePixel(v, points[i].x, points[i].y) for i < count. When `cancel`
// becomes true the batch stops early (out is then incomplete) and returns false.
bool ComputeEscapeBatch(const EscapeView& v, const ScanPoint* points, std::size_t count, EscapePixel* out,
                        const std::atomic<bool>* cancel = nullptr);

// The same pixels' colour numbers only: out[i] = ColourNumber(ComputeEscapePixel(v, points[i].x, points[i].y)).
bool ComputeEscapeColours(const EscapeView& v, const ScanPoint* points, std::size_t count, std::uint8_t* out,
                          const std::atomic<bool>* cancel = nullptr);

// Pixels of a Julia view (v.fractalType a Julia type) that start from given values instead of the
// point of a scan position: out[i] is ComputeEscapePixel's result for a pixel whose set-up gives
// the start (startRe[i], startIm[i]).
void ComputeJuliaBatchFrom(const EscapeView& v, const double* startRe, const double* startIm, std::size_t count,
                           EscapePixel* out);

// Which lanes step the escape-time kinds (Mandelbrot, Julia, Dubbelhelix): the vector lanes of
// quadratic_lanes.h, or one lane's step at a time (the x87's where the extended type is the x87
// one, else the software step). Both give the same pixels; kAuto (the default) takes the one
// measured faster: the vector lanes on x86-64, beside the x87 only for the quadratic kinds and
// only where the vectors are 512 bits wide.
enum class QuadraticLanes : std::uint8_t { kAuto, kSingle, kVectors };
void SetQuadraticLanes(QuadraticLanes lanes);
// Whether the choice now in force takes the vector lanes.
bool QuadraticOnVectors();

// The same with a chosen number of lanes (1 to 8), for measurements.
bool ComputeEscapeBatchLanes(int lanes, const EscapeView& v, const ScanPoint* points, std::size_t count,
                             EscapePixel* out, const std::atomic<bool>* cancel = nullptr);

}  // namespace velomi
