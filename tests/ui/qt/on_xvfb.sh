#!/usr/bin/env bash
# Runs a command on an X display of its own, with a window manager if asked.
# Usage: on_xvfb.sh [--wm] COMMAND [ARG...]
set -euo pipefail
wm=
if [ "${1:-}" = --wm ]; then wm=1; shift; fi
sandbox=$(mktemp -d)
exits=()
at_exit() { exits+=("$1"); }
cleanup() {
  for command in "${exits[@]}"; do eval "$command" 2>/dev/null || true; done
  rm -rf "$sandbox"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# Tall enough for the window at 1.5 times the scale.
xvfb_screen=1280x1024x24
source "$(dirname "$0")/../../../scripts/xvfb.sh"
if [ -n "$wm" ]; then
  openbox >"$sandbox/openbox.log" 2>&1 &
  at_exit "kill $!"
  # Up to 30 s, as long as the scripts wait for a window: once, on a loaded machine, 10 s
  # were not enough.
  for _ in $(seq 300); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
  xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' ||
    { cat "$sandbox/openbox.log" >&2; echo "no window manager" >&2; exit 1; }
fi
"$@"
