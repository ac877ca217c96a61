#!/usr/bin/env bash
# The Windows build, proved under Wine: cross-builds the core, vostrel-cli.exe and the
# core's tests (preset "windows"), runs the tests, then merges a fixture full of 0x0A,
# 0x0D and 0x1A bytes, in a folder and files named in Cyrillic, with both the Linux and
# the Windows vostrel-cli, and compares the two 800.fil byte for byte.
# Installs what it needs and, without LINUX-VOSTREL-CLI, builds the release one first.
#   scripts/wine_check.sh [LINUX-VOSTREL-CLI]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
install_missing "${BUILD_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}" googletest
if [ $# -eq 0 ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release --target vostrel-cli
fi
linux_cli=$(realpath "${1:-build/cli/vostrel-cli}")
windows_cli=$PWD/build-windows/cli/vostrel-cli.exe

cmake --preset windows >/dev/null
cmake --build --preset windows

source scripts/sandbox.sh
export LANG=C.UTF-8
work=$sandbox/work
# A wineserver of our own, detached from every stream, so that ctest does not wait on it.
setsid wineserver -p </dev/null >/dev/null 2>&1 &
wine cmd /c exit 0 </dev/null >/dev/null 2>&1

ctest --preset windows

# An AMA file: 64 bytes of leading part, then $2 records of 62 bytes that begin with
# $3 and are full of line ends and end-of-file characters, then $4 bytes of tail.
ama_file() {
  local file=$1 records=$2 first=$3 tail=$4 record i
  record="\\x$first"
  for ((i = 1; i < 62; i++)); do
    case $((i % 3)) in 0) record+='\x0d' ;; 1) record+='\x0a' ;; 2) record+='\x1a' ;; esac
  done
  {
    for ((i = 0; i < 64; i++)); do printf '\x1a'; done
    for ((i = 0; i < records; i++)); do printf "$record"; done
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
