#!/usr/bin/env bash
# Remakes the sample AMA files in examples/ from the test model (ctest checks that they
# still match it).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize --target make_examples
build-sanitize/examples/make_examples examples
