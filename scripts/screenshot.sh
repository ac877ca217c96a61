#!/usr/bin/env bash
# Remakes docs/screenshot.png: the release window on a virtual X display, driven by keys
# as a user would drive it, after a run over the two files of examples/. The files are
# shown at a fixed path, /home/operator/AMA, in a private mount namespace, so that every
# run gives the same image and no temporary folder is in view.
#   scripts/screenshot.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
install_missing "${BUILD_PACKAGES[@]}" "${SCREENSHOT_PACKAGES[@]}"
cmake --preset release >/dev/null
cmake --build --preset release
source scripts/sandbox.sh

source scripts/xvfb.sh

# In the namespace: an empty /home with the examples in it, and the window started there.
unshare --map-root-user --mount bash -c '
  mount -t tmpfs none /home
  mkdir -p /home/operator/AMA
  cp examples/ama1.fil examples/ama2.fil /home/operator/AMA/
  cd /home/operator
  exec "$0"' "$PWD/build/ui/vostrel" 2>/dev/null &
window_pid=$!
at_exit 'kill $window_pid'

window=$(timeout 20 xdotool search --sync --name '^Vostrel for S-12')
xdotool key --window "$window" Return 2>/dev/null  # the focus starts on «Выбрать»
dialog=
for _ in $(seq 50); do
  dialog=$(xdotool search --onlyvisible --name '.' | grep -vx "$window" | head -1) && [ -n "$dialog" ] && break
  sleep 0.1
done
[ -n "$dialog" ] || { echo "screenshot: the open dialog did not show" >&2; exit 1; }
sleep 0.5
xdotool type --delay 20 '/home/operator/AMA/' 2>/dev/null
xdotool key Return 2>/dev/null
sleep 0.5
xdotool type --delay 20 '"ama1.fil" "ama2.fil"' 2>/dev/null
xdotool key Return 2>/dev/null
for _ in $(seq 50); do
  xdotool search --onlyvisible --name '.' | grep -qx "$dialog" || break
  sleep 0.1
done
sleep 1
mkdir -p docs
import -window "$window" docs/screenshot.png
echo "docs/screenshot.png: $(identify -format '%w x %h' docs/screenshot.png)"
