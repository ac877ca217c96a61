#!/usr/bin/env bash
# Runs one fuzz target: fuzz.sh TARGET SECONDS [WORK-CORPUS]
# The seeds under fuzz/seeds/ are read, never written; new inputs go to WORK-CORPUS.
# For a long run: cmake --preset fuzz && cmake --build --preset fuzz &&
#   scripts/fuzz.sh build-fuzz/fuzz/merge_fuzz 3600
set -euo pipefail
target=$1
seconds=$2
name=$(basename "$target")
seeds="$(cd "$(dirname "$0")/.." && pwd)/fuzz/seeds/${name%_fuzz}"
work=${3:-$(dirname "$target")/corpus/$name}
mkdir -p "$work"
exec "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$work/" "$work" "$seeds"
