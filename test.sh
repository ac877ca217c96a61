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

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
ctest --preset fuzz -j 2

scripts/wine_check.sh build-sanitize/cli/vostrel-cli

desktop-file-validate ui/vostrel.desktop
scripts/package_check.sh
scripts/readme_check.sh
