# Sourced after sandbox.sh: a virtual X display of our own on a free number, stopped on
# exit. Sets DISPLAY.
xvfb_display_file=$sandbox/xvfb-display
Xvfb -displayfd 7 -screen 0 1024x768x24 -nolisten tcp 7>"$xvfb_display_file" >/dev/null 2>&1 &
xvfb_pid=$!
at_exit "kill $xvfb_pid"
for _ in $(seq 100); do
  [ -s "$xvfb_display_file" ] && break
  sleep 0.1
done
[ -s "$xvfb_display_file" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(cat "$xvfb_display_file")
