#!/usr/bin/env bash
# Soak run of the explorer: `velomi explore` under Xvfb for MINUTES minutes (default 30) with random
# gestures sent through xdotool: wheel turns at random points, left drags, box zooms (right drags),
# the middle button held, keys of the key table (zoom, arrows, history, colourings, palettes, the
# limit, colour cycling, Julia, the panel, the help, the palette chooser, saves now and then) and
# window resizes. The resident memory is sampled once a minute; the run passes when the explorer is
# still running at the end and its resident memory then is within 5 % of that at minute WARM
# (default 5, when the caches and the history have filled).
#
#   scripts/explore-soak.sh [MINUTES]   (BINARY=path overrides build/release/velomi; SEED=N the
#                                        gestures; WARM=N the minute compared with the end)
set -euo pipefail
cd "$(dirname "$0")/.."
minutes=${1:-30}
warm=${WARM:-5}
binary=${BINARY:-build/release/velomi}
RANDOM=${SEED:-1}
[ -x "$binary" ] || { echo "explore-soak: no binary at $binary (make build)" >&2; exit 2; }
binary=$(realpath "$binary")
tag=explore-soak
. scripts/xvfb-session.sh
need_x_tools

work=$(mktemp -d /tmp/velomi-explore-soak.XXXXXX)
cp data/*.PAL "$work/"

start_xvfb 141 190 "$work/xvfb.log"
(cd "$work" && exec "$binary" explore --size 640x480 --threads 2) >"$work/explore.out" 2>&1 &
velomi_pid=$!
find_window 'velomi explore' "$work/explore.out"
echo "explore-soak: display $DISPLAY, window $window, pid $velomi_pid, folder $work, $minutes min"

alive() { kill -0 "$velomi_pid" 2>/dev/null; }
rss() { ps -o rss= -p "$velomi_pid" | tr -d ' '; }
send() { xdotool "$@" >/dev/null 2>&1 || true; }

# Keys that never end the explorer (Ctrl+Q) nor leave the window (F11).
keys=(plus minus plus minus Left Right Up Down Home BackSpace alt+Left alt+Right i o p shift+p
  bracketleft bracketright a c 1 5 9 c j Tab Tab F1 F1 F2 Escape k)
width=640 height=480
start=$(date +%s)
end=$((start + minutes * 60))
warm_rss= last_minute=0 events=0 resizes=0 saves=0
while [ "$(date +%s)" -lt "$end" ]; do
  alive || { echo "explore-soak: the explorer ended early" >&2; cat "$work/explore.out" >&2; exit 1; }
  minute=$((($(date +%s) - start) / 60))
  if [ "$minute" -gt "$last_minute" ]; then
    last_minute=$minute
    r=$(rss)
    [ "$minute" -eq "$warm" ] && warm_rss=$r
    echo "explore-soak: minute $minute: rss ${r} KiB, ${events} events, ${resizes} resizes, ${saves} saves"
  fi
  x=$((RANDOM % width)) y=$((RANDOM % height))
  x2=$((RANDOM % width)) y2=$((RANDOM % height))
  batch=(mousemove --window "$window" "$x" "$y")
  case $((RANDOM % 16)) in
    0 | 1 | 2) batch+=(click --repeat $((RANDOM % 3 + 1)) $((RANDOM % 2 + 4))) ;;  # wheel in or out
    3 | 4) batch+=(mousedown 1 mousemove --window "$window" "$x2" "$y2" mouseup 1) ;;
    5) batch+=(mousedown 3 mousemove --window "$window" "$x2" "$y2" mouseup 3) ;;
    6) batch+=(mousedown 2 sleep 0.$((RANDOM % 9 + 1)) mouseup 2) ;;
    7)
      if [ $((RANDOM % 4)) -eq 0 ]; then
        width=$((RANDOM % 800 + 160)) height=$((RANDOM % 600 + 120))
        batch+=(windowsize "$window" "$width" "$height")
        resizes=$((resizes + 1))
      else
        batch+=(key Home)
      fi
      ;;
    8)
      # Now and then a save of the view or of the picture (each a new file, never replacing).
      if [ $((RANDOM % 8)) -eq 0 ]; then
        batch+=(key "$([ $((RANDOM % 2)) -eq 0 ] && echo ctrl+s || echo ctrl+e)")
        saves=$((saves + 1))
      else
        batch+=(key "${keys[RANDOM % ${#keys[@]}]}")
      fi
      ;;
    *) batch+=(key "${keys[RANDOM % ${#keys[@]}]}") ;;
  esac
  batch+=(sleep 0.$((RANDOM % 4))$((RANDOM % 10)))
  events=$((events + 1))
  send "${batch[@]}"
done

alive || { echo "explore-soak: the explorer ended early" >&2; cat "$work/explore.out" >&2; exit 1; }
final_rss=$(rss)
warm_rss=${warm_rss:-$final_rss}
echo "explore-soak: at minute $warm ${warm_rss} KiB, at the end ${final_rss} KiB; ${events} events," \
  "${resizes} resizes, ${saves} saves; files written: $(ls "$work" | grep -c '^explore-' || true)"
awk -v a="$warm_rss" -v b="$final_rss" 'BEGIN {
  d = (b - a) / a * 100; printf "explore-soak: change %+.2f %%\n", d; exit (d > 5 || d < -5) ? 1 : 0 }'
