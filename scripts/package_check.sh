#!/usr/bin/env bash
# The packages, built with CPack from the presets and checked as a user gets them:
#  - the .deb (preset "release"): lintian finds no error in it; unpacked with dpkg-deb -x
#    into a temporary root, its files, manual pages, desktop entry and dependencies
#    checked, its vostrel-cli merging examples/; then installed with apt into a fresh
#    Debian 12 (debootstrap, once, kept in build/fresh-debian) without /usr/share/doc,
#    where the menu entry's action opens the guide (as root, or through sudo);
#  - the Windows ZIP and installer (preset "windows"): the ZIP's files and README.TXT,
#    and under Wine a silent install into a prefix of our own, the installed
#    vostrel-cli.exe merging examples/, the uninstaller beside a running window and a
#    running vostrel-cli.exe, and a silent uninstall that leaves nothing.
#   scripts/package_check.sh
set -euo pipefail
# A pipe into grep is read to its end (grep >/dev/null, never grep -q): grep -q leaves at
# the first match, and under pipefail the writer, cut off by SIGPIPE, fails the pipe.
cd "$(dirname "$0")/.."
source scripts/setup.sh
install_missing "${PACKAGING_PACKAGES[@]}" "${PACKAGE_CHECK_PACKAGES[@]}"
source scripts/sandbox.sh

