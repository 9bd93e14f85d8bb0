#!/usr/bin/env bash
# What the web build and its tests need beyond scripts/install-deps.sh: Debian's emscripten (with
# its clang, lld, binaryen and node), chromium for the headless page tests and googletest's source
# for the engines' tests under node. Installs only what is missing; uses sudo when not run as root.
set -euo pipefail
missing=()
command -v em++ >/dev/null 2>&1 || missing+=(emscripten)
command -v chromium >/dev/null 2>&1 || missing+=(chromium)
command -v python3 >/dev/null 2>&1 || missing+=(python3)
command -v node >/dev/null 2>&1 || missing+=(nodejs)
[ -f /usr/src/googletest/googletest/src/gtest-all.cc ] || missing+=(googletest)  # the engines' tests under node
[ ${#missing[@]} -eq 0 ] && exit 0
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo -n)
echo "installing ${missing[*]}"
"${as_root[@]}" sh -c 'apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$@"' \
  sh "${missing[@]}" </dev/null
