#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for FUZZ_SECONDS (default 600) seconds,
# starting from the seed corpus in fuzz/seeds. Findings are written to build/fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-600}
targets=${FUZZ_TARGETS:-"definition_file palette save_counter key_script palette_formats command_line view_chunk"}
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELOMI_FUZZ=ON -DVELOMI_TESTS=OFF -DVELOMI_WINDOW=OFF >/dev/null
cmake --build build/fuzz
mkdir -p build/fuzz/findings
status=0
for t in $targets; do
  corpus=$PWD/build/fuzz/corpus-$t
  mkdir -p "$corpus"
  cp -n fuzz/seeds/$t/* "$corpus"/ 2>/dev/null || true
  echo "== $t: ${seconds}s"
  if ! build/fuzz/${t}_fuzz -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix=$PWD/build/fuzz/findings/$t- "$corpus" 2>build/fuzz/$t.log; then
    status=1
    echo "   finding: see build/fuzz/$t.log and build/fuzz/findings/"
  fi
  grep -E '^stat::number_of_executed_units|^Done' build/fuzz/$t.log | sed 's/^/   /' || true
done
exit $status
