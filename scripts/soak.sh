#!/usr/bin/env bash
# Soak run: velomi's window under Xvfb for MINUTES minutes (default 30) with colour cycling and
# random window events (key presses, mouse motion, clicks and wheel turns through xdotool). The
# resident memory is sampled once a minute; the run passes when velomi is still running at the
# end and its resident memory then is within 5 % of that after the first minute.
#
#   scripts/soak.sh [MINUTES]      (BINARY=path overrides build/release/velomi; SEED=N the events)
#
# Keys that would end the program from the setup screen (q, Q, Page Down) are sent only while the
# window shows a picture; whenever it shows text for a while the script steers back to a picture.
set -euo pipefail
cd "$(dirname "$0")/.."
minutes=${1:-30}
binary=${BINARY:-build/release/velomi}
RANDOM=${SEED:-1}
[ -x "$binary" ] || { echo "soak: no binary at $binary (make build)" >&2; exit 2; }
tag=soak
. scripts/xvfb-session.sh
need_x_tools

work=$(mktemp -d /tmp/velomi-soak.XXXXXX)
for f in data/*; do
  case "$f" in *.py) continue ;; esac
  [ -f "$f" ] && cp "$f" "$work/"
done
[ -f "$work/velomi.mem" ] || printf '\0\0' >"$work/velomi.mem"

start_xvfb 91 140 "$work/xvfb.log"
"$binary" --dir "$work" --scale 1 >"$work/velomi.out" 2>&1 &
velomi_pid=$!
find_window 'velomi' "$work/velomi.out"
echo "soak: display $DISPLAY, window $window, pid $velomi_pid, folder $work, $minutes min"

alive() { kill -0 "$velomi_pid" 2>/dev/null; }
rss() { ps -o rss= -p "$velomi_pid" | tr -d ' '; }
graphics() { xdotool getwindowname "$window" 2>/dev/null | grep -q '[0-9]×[0-9]' && ! xdotool getwindowname "$window" | grep -q text; }
send() { xdotool "$@" >/dev/null 2>&1 || true; }

keys=(c c c 1 2 3 4 5 6 7 8 9 0 z Z i h j w space space Up Down Left Right Return Escape Tab BackSpace
  s l o o o a b d e f g k m n p r t u v x y F1 F5 Home Insert Delete Prior shift+Up shift+Left)
start=$(date +%s)
end=$((start + minutes * 60))
first_rss= last_sample=$start textual=0 events=0 cycles=0 returns=0
send key space  # into the first picture
while [ "$(date +%s)" -lt "$end" ]; do
  alive || { echo "soak: velomi ended early" >&2; cat "$work/velomi.out" >&2; exit 1; }
  now=$(date +%s)
  if [ $((now - last_sample)) -ge 60 ]; then
    last_sample=$now
    r=$(rss)
    [ -n "$first_rss" ] || first_rss=$r
    echo "soak: minute $(((now - start) / 60)): rss ${r} KiB, ${events} events, ${cycles} colour cycles," \
      "${returns} returns from text screens"
  fi
  if ! graphics; then
    # Back to a picture: Space ends the setup screen and the choosers; Return ends a typed entry.
    textual=$((textual + 1))
    [ "$textual" -eq 1 ] && returns=$((returns + 1))
    case $((textual % 3)) in 0) send key Return ;; *) send key space ;; esac
    sleep 0.2
    continue
  fi
  textual=0
  if [ $((RANDOM % 8)) -eq 0 ]; then
    # Colour cycling: c, a few speeds over some seconds, then q (only while a picture is shown).
    send key c
    for _ in 1 2 3; do
      send key $((RANDOM % 10))
      sleep 0.$((RANDOM % 9 + 1))
    done
    graphics && send key q
    cycles=$((cycles + 1))
    events=$((events + 5))
    continue
  fi
  # A batch of random events in one xdotool call.
  batch=()
  for _ in $(seq 12); do
    case $((RANDOM % 4)) in
      0 | 1) batch+=(key "${keys[RANDOM % ${#keys[@]}]}") ;;
      2) batch+=(mousemove --window "$window" $((RANDOM % 640)) $((RANDOM % 480))) ;;
      3) batch+=(click $((RANDOM % 5 + 1))) ;;
    esac
    batch+=(sleep 0.0$((RANDOM % 9 + 1)))
    events=$((events + 1))
  done
  send "${batch[@]}"
done

alive || { echo "soak: velomi ended early" >&2; exit 1; }
final_rss=$(rss)
first_rss=${first_rss:-$final_rss}
echo "soak: after the first minute ${first_rss} KiB, at the end ${final_rss} KiB; ${events} events," \
  "${cycles} colour cycles, ${returns} returns from text screens"
awk -v a="$first_rss" -v b="$final_rss" 'BEGIN {
  d = (b - a) / a * 100; printf "soak: change %+.2f %%\n", d; exit (d > 5 || d < -5) ? 1 : 0 }'
