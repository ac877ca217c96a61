# Sourced by run.sh and test.sh: installs the Debian packages that are missing.

# Packages that building and running the program need: the window's font stands in for
# the classic Windows dialog font, Qt's Russian translations serve its dialogs, and the
# window talks to X through xcb. vostrel-cli's reports in JSON are made with nlohmann's
# header-only library.
BUILD_PACKAGES=(g++ cmake ninja-build qt6-base-dev libxcb1-dev fonts-liberation
  qt6-translations-l10n nlohmann-json3-dev)
# The Windows programs: the one cross-compiler used (the mingw-w64 metapackage would add
# the i686 and win32-thread ones), Wine to run them, NSIS for the installer.
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix wine wine64 nsis)
# The .deb, which README tells how to build after ./run.sh: CPack's DEB generator needs
# `file`, and without dpkg-shlibdeps (dpkg-dev) the package would depend on nothing, not
# even Qt; the desktop entry is validated.
PACKAGING_PACKAGES=(file dpkg-dev desktop-file-utils)
# The .deb's check: lintian judges it as Debian's archive would, and debootstrap makes the
# fresh Debian 12 that apt installs it into.
PACKAGE_CHECK_PACKAGES=(lintian debootstrap)
# The window on a virtual X display, bare and under a window manager, driven by keys,
# and captured for the screenshots.
SCREENSHOT_PACKAGES=(xvfb xdotool x11-utils imagemagick)
# And those that the test suite needs beside them: clang's runtime brings libFuzzer;
# locales brings localedef and the charmaps that make a KOI8-R locale for a test.
TEST_PACKAGES=(googletest libgtest-dev clang libclang-rt-14-dev "${WINDOWS_PACKAGES[@]}"
               "${PACKAGING_PACKAGES[@]}" "${PACKAGE_CHECK_PACKAGES[@]}" "${SCREENSHOT_PACKAGES[@]}"
               openbox locales)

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
  apt_update "${sudo[@]}"
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -q \
    --no-install-recommends "${missing[@]}"
}

# Builds a preset, configuring its folder first only when it has none yet: a configured
# folder configures itself again when a CMake file changes. So scripts that run beside
# one another may ask for a build that test.sh has made already.
#   build_preset PRESET FOLDER [cmake --build ARGUMENTS...]
build_preset() {
  local preset=$1 folder=$2
  shift 2
  [ -f "$folder/build.ninja" ] || cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" "$@"
}

# Another apt (an unattended upgrade, a second terminal) may hold its locks: wait for
# them as long as apt-get install does with DPkg::Lock::Timeout, which apt-get update
# does not heed for the lock on its lists.
apt_update() {
  local tries=120 output
  until output=$("$@" env LC_ALL=C apt-get -o DPkg::Lock::Timeout=600 update -q 2>&1); do
    if ! grep -q 'Could not get lock' <<<"$output" || ((--tries == 0)); then
      printf '%s\n' "$output" >&2
      return 1
    fi
    ((tries % 12)) || echo "Waiting for another apt to finish..." >&2
    sleep 5
  done
  printf '%s\n' "$output"
}
