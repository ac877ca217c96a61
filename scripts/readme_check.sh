#!/usr/bin/env bash
# Runs the commands of README.md's quick start, as written, from the top of the tree,
# and compares what they print with what README.md shows under them. Needs build/
# (./run.sh or the release preset). An examples/800.fil that a user's own quick start
# left there is put back as it was; one that this check made is removed.
set -euo pipefail
cd "$(dirname "$0")/.."
kept=$(mktemp -d)
[ ! -e examples/800.fil ] || cp -p examples/800.fil "$kept/"
trap 'rm -f examples/800.fil; [ ! -e "$kept/800.fil" ] || mv "$kept/800.fil" examples/; rmdir "$kept"' EXIT

# The "$ command" lines and the lines under them, from the console blocks of the section.
section=$(sed -n '/^## Quick start/,/^## /p' README.md |
  sed -n '/^```console$/,/^```$/p' | grep -v '^```')
expected="" actual="" command=""
while IFS= read -r line; do
  if [[ $line == '$ '* ]]; then
    command=${line#\$ }
    expected+="$line"$'\n'
    actual+="$line"$'\n'$(bash -c "$command" 2>&1)$'\n'
  else
    expected+="$line"$'\n'
  fi
done <<<"$section"
[ -n "$command" ] || { echo "readme_check: no commands found in the quick start" >&2; exit 1; }
if ! diff <(printf '%s' "$expected") <(printf '%s' "$actual"); then
  echo "readme_check: README.md's quick start does not print what it shows (< README, > real)" >&2
  exit 1
fi
echo "readme_check: the quick start prints what README.md shows"
