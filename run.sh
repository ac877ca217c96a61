#!/usr/bin/env bash
# Builds the release configuration into build/ and starts the program.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
install_missing "${BUILD_PACKAGES[@]}"

cmake --preset release >/dev/null
cmake --build --preset release

build/cli/vostrel-cli --help
echo
echo "To merge AMA files: build/cli/vostrel-cli merge -C FOLDER FILE.fil..."
