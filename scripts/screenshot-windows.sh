#!/usr/bin/env bash
# Remakes docs/screenshot-windows.png: vostrel.exe under Wine after a run over the two
# sample files of examples/, driven by keys as a person would. The files lie in C:\АМА
# of a fresh Wine prefix, so that no temporary folder shows in the list. Wine's own
# colour scheme paints the memos white; the prefix gets the standard Windows 10 system
# colours instead, which is what the window shows on Windows.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
install_missing "${WINDOWS_PACKAGES[@]}" "${SCREENSHOT_PACKAGES[@]}"
cmake --preset windows >/dev/null
cmake --build --preset windows --target vostrel
source scripts/sandbox.sh
source scripts/xvfb.sh
source scripts/choose_files.sh
export LANG=C.UTF-8

wine cmd /c exit 0 </dev/null >/dev/null 2>&1
colors='HKCU\Control Panel\Colors'
for setting in "Scrollbar=200 200 200" "ActiveBorder=180 180 180" "ButtonFace=240 240 240"; do
  wine reg add "$colors" /v "${setting%%=*}" /t REG_SZ /d "${setting#*=}" /f >/dev/null 2>&1
done
wineserver -w

folder=$WINEPREFIX/drive_c/АМА
mkdir -p "$folder"
cp examples/ama1.fil examples/ama2.fil "$folder/"
program=$PWD/build-windows/ui/vostrel.exe
(cd "$folder" && exec wine "$program" </dev/null >/dev/null 2>&1) &
pid=$!
at_exit "kill $pid 2>/dev/null"
win=$(main_window 60)
choose_files "$win" 'C:\АМА' '"ama1.fil" "ama2.fil"'
timeout 30 sh -c "until [ -s '$folder/800.fil' ]; do sleep 0.2; done"
sleep 2
mkdir -p docs
import -window "$win" docs/screenshot-windows.png
xdotool windowfocus --sync "$win"
xdotool key Escape
wait "$pid"
echo "docs/screenshot-windows.png: $(identify -format '%wx%h' docs/screenshot-windows.png)"