version=$(sed -n 's/^project(Vostrel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
fail() {
  echo "package_check: $*" >&2
  exit 1
}

# Merges examples/ with the given vostrel-cli in a fresh folder; prints the folder.
merge_examples() {
  local dir=$sandbox/merge-$1
  shift
  mkdir -p "$dir"
  cp examples/ama1.fil examples/ama2.fil "$dir/"
  local out
  out=$(cd "$dir" && "$@" merge ama1.fil ama2.fil | tr -d '\r')
  [ "$out" = $'ama1.fil\nama2.fil\nОбработано блоков: 2' ] || fail "merge printed: $out"
  echo "$dir"
}

# Without dpkg-shlibdeps CPack writes no Depends at all: such a .deb installs, and then
# the window does not start on a machine without Qt.
check_depends() {
  local depends names library
  depends=$(dpkg-deb -f "$1" Depends)
  names=$(tr ',|' '\n\n' <<<"$depends" | awk '{ print $1 }')
  for library in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6; do
    grep -qx "$library" <<<"$names" ||
      fail "$1 does not depend on $library (is dpkg-shlibdeps missing?): Depends: $depends"
  done
}

# The window's font and Qt's Russian texts are no mere Recommends: without them Memo1 and
# Memo2 lose their last lines, and the open dialog speaks English beside Russian columns.
check_window_depends() {
  local names
  names=$(dpkg-deb -f "$1" Depends | tr ',|' '\n\n' | awk '{ print $1 }')
  for package in fonts-liberation qt6-translations-l10n; do
    grep -qx "$package" <<<"$names" || fail "$1 does not depend on $package"
  done
}

# lintian as Debian's archive runs it: an error fails the check, and what it says stays
# in the log.
check_lintian() {
  lintian --fail-on error "$1" 2> >(grep -v 'running with root privileges' >&2) ||
    fail "lintian found errors in $1 (above)"
}

# Both programs' pages, Russian and English, made from --help: the Russian one holds
# every line of the help, its headings as the page's own (the first, the usage, is the
# synopsis).
check_manuals() {
  local root=$1 program page line
  for program in vostrel vostrel-cli; do
    for page in usr/share/man/man1/$program.1.gz usr/share/man/ru/man1/$program.1.gz; do
      [ -f "$root/$page" ] || fail "no manual page /$page"
    done
    page=$(zcat "$root/usr/share/man/ru/man1/$program.1.gz")
    while IFS= read -r line; do
      grep -qxF -- "$line" <<<"$page" || fail "$program's Russian manual page lacks the help's line: $line"
    done < <("$root/usr/bin/$program" --help | sed -e '1d' -e '/^$/d' -e 's/-/\\-/g' \
      -e 's/^\([^ ].*\):$/.SS \1/')
  done
}

check_deb() {
  build_preset release build
  cpack --preset deb >/dev/null
  local deb=build/vostrel_${version}_amd64.deb root=$sandbox/deb f
  check_lintian "$deb"
  dpkg-deb -x "$deb" "$root"
  for f in usr/bin/vostrel usr/bin/vostrel-cli usr/share/vostrel/README.TXT \
    usr/share/doc/vostrel/README.TXT usr/share/doc/vostrel/copyright \
    usr/share/doc/vostrel/changelog.gz usr/share/applications/vostrel.desktop \
    usr/share/icons/hicolor/32x32/apps/vostrel.png; do
    [ -f "$root/$f" ] || fail "$deb has no /$f"
  done
  [ "$(ls "$root/usr/bin")" = $'vostrel\nvostrel-cli' ] || fail "/usr/bin holds more than the programs"
  desktop-file-validate "$root/usr/share/applications/vostrel.desktop"
  check_depends "$deb"
  check_window_depends "$deb"
  check_manuals "$root"
  for f in "$root"/usr/bin/*; do
    ! readelf -S "$f" | grep '\.symtab' >/dev/null || fail "$f is not stripped"
  done
  [ "$("$root/usr/bin/vostrel-cli" --version)" = "vostrel-cli $version" ] || fail "wrong version"
  linux_output=$(merge_examples deb "$root/usr/bin/vostrel-cli")/800.fil
  "$root/usr/bin/vostrel-cli" check "$linux_output" >/dev/null
  echo "package_check: $deb: lintian, files, manual pages, desktop entry, dependencies and a merge are right"
  check_deb_installs "$deb" "$root/usr/share/applications/vostrel.desktop"
}

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# This machine's Debian mirror, in either form of apt's sources (a fresh Debian 12 has
# only the one-line form, and no file of the other).
package_mirror() {
  local sources=() f
  for f in /etc/apt/sources.list.d/*.sources /etc/apt/sources.list; do
    [ -f "$f" ] && sources+=("$f")
  done
  awk '/^URIs:/ { print $2; exit } /^deb / { sub(/\[[^]]*\] /, ""); print $2; exit }' "${sources[@]}"
}

# A minimal Debian 12 from the mirror, made once and kept as the base of each check.
fresh_base() {
  local base=$1 log=$sandbox/debootstrap.log
  [ -f "$base/.ready" ] && return 0
  command -v debootstrap >/dev/null || PATH=$PATH:/usr/sbin:/sbin
  as_root rm -rf "$base"
  as_root debootstrap --variant=minbase bookworm "$base" "$(package_mirror)" >"$log" 2>&1 ||
    { tail -5 "$log" >&2; fail "debootstrap could not make a fresh Debian 12 in $base"; }
  as_root touch "$base/.ready"
}

in_root() {
  as_root chroot "$root" /usr/bin/env -i PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin \
    HOME=/root LANG=C.UTF-8 "$@"
}

# The .deb installed by apt, as README says, into a copy of a fresh Debian 12 that leaves
# /usr/share/doc out as minimal and container images do: its dependencies alone come
# from the mirror (no Recommends), and the menu entry's action opens the guide through
# the desktop's opener, here a stand-in that notes what it is given. The packages
# fetched are kept beside the base for the next run.
check_deb_installs() {
  local deb=$1 entry=$2 base=build/fresh-debian archives=build/fresh-debian-archives
  local root=$sandbox/fresh-root action opened
  fresh_base "$base"
  as_root cp -a "$base" "$root"
  at_exit "as_root rm -rf '$root'"
  mkdir -p "$archives"
  as_root cp -a "$archives/." "$root/var/cache/apt/archives/"
  as_root cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
  echo 'path-exclude=/usr/share/doc/*' | as_root tee "$root/etc/dpkg/dpkg.cfg.d/excludes" >/dev/null
  as_root cp "$deb" "$root/tmp/"
  in_root apt-get update -q >"$sandbox/apt.log" 2>&1 &&
    in_root sh -c "cd /tmp && apt install -y -q --no-install-recommends ./${deb##*/}" \
      >>"$sandbox/apt.log" 2>&1 || { tail -20 "$sandbox/apt.log" >&2; fail "apt could not install $deb"; }
  cp "$root"/var/cache/apt/archives/*.deb "$archives/" 2>/dev/null || true
  [ ! -e "$root/usr/share/doc/vostrel" ] || fail "the fresh root kept /usr/share/doc"
  in_root vostrel-cli --version >/dev/null || fail "the installed vostrel-cli does not run"

  printf '#!/bin/sh\nprintf "%%s" "$1" >/tmp/opened\n' | as_root tee "$root/usr/local/bin/xdg-open" >/dev/null
  as_root chmod +x "$root/usr/local/bin/xdg-open"
  action=$(sed -n '/^\[Desktop Action guide\]/,/^\[/s/^Exec=//p' "$entry")
  # shellcheck disable=SC2086 # the action's command line, split as the desktop splits it
  # A guide not found is said in a message box, which nobody here would close.
  as_root timeout 30 chroot "$root" /usr/bin/env -i PATH=/usr/local/bin:/usr/bin:/bin \
    LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen $action 2>"$sandbox/guide.log" ||
    { cat "$sandbox/guide.log" >&2; fail "the menu entry's action '$action' failed in the fresh root"; }
  opened=$(cat "$root/tmp/opened" 2>/dev/null)
  [ -n "$opened" ] && [ -f "$root$opened" ] ||
    fail "the menu entry's action opened '$opened', which the fresh root does not hold"
  echo "package_check: $deb: installed by apt into a fresh Debian 12 without /usr/share/doc; the menu entry opens $opened"
}

# Every line of the file ends with CR LF.
check_crlf() {
  [ "$(grep -c $'\r$' "$1")" = "$(wc -l <"$1")" ] || fail "$1 has lines without CR"
}

# README.TXT on Windows: UTF-8 with a BOM, CRLF line ends, the guide's text.
check_windows_guide() {
  local guide=$1
  [ "$(head -c 3 "$guide" | od -A n -t x1 | tr -d ' ')" = efbbbf ] || fail "$guide has no BOM"
  check_crlf "$guide"
  tail -c +4 "$guide" | tr -d '\r' | cmp -s - README.TXT || fail "$guide is not README.TXT"
}

# LICENSE.TXT on Windows: the licence as it stands, with CRLF line ends.
check_windows_licence() {
  local licence=$1
  check_crlf "$licence"
  tr -d '\r' <"$licence" | cmp -s - LICENSE || fail "$licence is not LICENSE"
}

check_zip() {
  local zip=build-windows/vostrel-$version-win64.zip dir=$sandbox/zip f
  local programs=(vostrel-cli.exe)
  [ -f build-windows/ui/vostrel.exe ] && programs+=(vostrel.exe)
  mkdir -p "$dir"
  (cd "$dir" && cmake -E tar xf "$OLDPWD/$zip")
  for f in "${programs[@]}" README.TXT; do
    [ -f "$dir/vostrel-$version-win64/$f" ] || fail "$zip has no $f"
  done
  for f in "${programs[@]}"; do
    ! x86_64-w64-mingw32-objdump -h "$dir/vostrel-$version-win64/$f" | grep '\.debug' >/dev/null ||
      fail "$f is not stripped"
  done
  check_windows_guide "$dir/vostrel-$version-win64/README.TXT"
  check_windows_licence "$dir/vostrel-$version-win64/LICENSE.TXT"
  echo "package_check: $zip: programs, stripped, README.TXT with BOM and CRLF, LICENSE.TXT with CRLF"
}

# Every file and folder of the prefix's drive, but the uninstaller's own copy in the
# temporary folder: a running program cannot delete itself, so NSIS leaves it there.
drive_files() {
  find "$WINEPREFIX/drive_c" | grep -v '/Temp/~nsu[^/]*\.tmp' | sort
}

# vostrel.exe started in the sandbox, and its window: sets window_pid and window.
start_window() {  # PROGRAMS [WHAT-THE-WINDOW-IS-FOR]
  (cd "$sandbox" && exec wine "$1/vostrel.exe" </dev/null >/dev/null 2>&1) &
  window_pid=$!
  window=$(wait_window '^Vostrel for S-12')
  [ -n "$window" ] || fail "vostrel.exe showed no window${2:-}"
}

# Esc on the window that start_window opened, and the program ends.
close_window() {
  xdotool windowfocus --sync "$window" key Escape || fail "Esc did not reach vostrel.exe"
  timeout 30 tail --pid="$window_pid" -f /dev/null || fail "vostrel.exe did not end on Esc"
}

# While the window runs, the uninstaller removes nothing: silent, it ends with status 2
# (seen in place, with _?=, since NSIS hands the uninstall to a copy of itself and
# returns at once), and the files, shortcuts and entry all stay.
uninstall_while_running() {
  local programs=$1 key=$2 status=0
  [ -f "$programs/vostrel.exe" ] || return 0
  start_window "$programs" " to uninstall beside"
  wine "$programs/Uninstall.exe" /S "_?=$(winepath -w "$programs")" || status=$?
  [ "$status" -eq 2 ] || fail "the uninstaller ended with $status while vostrel.exe ran"
  wine "$programs/Uninstall.exe" /S
  # Its copy in the temporary folder, Au_.exe, is the one that decides; the window still
  # runs, so wineserver -w would wait for ever.
  sleep 1
  timeout 30 sh -c 'while pgrep -f "Au_\.exe" >/dev/null; do sleep 0.2; done' ||
    fail "the silent uninstaller's copy did not end"
  for f in vostrel.exe vostrel-cli.exe Uninstall.exe; do
    [ -f "$programs/$f" ] || fail "the uninstall took $f while vostrel.exe ran"
  done
  wine reg query "$key" >/dev/null 2>&1 || fail "the uninstall took $key while vostrel.exe ran"
  close_window
  echo "package_check: the uninstaller leaves a running window's program whole"
}

# What the uninstaller has Windows remove at the next restart (Wine keeps the list where
# Windows does): one path a line.
pending_removals() {
  wine reg query 'HKLM\System\CurrentControlSet\Control\Session Manager' \
    /v PendingFileRenameOperations 2>/dev/null | tr -d '\r' | sed -n 's/.*REG_MULTI_SZ *//p' |
    sed 's/\\0/\n/g'
}

