# Shared by the soak scripts: an X server of their own (Xvfb) on the first free display of a range,
# the program's window found by its process and title, and both ended when the script exits.
# Source it after setting `tag` (the script's name in messages); it sets xvfb_pid, velomi_pid,
# window and DISPLAY.

xvfb_pid= velomi_pid= window=
cleanup() {
  [ -n "$velomi_pid" ] && kill "$velomi_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
}
trap cleanup EXIT

need_x_tools() {
  local tool
  for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "$tag: $tool is missing (scripts/install-deps.sh)" >&2; exit 2; }
  done
}

# start_xvfb FIRST LAST LOG: the server on the first free display from :FIRST to :LAST.
start_xvfb() {
  local n display=
  for n in $(seq "$1" "$2"); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=:$n; break; fi
  done
  [ -n "$display" ] || { echo "$tag: no free display number" >&2; exit 2; }
  Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >"$3" 2>&1 &
  xvfb_pid=$!
  export DISPLAY=$display
  for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
  unset SDL_VIDEODRIVER
}

# find_window TITLE OUTPUT: the window of velomi_pid named TITLE, focused; OUTPUT is shown if none.
find_window() {
  for _ in $(seq 100); do
    window=$(xdotool search --pid "$velomi_pid" --name "$1" 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || { echo "$tag: the window never appeared" >&2; cat "$2" >&2; exit 1; }
  xdotool windowfocus --sync "$window" 2>/dev/null || true
}
