#include "engines/render_threads.h"

#include <thread>

namespace velomi {

namespace {
int gThreads = 0;
}

void SetRenderThreads(int threads) { gThreads = threads; }

int RenderThreads() {
  if (gThreads > 0) return gThreads;
  unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : static_cast<int>(n);
}

}  // namespace velomi
