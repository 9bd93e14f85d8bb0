// Fuzzes the deep engine's views: lines of text as kind (M or J), left, top, step and the
// parameter, and a few bytes after them for a tiny size and limit. A view is refused with one
// problem and the field it is in, or every pixel of it gets a count from 1 to its limit.
#include <cstdint>
#include <string>
#include <vector>

#if VELOMI_HAVE_DEEP
#include "deep/deep_engine.h"
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
#if VELOMI_HAVE_DEEP
  using namespace velomi::deep;
  std::vector<std::string> fields(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == '\n' && fields.size() < 7) {
      fields.emplace_back();
    } else {
      fields.back() += static_cast<char>(data[i]);
    }
  }
  fields.resize(7);
  DeepView v;
  v.kind = fields[0] == "J" ? DeepKind::kJulia : DeepKind::kMandelbrot;
  v.left = fields[1];
  v.top = fields[2];
  v.step = fields[3];
  v.paramRe = fields[4];
  v.paramIm = fields[5];
  const std::string& tail = fields[6];
  const auto byte = [&tail](std::size_t k) { return k < tail.size() ? static_cast<unsigned char>(tail[k]) : 0u; };
  v.width = static_cast<int>(byte(0) % 6) + 1;
  v.height = static_cast<int>(byte(1) % 6) + 1;
  v.maxIter = static_cast<std::int64_t>(byte(2)) + 1;
  try {
    const DeepEngine engine(v, {.rebase = (byte(3) & 1) == 0, .bla = (byte(3) & 2) == 0, .threads = 1});
    std::vector<DeepPixel> out(static_cast<std::size_t>(v.width * v.height));
    if (!engine.Compute(0, 0, v.width, v.height, 1, out.data())) __builtin_trap();
    for (const DeepPixel& p : out)
      if (p.count < 1 || p.count > v.maxIter) __builtin_trap();
  } catch (const DeepViewError& e) {
    if (e.field.empty()) __builtin_trap();
  }
#else
  (void)data;
  (void)size;
#endif
  return 0;
}
