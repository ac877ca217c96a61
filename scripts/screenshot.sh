#!/usr/bin/env bash
# Remakes docs/screenshot.png: the window after a run, as the UI tests drive it.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize --target ui_tests
mkdir -p docs
VOSTREL_SCREENSHOT="$PWD/docs/screenshot.png" QT_QPA_PLATFORM=offscreen \
  LSAN_OPTIONS=suppressions=$PWD/tests/ui/qt/lsan.supp build-sanitize/tests/ui/qt/ui_tests wholeRun
