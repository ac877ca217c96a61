#!/usr/bin/env bash
# The Windows build, proved under Wine on a virtual X display: cross-builds vostrel.exe,
# vostrel-cli.exe and their tests (preset "windows"), runs the tests, then merges a
# fixture full of 0x0A, 0x0D and 0x1A bytes, in a folder and files named in Cyrillic,
# with both the Linux and the Windows vostrel-cli and compares the two 800.fil byte for
# byte; last, a person's run of vostrel.exe driven by keys makes the same 800.fil.
# Installs what it needs and, without LINUX-VOSTREL-CLI, builds the release one first.
#   scripts/wine_check.sh [LINUX-VOSTREL-CLI]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
install_missing "${BUILD_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}" "${SCREENSHOT_PACKAGES[@]}" \
  googletest
if [ $# -eq 0 ]; then
  build_preset release build --target vostrel-cli
fi
linux_cli=$(realpath "${1:-build/cli/vostrel-cli}")
windows_cli=$PWD/build-windows/cli/vostrel-cli.exe

build_preset windows build-windows

source scripts/sandbox.sh
source scripts/xvfb.sh
source scripts/choose_files.sh
export LANG=C.UTF-8
work=$sandbox/work
x11='HKCU\Software\Wine\X11 Driver'
# A Wine prefix made ready for the window's tests: a wineserver of its own, detached from
# every stream so that no caller waits on it, and the tests' windows unmanaged. With no
# window manager, Wine waits two seconds for every window it manages to be withdrawn
# when it is destroyed, which each test's form is. The person's run below has them
# managed again, as a user has them.
ready_prefix() {
  setsid wineserver -p </dev/null >/dev/null 2>&1 &
  wine cmd /c exit 0 </dev/null >/dev/null 2>&1
  wine_reg add "$x11" /v Managed /t REG_SZ /d N /f
}

# A setting of the prefix's registry. With its output thrown away, a `wine reg` that
# failed would end the check under set -e without a word: say which setting it was.
wine_reg() {
  wine reg "$@" </dev/null >/dev/null 2>&1 ||
    { echo "wine_check: could not set the Wine registry: wine reg $*" >&2; exit 1; }
}
ready_prefix

# The window's behaviour suite presses keys and takes the focus, and takes longest: its
# halves run in lanes of their own, each a Wine prefix and an X display that nothing
# else shares, beside the rest, which the prefix above serves. A lane's output is shown
# when it fails.
#   in_lane N COMMAND...
lanes=()  # each lane's job, by its number
in_lane() {
  local n=$1 prefix=$sandbox/wine-lane$1 display=$DISPLAY
  shift
  source scripts/xvfb.sh
  mkdir -p "$prefix"
  at_exit "WINEPREFIX=$prefix wineserver -k 2>/dev/null; rm -rf $(wine_socket_dir_of "$prefix")"
  (
    export WINEPREFIX=$prefix
    ready_prefix
    status=0
    sh tests/ui/win32/with_fifo.sh wine "$@" >"$sandbox/lane$n.log" 2>&1 || status=$?
    wineserver -k 2>/dev/null || true
    exit "$status"
  ) &
  lanes[n]=$!
  export DISPLAY=$display
}
behaviour=build-windows/tests/ui/ui_behaviour_tests.exe
GTEST_TOTAL_SHARDS=2 GTEST_SHARD_INDEX=0 in_lane 1 "$behaviour"
GTEST_TOTAL_SHARDS=2 GTEST_SHARD_INDEX=1 in_lane 2 "$behaviour"
ctest --preset windows -j "$(nproc)" -E '^ui_behaviour_tests$'
for n in "${!lanes[@]}"; do
  wait "${lanes[n]}" || { cat "$sandbox/lane$n.log"; echo "wine_check: lane $n failed" >&2; exit 1; }
  echo "lane $n: $(grep -h '^\[  PASSED  \]' "$sandbox/lane$n.log")"
done
# The window once more on screens of 120 and 144 DPI: places, sizes and font scale with
# it, and the memos still show every line whole.
desktop='HKCU\Control Panel\Desktop'
# A filter that matches nothing passes: the run must have passed some tests.
for dpi in 120 144; do
  wine_reg add "$desktop" /v LogPixels /t REG_DWORD /d $dpi /f
  dpi_run=$(VOSTREL_EXPECT_DPI=$dpi wine build-windows/tests/ui/win32/ui_tests.exe \
    --gtest_filter='*screens_dpi*' --gtest_brief=1 2>/dev/null) &&
    grep -q '^\[  PASSED  \] [1-9]' <<<"$dpi_run" ||
    { echo "$dpi_run"; echo "wine_check: the window's tests at $dpi DPI failed or did not run" >&2; exit 1; }
  echo "$dpi DPI: $(grep '^\[  PASSED  \]' <<<"$dpi_run")"
done
wine_reg add "$desktop" /v LogPixels /t REG_DWORD /d 96 /f
wine_reg delete "$x11" /v Managed /f

# An AMA file: 64 bytes of leading part, then $2 records of 62 bytes that begin with
# $3 and are full of line ends and end-of-file characters, then $4 bytes of tail.
# Each record differs from the others in its second byte, its number: records that repeat
# would end the window's run with a box about them.
ama_file() {
  local file=$1 records=$2 first=$3 tail=$4 rest= i
  for ((i = 2; i < 62; i++)); do
    case $((i % 3)) in 0) rest+='\x0d' ;; 1) rest+='\x0a' ;; 2) rest+='\x1a' ;; esac
  done
  {
    for ((i = 0; i < 64; i++)); do printf '\x1a'; done
    for ((i = 0; i < records; i++)); do printf "\\x$first\\x$(printf %02x "$i")$rest"; done
    for ((i = 0; i < tail; i++)); do printf '\x0d'; done
  } >"$file"
}