# Runs the uninstaller in place (so that its status is its own) in the background; the
# caller waits for uninstaller_pid and reads its status from the file uninstaller_status.
start_uninstaller() {
  local programs=$1
  shift
  rm -f "$sandbox/uninstaller_status"
  (
    status=0
    wine "$programs/Uninstall.exe" "$@" "_?=$(winepath -w "$programs")" || status=$?
    echo "$status" >"$sandbox/uninstaller_status"
  ) &
  uninstaller_pid=$!
}

uninstaller_status() {
  timeout 60 tail --pid="$uninstaller_pid" -f /dev/null || fail "the uninstaller did not end"
  cat "$sandbox/uninstaller_status"
}

# 3010, "done, restart to finish", as a Linux process sees it: its low byte.
restart_status=$((3010 % 256))

# The visible windows named so, one a line: a search that meets a window going away
# fails, so it is tried again.
visible_windows() {
  local found _
  for _ in 1 2 3 4 5; do
    found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null) && break
    sleep 0.1
  done
  echo "$found"
}

# The first visible window named so but for the ones given, waited for up to 60 s.
wait_window() {
  local name=$1 found _
  shift
  for _ in $(seq 300); do
    found=$(visible_windows "$name" | grep -vxF -e 0 "${@/#/-e}" | head -1) || true
    [ -n "$found" ] && break
    sleep 0.2
  done
  echo "$found"
}

