#!/usr/bin/env bash
# velomi movie against velomi render, side by side in one run:
#  1. the film's pixel rate against velomi render of the same frames' views (each frame's PNG
#     rendered again by the render tool, one process a frame);
#  2. a zoom from the start view to a plane width of 1e-10 at 1920 x 1080, 30 frames a second:
#     2 seconds by default, the whole 20 seconds with MOVIE_BENCH_SECONDS=20;
#  3. the same film drawn by 3 local workers with GNU parallel (--frames A:B:3, then --assemble).
# Usage: bench/movie/movie_bench.sh [VELOMI_BINARY]
set -euo pipefail

velomi=$(realpath "${1:-build/bench/velomi}")
seconds=${MOVIE_BENCH_SECONDS:-2}
here=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$here/data/VELOMI.PAL" "$work/"
cd "$work"
printf 'Start\r\n101\r\n-2.50000000000000000\r\n1.875000000000000000\r\n0.007812500000000000\r\n1\r\n1\r\n640\r\n480\r\nVELOMI.PAL\r\n0.000000000000000000\r\n0.000000000000000000\r\n69\r\n' >start.fid
# A plane width of 1e-10 near the seahorses' spiral (step 1e-10 / 640).
printf 'Deep\r\n101\r\n-0.74364388718000000\r\n0.131825904237500000\r\n0.000000000000156250\r\n1\r\n1\r\n640\r\n480\r\nVELOMI.PAL\r\n0.000000000000000000\r\n0.000000000000000000\r\n1000\r\n' >deep.fid

now() { date +%s.%N; }
calc() { awk "BEGIN { printf \"%.6f\", $* }"; }
cores=$(nproc)
echo "velomi movie bench: $cores cores, load:$(uptime | sed 's/.*load average://')"

# 1. Pixel rate: a short film at 640 x 360 through the deeper half of the zoom, its frames kept.
t0=$(now)
"$velomi" movie start.fid deep.fid -o rate.mp4 --size 640x360 --fps 30 --seconds 1 --frames-dir rate --quiet
t1=$(now)
for f in rate/frame-*.png; do "$velomi" render "$f" -o again.png --force --quiet; done
t2=$(now)
frames=$(ls rate/frame-*.png | wc -l)
film=$(calc "$t1 - $t0")
render=$(calc "$t2 - $t1")
printf '%-44s %8.2f s  %6.2f Mpixel/s\n' "film, $frames frames of 640 x 360" "$film" \
  "$(calc "$frames * 640 * 360 / $film / 1000000")"
printf '%-44s %8.2f s  %6.2f Mpixel/s\n' "velomi render of the same $frames views" "$render" \
  "$(calc "$frames * 640 * 360 / $render / 1000000")"
printf '%-44s %8.2f   (goal >= 0.9)\n' "film pixel rate / render pixel rate" "$(calc "$render / $film")"

# 2. The zoom at 1080p30, one run.
t0=$(now)
"$velomi" movie start.fid deep.fid -o one.mp4 --size 1920x1080 --fps 30 --seconds "$seconds" --quiet
t1=$(now)
single=$(calc "$t1 - $t0")
n=$(awk "BEGIN { printf \"%d\", $seconds * 30 + 0.5 }")
printf '%-44s %8.2f s\n' "$seconds s of 1920 x 1080 at 30/s ($n frames), one run" "$single"

# 3. The same over 3 workers, each with a third of the cores and every third frame (the deep end
#    of the zoom costs more a frame than its start), then assembled.
t0=$(now)
parallel -j3 "$velomi" movie start.fid deep.fid --size 1920x1080 --fps 30 --seconds "$seconds" \
  --frames "{}:$n:3" --frames-dir shared --threads $(( cores > 3 ? cores / 3 : 1 )) --quiet ::: 1 2 3
t1=$(now)
"$velomi" movie --assemble shared -o many.mp4 --quiet
t2=$(now)
split=$(calc "$t2 - $t0")
printf '%-44s %8.2f s\n' "the same over 3 workers with parallel" "$split"
printf '%-44s %8.2f s\n' "  of which drawing the frames" "$(calc "$t1 - $t0")"
printf '%-44s %8.2f s\n' "  of which --assemble (encoding)" "$(calc "$t2 - $t1")"
printf '%-44s %8.2f   (goal <= 1.15)\n' "3 workers / one run" "$(calc "$split / $single")"
echo "load at the end:$(uptime | sed 's/.*load average://')"
