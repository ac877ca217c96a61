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

# The builds that the later checks need are made meanwhile, at the lowest priority, on
# what the sanitized build and its tests leave idle; the checks then find them done.
for preset in sanitize windows release fuzz; do cmake --preset "$preset" >/dev/null; done
(for preset in windows release; do nice -n 19 cmake --build --preset "$preset" || exit; done) \
  >"$sandbox/builds.log" 2>&1 &
builds=$!
at_exit "kill $builds 2>/dev/null"
cmake --build --preset sanitize
ctest --preset sanitize -j "$(nproc)"
wait "$builds" || { cat "$sandbox/builds.log"; echo "test.sh: a build for the checks below failed" >&2; exit 1; }

# The fuzz smoke and the packages' checks run beside the Windows build's proof, which
# mostly waits on Wine; the installer's check has a Wine prefix of its own, since it
# looks for every file that the install leaves. Their output follows once all are done.
(cmake --build --preset fuzz && ctest --preset fuzz -j 2) >"$sandbox/fuzz.log" 2>&1 &
fuzz=$!
at_exit "kill $fuzz 2>/dev/null"
VOSTREL_WINEPREFIX=$sandbox/wine-packages scripts/package_check.sh >"$sandbox/packages.log" 2>&1 &
packages=$!
at_exit "kill $packages 2>/dev/null"
scripts/wine_check.sh build-sanitize/cli/vostrel-cli
desktop-file-validate ui/vostrel.desktop
scripts/readme_check.sh
for job in fuzz packages; do
  status=0
  wait "${!job}" || status=$?
  cat "$sandbox/$job.log"
  [ "$status" -eq 0 ] || { echo "test.sh: the $job checks failed" >&2; exit 1; }
done