# Clicks a window at a point given from its lower right corner: keys sent to the
# uninstaller's dialogs under Wine do not reach their buttons.
click_from_corner() {
  local WIDTH HEIGHT
  eval "$(xdotool getwindowgeometry --shell "$1" | grep -E '^(WIDTH|HEIGHT)=')"
  xdotool mousemove --window "$1" $((WIDTH - $2)) $((HEIGHT - $3)) click 1
}

# The window opened while the uninstaller's confirm page waits: on «Удалить» the
# uninstaller looks again and asks for it to be closed; told to skip, it removes the rest,
# has vostrel.exe removed at the restart and says so by its status, 3010.
uninstall_window_opened_meanwhile() {
  local programs=$1 key=$2 page box
  [ -f "$programs/vostrel.exe" ] || return 0
  start_uninstaller "$programs"
  page=$(wait_window '^Удаление Vostrel')
  [ -n "$page" ] || fail "the uninstaller showed no confirm page"
  start_window "$programs"
  # «Удалить», as «Закрыть» after it.
  click_from_corner "$page" 136 21
  box=$(wait_window '^Удаление Vostrel' "$page")
  [ -n "$box" ] || fail "the uninstaller did not ask for the window opened on its confirm page to be closed"
  # «Прервать», «Повторить», «Пропустить»: the third.
  click_from_corner "$box" 82 20
  # Done, the page waits for «Закрыть».
  for _ in $(seq 120); do
    kill -0 "$uninstaller_pid" 2>/dev/null || break
    # The page may close between the two.
    visible_windows '^Удаление Vostrel' | grep -x "$page" >/dev/null &&
      click_from_corner "$page" 136 21 2>/dev/null || true
    sleep 0.5
  done
  [ "$(uninstaller_status)" -eq "$restart_status" ] ||
    fail "the uninstaller told to skip the window ended with $(cat "$sandbox/uninstaller_status"), not 3010"
  [ -f "$programs/vostrel.exe" ] || fail "vostrel.exe was removed while the window ran"
  [ ! -f "$programs/vostrel-cli.exe" ] || fail "the uninstaller told to skip left vostrel-cli.exe"
  pending_removals | grep -ix '.*\\Programs\\Vostrel\\vostrel\.exe' >/dev/null ||
    fail "vostrel.exe is not to be removed at the restart: $(pending_removals)"
  ! wine reg query "$key" >/dev/null 2>&1 || fail "the uninstaller told to skip left $key"
  close_window
  echo "package_check: the uninstaller asks again for a window opened on its confirm page; skipped, it leaves it to the restart"
}

