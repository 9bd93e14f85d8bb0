#!/usr/bin/env bash
# Checks a velomi Debian package without installing it: its control fields and dependency line,
# its file list against the shipped files and icon sizes, and that the unpacked tree runs
# (velomi --version, and a headless start that seeds a user folder from the packaged files).
#   scripts/check-deb.sh build/release/velomi_VERSION_ARCH.deb
set -euo pipefail
cd "$(dirname "$0")/.."
deb=${1:?usage: scripts/check-deb.sh PACKAGE.deb}
[[ -f $deb ]] || { echo "check-deb: no package \"$deb\"" >&2; exit 1; }
fail() { echo "check-deb: $deb: $*" >&2; exit 1; }

[[ $(dpkg-deb -f "$deb" Package) == velomi ]] || fail "the package is not named velomi"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
names=$(tr ',' '\n' <<<"$depends" | awk '{print $1}')
for lib in libc6 libstdc++6 libpng16-16 libgif7 libsdl2-2.0-0; do
  grep -qxF "$lib" <<<"$names" || fail "the dependencies do not name $lib"
done

expected=$(
  {
    echo ./usr/bin/velomi
    for f in data/*.PAL data/velomi.mem; do echo "./usr/share/velomi/${f##*/}"; done
    for f in dist/*.desktop; do echo "./usr/share/applications/${f##*/}"; done
    echo ./usr/share/metainfo/org.velomi.velomi.metainfo.xml
    echo ./usr/share/man/man1/velomi.1
    echo ./usr/share/mime/packages/org.velomi.velomi.xml
    for size in 16 24 32 48 64 128 256; do echo "./usr/share/icons/hicolor/${size}x${size}/apps/velomi.png"; done
  } | sort
)
actual=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)
if [[ $actual != "$expected" ]]; then
  diff <(echo "$expected") <(echo "$actual") >&2 || true
  fail "the file list differs from the expected one (< expected, > packaged)"
fi
echo "files: $(echo "$actual" | wc -l), as expected"

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
dpkg-deb -x "$deb" "$tree/root"
version=$("$tree/root/usr/bin/velomi" --version)
[[ $version == "velomi $(dpkg-deb -f "$deb" Version)" ]] || fail "velomi --version says \"$version\""
echo "$version"
mkdir "$tree/home"
(cd "$tree" && HOME="$tree/home" XDG_DATA_HOME= root/usr/bin/velomi --user-folder --headless --keys ' ' --screenshot shot.png)
cmp -s "$tree/home/.local/share/velomi/VELOMI.PAL" data/VELOMI.PAL || fail "the user folder was not seeded with VELOMI.PAL"
[[ -s $tree/shot.png ]] || fail "no picture was drawn"
echo "the unpacked tree runs and seeds a user folder"
