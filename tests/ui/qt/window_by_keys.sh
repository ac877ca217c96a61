#!/usr/bin/env bash
# The window as a person uses it, on the X display in DISPLAY (see on_xvfb.sh): Return on
# "Выбрать", the folder and two names typed into the dialog, Return; 800.fil must equal the
# command line's for the same files. Then Esc, and the program ends with status 0; under a
# window manager Alt+F4 too. The window's outer rectangle, frame included where there is
# one, and its icon are checked on the way.
# Usage: window_by_keys.sh VOSTREL VOSTREL_CLI
set -euo pipefail
# xdotool matches the dialog's Russian title only in a UTF-8 locale.
export LC_ALL=C.UTF-8
vostrel=$(realpath "$1") cli=$(realpath "$2")
source "$(dirname "$0")/../../../scripts/choose_files.sh"
work=$(mktemp -d)
app=
trap '[ -z "$app" ] || kill "$app" 2>/dev/null || true; rm -rf "$work"' EXIT
trap 'exit 1' INT TERM
# What the screen showed when it failed goes beside the test's output.
fail() {
  echo "FAIL: $*" >&2
  import -window root "$PWD/window_by_keys-failed.png" 2>/dev/null || true
  exit 1
}

ends_with_status_0() {  # KEY
  local status=0
  for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$app" 2>/dev/null && fail "$1 did not close the window"
  wait "$app" || status=$?
  [ "$status" -eq 0 ] || fail "exit status $status after $1"
}

# Two AMA files: 64 leading bytes, then 62-byte records that do not begin with 0x00.
mkdir "$work/files" "$work/cli"
ama() {  # NAME COUNT SEED
  head -c 64 /dev/zero >"$1"
  for ((i = 0; i < $2; i++)); do printf '%062d' $(($3 + i * 7919)) >>"$1"; done
}
ama "$work/files/a.fil" 40 1
ama "$work/files/b.fil" 7 900
# Qt's dialog gives the names it also shows selected in the folder's order, so they are
# typed in that order.
"$cli" merge -C "$work/cli" "$work/files/a.fil" "$work/files/b.fil" >/dev/null

(cd "$work" && exec "$vostrel") &
app=$!
window=$(main_window)

# The outer rectangle: the client's place and size widened by the frame, if there is one.
outer() {
  local info extents left=0 right=0 top=0 bottom=0 x y w h
  info=$(xwininfo -id "$window")
  x=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
  y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
  w=$(awk '/Width:/ {print $2}' <<<"$info")
  h=$(awk '/Height:/ {print $2}' <<<"$info")
  extents=$(xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ' ')
  [ -n "$extents" ] && IFS=, read -r left right top bottom <<<"$extents"
  echo "$((x - left)),$((y - top)) $((w + left + right))x$((h + top + bottom))"
}
for _ in $(seq 50); do [ "$(outer)" = "310,107 287x451" ] && break; sleep 0.1; done
rect=$(outer)
[ "$rect" = "310,107 287x451" ] || fail "outer rectangle $rect, not 310,107 287x451"
icon=$(xprop -id "$window" -f _NET_WM_ICON 32c '=$0x$1\n' _NET_WM_ICON)
[ "$icon" = "_NET_WM_ICON(CARDINAL)=32x32" ] || fail "icon: $icon"

choose_files "$window" "$work/files/" '"a.fil" "b.fil"' || fail "no open dialog"
for _ in $(seq 100); do cmp -s "$work/cli/800.fil" "$work/files/800.fil" && break; sleep 0.1; done
cmp "$work/cli/800.fil" "$work/files/800.fil" || fail "800.fil differs from the command line's"
[ ! -e "$work/800.fil" ] || fail "800.fil went to the starting folder"

xdotool windowfocus --sync "$window"
xdotool key Escape
ends_with_status_0 Esc

# SIGTERM while the window writes: a source that is a pipe keeps the run waiting with
# its temporary and lock made; the window removes both and dies of the signal.
mkfifo "$work/files/slow.fil"
(cd "$work" && exec "$vostrel") &
app=$!
window=$(main_window)
choose_files "$window" "" "$work/files/slow.fil" || fail "no open dialog"
for _ in $(seq 100); do [ -e "$work/files/.vostrel-800.tmp" ] && break; sleep 0.1; done
[ -e "$work/files/.vostrel-800.tmp" ] || fail "the run on a pipe made no temporary"
kill -TERM "$app"
status=0
wait "$app" || status=$?
app=
[ "$status" -eq 143 ] || fail "exit status $status after SIGTERM, not 143"
leftover=$(cd "$work/files" && ls -A | grep '^\.vostrel' || true)
[ -z "$leftover" ] || fail "SIGTERM left $leftover"
rm "$work/files/slow.fil"
# Under a window manager Alt+F4 closes the window as well, with the same status.
if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
  (cd "$work" && exec "$vostrel") &
  app=$!
    window=$(main_window)
  xdotool windowfocus --sync "$window"
  xdotool key alt+F4
  ends_with_status_0 Alt+F4
fi
# On a screen of 144 pixels per inch places and sizes grow by half, rounded.
QT_SCALE_FACTOR=1.5 "$vostrel" &
app=$!
window=$(main_window)
# Half pixels round either way: the frame is rounded apart from the client.
near() {  # RECT EXPECTED: each figure within one pixel
  local a b i
  read -ra a <<<"${1//[,x]/ }"
  read -ra b <<<"${2//[,x]/ }"
  for i in 0 1 2 3; do
    [ "${a[i]:-0}" -ge $((b[i] - 1)) ] && [ "${a[i]:-0}" -le $((b[i] + 1)) ] || return 1
  done
}
for _ in $(seq 50); do near "$(outer)" "465,161 431x677" && break; sleep 0.1; done
scaled=$(outer)
near "$scaled" "465,161 431x677" || fail "at 1.5 times the scale: $scaled, not 465,161 431x677"
kill "$app"
wait "$app" || true
echo "OK: $rect ($scaled at 1.5 times), icon $icon, 800.fil as the command line makes it, Esc ends with status 0, SIGTERM leaves no temporary"
