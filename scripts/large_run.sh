#!/usr/bin/env bash
# The large run, by hand (not in CI): vostrel-cli merges two AMA inputs generated on the
# fly through named pipes, across block 1,000,000 (whose header turns to 01000000), and
# the output is checked block by block. Needs about 2 GB free in WORK-DIR.
#   scripts/large_run.sh [WORK-DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset bench >/dev/null
cmake --build --preset bench
work=${1:-$(mktemp -d)}
mkdir -p "$work"
tool=build-bench/bench/large_run
cli=build-bench/cli/vostrel-cli
# 34 x 1,000,009 + 1 records: 1,000,010 blocks, the last one holding one record.
first=17000000
second=$((34 * 1000009 + 1 - first))
rm -f "$work/a.fil" "$work/b.fil" "$work/800.fil"
mkfifo "$work/a.fil" "$work/b.fil"
"$tool" generate "$first" 1 > "$work/a.fil" &
"$tool" generate "$second" 2 > "$work/b.fil" &
/usr/bin/time -f "merge: %e s, peak memory %M KiB" "$cli" merge -C "$work" a.fil b.fil
"$tool" verify "$work/800.fil" "$first" 1 "$second" 2
"$cli" check "$work/800.fil"
rm -f "$work/a.fil" "$work/b.fil" "$work/800.fil"
