#!/usr/bin/env bash
# Installs what the ARM64 cross build and its emulated test run need, when any is missing:
# the cross compiler, qemu's user-mode emulator and the arm64 builds of the libraries (multiarch).
# Quiet when everything is already there.
set -euo pipefail

host_packages=(g++-aarch64-linux-gnu qemu-user-static pkg-config)
# The libraries the build links are those of scripts/install-deps.sh (its lib*-dev packages, less
# the benchmark library and the sanitizer run-time, which this build does not use, the header-only
# command-line parser, and the explorer's and the films' libraries, whose rooms it leaves out), for arm64.
arm64_packages=(libc6:arm64 libstdc++6:arm64)
while read -r library; do
  arm64_packages+=("$library:arm64")
done < <(grep -oE '\blib[a-z0-9+.-]+-dev\b' "$(dirname "${BASH_SOURCE[0]}")/install-deps.sh" |
  grep -vE '^(libbenchmark-dev|libclang-rt.*|libcli11-dev|libimgui-dev|libsdl2-ttf-dev|libav[a-z]*-dev|libswscale-dev)$' | sort -u)

installed() {
  local name=${1%%:*} arch=${1#*:}
  [[ $arch == "$1" ]] && arch=$(dpkg --print-architecture 2>/dev/null || echo none)
  dpkg-query -W -f='${Architecture} ${Status}\n' "$name" 2>/dev/null |
    grep -q -E "^($arch|all) install ok installed$"
}

if ! command -v apt-get >/dev/null 2>&1 || ! command -v dpkg >/dev/null 2>&1; then
  echo "install-arm64-deps: this is not a Debian system; please install an aarch64 cross compiler," \
    "qemu-aarch64-static and arm64 builds of libpng, SDL2 and GoogleTest" >&2
  exit 1
fi

missing=()
for p in "${host_packages[@]}" "${arm64_packages[@]}"; do
  installed "$p" || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -eq 0 ]]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  as_root=(sudo -n)
else
  echo "install-arm64-deps: missing Debian packages: ${missing[*]}" >&2
  echo "install-arm64-deps: run as root:  dpkg --add-architecture arm64 && apt-get update &&" \
    "apt-get install -y ${missing[*]}" >&2
  exit 1
fi

if ! dpkg --print-foreign-architectures | grep -qx arm64; then
  echo "install-arm64-deps: adding the arm64 architecture"
  "${as_root[@]}" dpkg --add-architecture arm64
fi
echo "install-arm64-deps: installing ${missing[*]}"
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q </dev/null
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
  "${missing[@]}" </dev/null

still=()
for p in "${missing[@]}"; do
  installed "$p" || still+=("$p")
done
if [[ ${#still[@]} -gt 0 ]]; then
  echo "install-arm64-deps: could not install: ${still[*]}" >&2
  exit 1
fi