# A silent uninstall that cannot remove a program still at work (vostrel-cli.exe, reading
# its list from a pipe) has it removed at the restart and ends with 3010, not 0.
uninstall_command_at_work() {
  local programs=$1 holder
  (sleep 30 | exec wine "$programs/vostrel-cli.exe" merge --files-from - >/dev/null 2>&1) &
  holder=$!
  timeout 30 sh -c 'until pgrep -f "vostrel-cli\.exe merge" >/dev/null; do sleep 0.2; done'
  sleep 1
  start_uninstaller "$programs" /S
  local status
  status=$(uninstaller_status)
  [ "$status" -eq "$restart_status" ] || fail "the silent uninstall that left vostrel-cli.exe ended with $status"
  pending_removals | grep -ix '.*\\Programs\\Vostrel\\vostrel-cli\.exe' >/dev/null ||
    fail "vostrel-cli.exe is not to be removed at the restart: $(pending_removals)"
  pkill -P "$holder" sleep || true
  timeout 30 sh -c 'while pgrep -f "vostrel-cli\.exe merge" >/dev/null; do sleep 0.2; done'
  wait "$holder" || true
  echo "package_check: a silent uninstall leaves a program at work to the restart and ends with 3010"
}

check_installer() {
  local setup=build-windows/vostrel-$version-win64-setup.exe key
  key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vostrel'
  # Windows asks for no administrator: the manifest runs it with the user's own rights.
  grep -aq 'requestedExecutionLevel level="asInvoker"' "$setup" || fail "$setup asks for admin"
  wineboot -i >/dev/null 2>&1
  wineserver -w
  drive_files >"$sandbox/before"
  wine "$setup" /S
  wineserver -w
  local programs
  programs=$(winepath -u "$(wine cmd /c 'echo %LOCALAPPDATA%' | tr -d '\r')")/Programs/Vostrel
  for f in vostrel-cli.exe README.TXT Uninstall.exe; do
    [ -f "$programs/$f" ] || fail "the installer put no $f in $programs"
  done
  check_windows_guide "$programs/README.TXT"
  check_windows_licence "$programs/LICENSE.TXT"
  local shortcuts=(README.TXT)
  [ -f build-windows/ui/vostrel.exe ] && shortcuts+=("Vostrel for S-12")
  for f in "${shortcuts[@]}"; do
    find "$WINEPREFIX/drive_c" -path "*/Start Menu/Programs/Vostrel for S-12/$f.lnk" |
      grep . >/dev/null || fail "no Start menu shortcut $f"
  done
  wine reg query "$key" >/dev/null 2>&1 || fail "no uninstall entry in HKCU"

  local windows_output
  windows_output=$(merge_examples wine wine "$programs/vostrel-cli.exe")/800.fil
  cmp "$linux_output" "$windows_output"

  uninstall_while_running "$programs" "$key"
  uninstall_window_opened_meanwhile "$programs" "$key"
  wine "$setup" /S
  wineserver -w
  uninstall_command_at_work "$programs"
  # The restart these leave for never comes here: its list would only stand in the way.
  wine reg delete 'HKLM\System\CurrentControlSet\Control\Session Manager' \
    /v PendingFileRenameOperations /f >/dev/null 2>&1
  wine "$programs/Uninstall.exe" /S
  wineserver -w
  drive_files | diff "$sandbox/before" - || fail "the uninstall left the files above"
  ! wine reg query "$key" >/dev/null 2>&1 || fail "the uninstall left $key"
  echo "package_check: $setup: installed for the user, merged, uninstalled without a trace"
}

check_deb
source scripts/xvfb.sh
build_preset windows build-windows
cpack --preset windows >/dev/null
check_zip
check_installer
