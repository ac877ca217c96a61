# Sourced after sandbox.sh, or by a script that sets sandbox and at_exit itself: a virtual
# X display of our own on a free number, stopped on exit. Sets DISPLAY. The screen is
# xvfb_screen if set, else 1024x768x24.
xvfb_display_file=$(mktemp "$sandbox/xvfb-display.XXXXXX")
Xvfb -displayfd 7 -screen 0 "${xvfb_screen:-1024x768x24}" -nolisten tcp 7>"$xvfb_display_file" \
  >"$xvfb_display_file.log" 2>&1 &
xvfb_pid=$!
# Waited for, so that its display number is free, its socket gone, before the next
# display starts: a server still going down removes the socket of a new one that took its
# number, and that display then refuses every client.
at_exit "kill $xvfb_pid; wait $xvfb_pid"
for _ in $(seq 100); do
  [ -s "$xvfb_display_file" ] && break
  sleep 0.1
done
[ -s "$xvfb_display_file" ] || { cat "$xvfb_display_file.log" >&2; echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(cat "$xvfb_display_file")
