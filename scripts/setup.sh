# Sourced by run.sh and test.sh: installs the Debian packages that are missing.

# Packages that building and running the program need: the window's font stands in for
# the classic Windows dialog font, Qt's Russian translations serve its dialogs, and the
# window talks to X through xcb.
BUILD_PACKAGES=(g++ cmake ninja-build qt6-base-dev libxcb1-dev fonts-liberation
  qt6-translations-l10n)
# And those that the test suite needs beside them: clang's runtime brings libFuzzer;
# mingw-w64 and Wine build and run the Windows programs; the window is driven by keys on
# its own X server, bare and under a window manager.
TEST_PACKAGES=(googletest libgtest-dev clang libclang-rt-14-dev mingw-w64 wine wine64
  xvfb xdotool x11-utils openbox)

install_missing() {
  local missing=() package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "Needs root or sudo to install: ${missing[*]}" >&2; exit 1; }
    sudo=(sudo)
  fi
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
}
