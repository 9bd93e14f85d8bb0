#!/usr/bin/env bash
# Records the outputs of the golden corpus (tests/golden/scenarios/*/expected) from the program as it
# is now, on purpose, and prints which scenarios and files changed. Review the change with git diff
# before committing it.
#
#   scripts/golden-update.sh [BUILD_DIR]   (default build/asan; make golden-update builds it first)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build=${1:-build/asan}
tests="$build/velomi_tests"
if [[ ! -x "$tests" ]]; then
  echo "golden-update: $tests is missing; build it first (make golden-update does)" >&2
  exit 1
fi

log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! VELOMI_GOLDEN_UPDATE=1 "$tests" --gtest_filter='Corpus/Golden.*' >"$log" 2>&1; then
  cat "$log" >&2
  echo "golden-update: a scenario could not be run (see above); nothing is complete" >&2
  exit 1
fi
scenarios=$(grep -c '^golden-update: [^ ]*:' "$log" || true)
changed=$(grep -c '^golden-update: [^ ]*:$' "$log" || true)
grep '^golden-update: [^ ]*:$\|^golden-update:   ' "$log" || true
echo "golden-update: $scenarios scenarios, $changed recorded anew (see git status tests/golden)"
