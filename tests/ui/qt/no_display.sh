#!/bin/sh
# Started with no screen to open on, the window exits 1 with a line that points to
# vostrel-cli: with no display named, and with one named that no server answers. Its
# --help is printed without one.
#   no_display.sh VOSTREL
set -u
program=$1
for display in "" ":93"; do
  err=$(env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY="$display" "$program" 2>&1 >/dev/null)
  status=$?
  [ "$status" -eq 1 ] || { echo "DISPLAY='$display': exit $status, not 1: $err" >&2; exit 1; }
  case $err in
    "vostrel: Нет графического экрана"*vostrel-cli*) ;;
    *) echo "DISPLAY='$display': not the Russian line: $err" >&2; exit 1 ;;
  esac
done
# A Wayland display left from a session that ended answers nothing: the same line and
# status, not Qt's abort.
stale=$(mktemp -d)
err=$(env -u QT_QPA_PLATFORM DISPLAY= WAYLAND_DISPLAY=wayland-stale XDG_RUNTIME_DIR="$stale" \
  "$program" 2>&1 >/dev/null)
status=$?
rmdir "$stale"
[ "$status" -eq 1 ] || { echo "stale WAYLAND_DISPLAY: exit $status, not 1: $err" >&2; exit 1; }
case $err in
  "vostrel: Нет графического экрана"*vostrel-cli*) ;;
  *) echo "stale WAYLAND_DISPLAY: not the Russian line: $err" >&2; exit 1 ;;
esac
# Its help needs no screen: it is what the manual page is made from.
help=$(env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY= "$program" --help) ||
  { echo "--help without a display: exit $?" >&2; exit 1; }
case $help in
  "Использование:"*"vostrel --guide"*) ;;
  *) echo "--help without a display printed: $help" >&2; exit 1 ;;
esac
echo "no display: exit 1 with the line that points to vostrel-cli; --help all the same"
