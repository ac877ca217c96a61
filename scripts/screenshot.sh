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
source scripts/choose_files.sh
export LC_ALL=C.UTF-8  # xdotool matches the dialog's Russian title only in a UTF-8 locale

# In the namespace: an empty /home with the examples in it, and the window started there.
unshare --map-root-user --mount bash -c '
  mount -t tmpfs none /home
  mkdir -p /home/operator/AMA
  cp examples/ama1.fil examples/ama2.fil /home/operator/AMA/
  cd /home/operator
  exec "$0"' "$PWD/build/ui/vostrel" 2>/dev/null &
window_pid=$!
at_exit 'kill $window_pid'

window=$(main_window)
choose_files "$window" /home/operator/AMA/ '"ama1.fil" "ama2.fil"'
for _ in $(seq 50); do
  xdotool search --onlyvisible --name '.' | grep -x "$dialog" >/dev/null || break
  sleep 0.1
done
sleep 1
mkdir -p docs
import -window "$window" docs/screenshot.png
echo "docs/screenshot.png: $(identify -format '%w x %h' docs/screenshot.png)"