mkdir -p "$work/linux/Папка" "$work/windows/Папка"
ama_file "$work/linux/Папка/Файл один.fil" 40 1a 0
ama_file "$work/linux/Папка/Файл два.fil" 5 0d 30
cp "$work/linux/Папка/"*.fil "$work/windows/Папка/"

"$linux_cli" merge -C "$work/linux/Папка" "Файл один.fil" "Файл два.fil" >/dev/null
second=$(winepath -w "$work/windows/Папка/Файл два.fil")
out=$(cd "$work/windows" && wine "$windows_cli" merge -C Папка "Файл один.fil" "$second")
case "$out" in
  *"Обработано блоков: 2"*) ;;
  *) echo "vostrel-cli.exe did not report 2 blocks: $out" >&2; exit 1 ;;
esac
cmp "$work/linux/Папка/800.fil" "$work/windows/Папка/800.fil"
"$linux_cli" check "$work/windows/Папка/800.fil" >/dev/null
echo "vostrel-cli.exe under Wine: 800.fil identical to the Linux build's ($(stat -c %s "$work/linux/Папка/800.fil") bytes)"

# The console: what vostrel-cli.exe writes there reads right whatever the console's code
# page, and the code page is as the user set it afterwards; into a file it goes as UTF-8.
# A terminal of its own (script), wide enough for a message in one line, gives Wine's
# cmd.exe a console. Wine draws spaces there as cursor moves, so the text is compared
# without its escape sequences, spaces and line ends.
mkdir -p "$work/console"
cp "$windows_cli" "$work/console/"
for page in 866 437 65001; do
  shown=$(cd "$work/console" && timeout 120 script -qc "stty cols 400; wine cmd /c \"chcp $page \
>nul & vostrel-cli.exe merge none.fil & vostrel-cli.exe merge none.fil 2>file.txt & chcp\"" \
    /dev/null </dev/null | sed 's/\x1b\[[0-9;?]*[a-zA-Z]//g' | tr -d '\r\n ')
  [[ $shown == *"vostrel-cli:Непрочитанниодинфайл:800.filнезаписан.Проверьтеименафайлов"* ]] ||
    { echo "the console in code page $page showed: $shown" >&2; exit 1; }
  [[ $shown == *"Activecodepage:$page" ]] ||
    { echo "the code page $page was not left as it was: $shown" >&2; exit 1; }
  grep -q "^vostrel-cli: Не прочитан ни один файл" "$work/console/file.txt" ||
    { echo "not UTF-8 into a file: $(od -c "$work/console/file.txt" | head -3)" >&2; exit 1; }
done
# cmd.exe's chcp shows the console's input code page; the output code page, and the
# characters on the screen, are read back by a test that shares its console with the
# program. ctest ran it without a terminal, where it is skipped: here it has one.
console_test=$(timeout 120 script -qc "stty cols 400; wine build-windows/tests/cli/cli_windows_tests.exe \
--gtest_filter='*console*' --gtest_color=no" /dev/null </dev/null |
  sed 's/\x1b\[[0-9;?]*[a-zA-Z]//g' | tr -d '\r ')
grep -q '^\[PASSED\]1test' <<<"$console_test" && ! grep -q SKIPPED <<<"$console_test" ||
  { echo "the console test did not pass: $console_test" >&2; exit 1; }
echo "vostrel-cli.exe under Wine: legible in the console at code pages 866, 437 and 65001, whose code page it leaves as it was; UTF-8 into a file"

# The window as a person uses it: Return on the focused «Выбрать», the folder and the two
# names typed into the dialog, Return, then Esc on the button, which ends the program.
window_check() {
  local folder=$work/window/Папка program=$PWD/build-windows/ui/vostrel.exe pid win status
  mkdir -p "$folder"
  cp "$work/linux/Папка/"*.fil "$folder/"
  (cd "$work/window" && exec wine "$program" </dev/null >/dev/null 2>&1) &
  pid=$!
  win=$(main_window 60)
  # With no window manager Wine draws no frame: the X window is the client area, which
  # must lie inside the outer rectangle 310, 107, 287 x 451 with equal side frames.
  eval "$(xdotool getwindowgeometry --shell "$win")"
  local frame=$((X - 310)) caption=$((Y - 107))
  if [ "$frame" -le 0 ] || [ $((WIDTH + 2 * frame)) -ne 287 ] || [ $((HEIGHT + caption + frame)) -ne 451 ]; then
    echo "vostrel.exe: client area ${WIDTH}x$HEIGHT+$X+$Y is not inside 310,107 287x451" >&2
    exit 1
  fi
  choose_files "$win" "$(winepath -w "$folder")" '"Файл один.fil" "Файл два.fil"'
  timeout 30 sh -c "until [ -s '$folder/800.fil' ]; do sleep 0.2; done"
  sleep 1
  cmp "$work/linux/Папка/800.fil" "$folder/800.fil"
  # On a loaded machine the key may reach Wine before the focus does, and is lost: a
  # second or third press then ends it.
  local tries
  for tries in 1 2 3 4 5 6; do
    xdotool windowfocus --sync "$win" 2>/dev/null || true
    xdotool key Escape
    timeout 5 tail --pid="$pid" -f /dev/null && break
  done
  kill -0 "$pid" 2>/dev/null && { echo "vostrel.exe did not end on Esc" >&2; exit 1; }
  [ "$tries" -eq 1 ] || echo "vostrel.exe ended on Esc press $tries" >&2
  status=0
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || { echo "vostrel.exe ended with status $status" >&2; exit 1; }
  echo "vostrel.exe under Wine, driven by keys: 800.fil identical to the Linux build's; Esc ended it with status 0"
}
window_check
