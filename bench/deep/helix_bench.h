// The deep Dubbelhelix's part of velomi_deep_bench.
#pragma once

namespace velomi::deep {

// Prints the Dubbelhelix's figures (quick: smaller pictures and samples).
void RunHelixBench(bool quick);

}  // namespace velomi::deep
