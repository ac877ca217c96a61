#!/usr/bin/env bash
# Builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer and runs them all,
# gives each fuzz target a short run, proves the Windows build under Wine, builds and
# checks the packages, and runs README's quick start. Settings, sockets and Wine prefixes
# go to a temporary folder that is removed on every exit.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
install_missing "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
source scripts/sandbox.sh

# A job in the background, its output kept until someone waits for it. Its status goes
# to a file, so that a job may wait for another that it did not start.
#   in_background NAME COMMAND...
in_background() {
  local name=$1
  shift
  (
    status=0
    "$@" >"$sandbox/$name.log" 2>&1 || status=$?
    echo "$status" >"$sandbox/$name.status"
  ) &
  at_exit "kill $! 2>/dev/null"
}
# Waits for the job NAME; when it failed, shows its output and fails.
await() {
  until [ -s "$sandbox/$1.status" ]; do sleep 0.2; done
  [ "$(cat "$sandbox/$1.status")" = 0 ] && return
  cat "$sandbox/$1.log"
  echo "test.sh: $1 failed" >&2
  return 1
}
# Shows what the job NAME printed, once it is done.
show() { await "$1" && cat "$sandbox/$1.log"; }

configure() { cmake --preset "$1" >/dev/null; }
build_late() { nice -n 19 cmake --build --preset "$1"; }
release_build() { await windows && build_late release; }
fuzz_build() { await release && build_late fuzz; }
# A Wine prefix made ready before a check needs it, its server gone again, so that the
# check starts the one it wants.
boot_prefix() { WINEPREFIX=$1 nice -n 19 wineboot -i && WINEPREFIX=$1 wineserver -w; }
# The Windows proof's own, the lanes of its window suite, and the installer's.
boot_prefixes() {
  local prefix job booting=()
  for prefix in wine wine-lane1 wine-lane2 wine-packages; do
    boot_prefix "$sandbox/$prefix" &
    booting+=($!)
  done
  for job in "${booting[@]}"; do wait "$job" || return 1; done
}
fuzz_smoke() { await fuzz-build && ctest --preset fuzz -j 4; }
packages_check() {
  await release && await prefixes &&
    VOSTREL_WINEPREFIX=$sandbox/wine-packages scripts/package_check.sh
}

for preset in sanitize windows release fuzz; do in_background "configure-$preset" configure "$preset"; done
for preset in sanitize windows release fuzz; do await "configure-$preset"; done

# The builds and the Wine prefixes that the later checks need are made meanwhile, at the
# lowest priority, on what the sanitized build and its tests leave idle; the checks
# then find them done. The Windows build comes first: its proof takes longest.
in_background windows build_late windows
in_background release release_build
in_background fuzz-build fuzz_build
in_background prefixes boot_prefixes
cmake --build --preset sanitize
ctest --preset sanitize -j "$(nproc)"

# The fuzz smoke and the packages' checks run beside the Windows build's proof, which
# mostly waits on Wine; the installer's check has a Wine prefix of its own, since it
# looks for every file that the install leaves. Their output follows once all are done.
in_background fuzz fuzz_smoke
in_background packages packages_check
await windows
await prefixes
scripts/wine_check.sh build-sanitize/cli/vostrel-cli
desktop-file-validate ui/vostrel.desktop
await release
scripts/readme_check.sh
show fuzz
show packages
