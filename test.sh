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

cmake --preset sanitize >/dev/null
cmake --build --preset sanitize
ctest --preset sanitize -j "$(nproc)"

scripts/wine_check.sh build-sanitize/cli/vostrel-cli

# The fuzz smoke runs beside the packages' checks, which mostly wait on Wine; their
# output follows once both are done.
cmake --preset fuzz >/dev/null
(cmake --build --preset fuzz && ctest --preset fuzz -j 2) >"$sandbox/fuzz.log" 2>&1 &
fuzz=$!
at_exit "kill $fuzz 2>/dev/null"
desktop-file-validate ui/vostrel.desktop
scripts/package_check.sh
scripts/readme_check.sh
fuzz_status=0
wait "$fuzz" || fuzz_status=$?
cat "$sandbox/fuzz.log"
[ "$fuzz_status" -eq 0 ] || { echo "test.sh: the fuzz smoke runs failed" >&2; exit 1; }
