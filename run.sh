#!/usr/bin/env bash
# Installs what building and packaging need, builds the release configuration into build/
# and starts the window.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
install_missing "${BUILD_PACKAGES[@]}" "${PACKAGING_PACKAGES[@]}"

cmake --preset release >/dev/null
cmake --build --preset release

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display to open the window on. For batch use: build/cli/vostrel-cli --help" >&2
  exit 1
fi
exec build/ui/vostrel
