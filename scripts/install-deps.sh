#!/usr/bin/env bash
# Installs the Debian packages needed to build, test and run velomi, when any is missing.
# Quiet when everything is already there.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libpng-dev libgif-dev libsdl2-dev console-data
  clang clang-format xvfb xauth xdotool
  imagemagick                           # the window test under Xvfb captures the window with import
  desktop-file-utils appstream man-db   # the install tests validate the desktop entry, metainfo and manual page
  shared-mime-info                      # and the view files' MIME type
  dpkg-dev file                         # make deb: CPack reads the shared-library dependencies with them
  libtomlplusplus-dev libcli11-dev      # view files; command lines
  libmpfr-dev libgmp-dev python3-mpmath # the deep engine's reference orbits; its checks
  libhwy-dev                            # vector lanes chosen at run time
  libimgui-dev libsdl2-ttf-dev fonts-dejavu-core   # the explorer's panels and text
  libavcodec-dev libavformat-dev libswscale-dev libavutil-dev ffmpeg parallel   # films; their tests
)

# A package installed for several architectures (multiarch) prints one status line per architecture;
# the native one (or an architecture-independent one) is what counts.
installed() {
  local native
  native=$(dpkg --print-architecture 2>/dev/null || echo none)
  dpkg-query -W -f='${Architecture} ${Status}\n' "$1" 2>/dev/null |
    grep -q -E "^($native|all) install ok installed$"
}

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
# The sanitizer run-time: the versioned package or the unversioned one that pulls it in.
if ! installed libclang-rt-14-dev && ! installed libclang-rt-dev; then
  missing+=(libclang-rt-dev)
fi

[[ ${#missing[@]} -eq 0 ]] && exit 0

if ! command -v apt-get >/dev/null 2>&1 || ! command -v dpkg-query >/dev/null 2>&1; then
  echo "install-deps: this is not a Debian system; please install: ${missing[*]}" >&2
  exit 1
fi

if [[ $(id -u) -eq 0 ]]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  as_root=(sudo -n)
else
  echo "install-deps: missing Debian packages: ${missing[*]}" >&2
  echo "install-deps: run as root:  apt-get update && apt-get install -y ${missing[*]}" >&2
  exit 1
fi

echo "install-deps: installing ${missing[*]}"
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q </dev/null
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null

still=()
for p in "${missing[@]}"; do
  installed "$p" || still+=("$p")
done
if [[ ${#still[@]} -gt 0 ]]; then
  echo "install-deps: could not install: ${still[*]}" >&2
  exit 1
fi
