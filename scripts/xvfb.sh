# Sourced after sandbox.sh, or by a script that sets sandbox and at_exit itself: a virtual
# X display of our own on a free number, stopped on exit. Sets DISPLAY. The screen is
# xvfb_screen if set, else 1024x768x24.
xvfb_display_file=$(mktemp "$sandbox/xvfb-display.XXXXXX")

# A server going down removes its socket after it frees its number, so a new server that
# took the number meanwhile is left with no socket and refuses every client. The lowest
# free number, which Xvfb takes by itself, is the one another test's display has most
# likely just freed; a number drawn at random from thousands is not. A number in use is
# refused by Xvfb, and another is drawn.
xvfb_start() {
  : >"$xvfb_display_file"
  Xvfb ":$((RANDOM % 30000 + 100))" -displayfd 7 -screen 0 "${xvfb_screen:-1024x768x24}" \
    -nolisten tcp 7>"$xvfb_display_file" >"$xvfb_display_file.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$xvfb_display_file" ] && return 0
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  return 1
}

for _ in $(seq 10); do xvfb_start && break; done
[ -s "$xvfb_display_file" ] || { cat "$xvfb_display_file.log" >&2; echo "Xvfb did not start" >&2; exit 1; }
# Waited for, so that its socket is gone before a later display of this script starts.
at_exit "kill $xvfb_pid; wait $xvfb_pid"
export DISPLAY=:$(cat "$xvfb_display_file")
