#!/usr/bin/env bash
# The large run, by hand (not in CI): vostrel-cli merges two AMA inputs generated on the
# fly through named pipes, across block 1,000,000 (whose header turns to 01000000), and
# the output is checked block by block. Needs about 2 GB free in WORK-DIR (by default a
# temporary folder). Whether it succeeds or fails, it leaves no pipe, generator, output
# or folder of its own behind.
#   scripts/large_run.sh [WORK-DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset bench >/dev/null
cmake --build --preset bench
source scripts/sandbox.sh
work=${1:-$sandbox/large}
[ -d "$work" ] || { mkdir -p "$work" && made_work=$work; }
tool=build-bench/bench/large_run
cli=build-bench/cli/vostrel-cli
generators=()
at_exit 'kill "${generators[@]}" 2>/dev/null; rm -f "$work/a.fil" "$work/b.fil" "$work/800.fil" "$work"/.vostrel-800*.tmp; [ -z "${made_work:-}" ] || rmdir "$made_work"'
# 34 x 1,000,009 + 1 records: 1,000,010 blocks, the last one holding one record.
first=17000000
second=$((34 * 1000009 + 1 - first))
rm -f "$work/a.fil" "$work/b.fil" "$work/800.fil"
mkfifo "$work/a.fil" "$work/b.fil"
"$tool" generate "$first" 1 >"$work/a.fil" &
generators+=($!)
"$tool" generate "$second" 2 >"$work/b.fil" &
generators+=($!)
/usr/bin/time -f "merge: %e s, peak memory %M KiB" "$cli" merge -C "$work" a.fil b.fil
"$tool" verify "$work/800.fil" "$first" 1 "$second" 2
"$cli" check "$work/800.fil"
