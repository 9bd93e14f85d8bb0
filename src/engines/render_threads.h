// How many threads the compute engines may use (1: the sequential reference path).
#pragma once

namespace velomi {

// 0 or less means all cores.
void SetRenderThreads(int threads);
int RenderThreads();

}  // namespace velomi
