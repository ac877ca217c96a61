#!/usr/bin/env bash
# Every text the user reads lives in messages/: no string literal in cli/ or in the
# window's form (ui/*.cpp, ui/*.h) holds a Cyrillic letter. The command line's help is
# the one exception, in cli/commands.cpp beside the options it describes.
#   texts_live_in_messages.sh SOURCE-DIR
set -euo pipefail
cd "$1"
# Comments, whole lines or after code, may quote a text.
found=$(perl -ne 's{(^|\s)//\s.*$}{}; print "$ARGV:$.: $_" if /"[^"]*[\x{0400}-\x{04FF}]/;
                  close ARGV if eof' -CSD cli/*.cpp cli/*.h ui/*.cpp ui/*.h |
  grep -v '^cli/commands.cpp:' || true)
if [ -n "$found" ]; then
  echo "texts outside messages/:" >&2
  echo "$found" >&2
  exit 1
fi
