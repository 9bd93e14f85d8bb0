#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for FUZZ_SECONDS (default 600) seconds,
# starting from the seed corpus in fuzz/seeds; FUZZ_TARGETS names the targets to run (default all),
# FUZZ_PARALLEL=1 runs them side by side instead of one after the other (FUZZ_JOBS=N: at most N
# at once, one core each), and an input that takes longer than FUZZ_TIMEOUT (default 60) seconds
# is a finding. Findings are written to build/fuzz/findings/, each target's output to
# build/fuzz/TARGET.log; the summary gives each target's executions and coverage.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-600}
targets=${FUZZ_TARGETS:-"definition_file palette save_counter key_script palette_formats command_line view_chunk
  tool_options web_address gesture_run view_file explore_events deep_view keyframe_file"}
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELOMI_FUZZ=ON -DVELOMI_TESTS=OFF >/dev/null
cmake --build build/fuzz
mkdir -p build/fuzz/findings

run() {
  local t=$1 corpus=$PWD/build/fuzz/corpus-$1
  mkdir -p "$corpus"
  cp -n fuzz/seeds/$t/* "$corpus"/ 2>/dev/null || true
  local code=0
  build/fuzz/${t}_fuzz -max_total_time="$seconds" -timeout="${FUZZ_TIMEOUT:-60}" -print_final_stats=1 \
    -artifact_prefix=$PWD/build/fuzz/findings/$t- "$corpus" 2>build/fuzz/$t.log || code=$?
  echo "$code" >build/fuzz/$t.rc
  return "$code"
}

report() {
  local t=$1 code=$2
  echo "== $t: ${seconds}s"
  if [ "$code" != 0 ]; then
    status=1
    echo "   finding: see build/fuzz/$t.log and build/fuzz/findings/"
  fi
  grep -E '^stat::number_of_executed_units|^Done|DONE' build/fuzz/$t.log | sed 's/^/   /' || true
}

status=0
if [ "${FUZZ_PARALLEL:-0}" = 1 ]; then
  # Each run leaves its exit code in build/fuzz/TARGET.rc (the shell's job table is not asked: it
  # forgets jobs that ended while others were counted).
  pids=()
  running() {
    local n=0 p
    for p in "${pids[@]}"; do kill -0 "$p" 2>/dev/null && n=$((n + 1)); done
    echo "$n"
  }
  for t in $targets; do
    rm -f build/fuzz/$t.rc
    if [ -n "${FUZZ_JOBS:-}" ]; then
      while [ "$(running)" -ge "$FUZZ_JOBS" ]; do sleep 1; done
    fi
    run "$t" &
    pids+=($!)
  done
  wait || true
  for t in $targets; do
    report "$t" "$(cat build/fuzz/$t.rc 2>/dev/null || echo 1)"
  done
else
  for t in $targets; do
    code=0
    run "$t" || code=$?
    report "$t" "$code"
  done
fi
exit $status
