#!/bin/sh
# Writes a program's manual page from what its --help prints, so that the two never
# drift apart: the template (messages/manual/) holds the page's own words, and these
# stand for what the help gives:
#   @SYNOPSIS@  the help's usage lines, one a line;
#   @HELP@      the whole help, headed where the help heads it ("Коды завершения merge:");
#   @COMMANDS@  the commands among the usage lines, as "merge, check";
#   @VERSION@, @GUIDE@  the version and the guide's installed path, as given.
#   manual.sh TEMPLATE PROGRAM VERSION GUIDE OUTPUT.gz
set -eu
template=$1 program=$2 version=$3 guide=$4 output=$5
help=$("$program" --help)
name=$(basename "$program")

# roff takes a backslash as its escape, a minus for an option's dash, and a line
# beginning with a dot or an apostrophe as a request.
escape() {
  sed -e 's/\\/\\e/g' -e 's/-/\\-/g' -e "s/^\\([.']\\)/\\\\\\&\\1/"
}

# The lines "  NAME ..." that show a way to call the program, up to the column where
# the help's own words about it begin.
synopsis=$(printf '%s\n' "$help" | awk -v name="$name" '
  index($0, "  " name) == 1 && (length($0) == length(name) + 2 || substr($0, length(name) + 3, 1) == " ") {
    line = substr($0, 3); sub(/   +.*$/, "", line); print line
  }' | escape)
commands=$(printf '%s\n' "$help" | awk -v name="$name" '
  index($0, "  " name " ") == 1 && $2 ~ /^[a-z]/ && !seen[$2]++ { list = list (list ? ", " : "") $2 }
  END { print list }')
# A line at the left margin that ends in a colon heads what follows; the first, the
# usage, is the page's synopsis already.
body=$(printf '%s\n' "$help" | escape | awk '
  NR == 1 && /:$/ { next }
  /^[^ ].*:$/ { if (open) print ".fi"; open = 0; sub(/:$/, ""); print ".SS " $0; next }
  !open { print ".PP"; print ".nf"; open = 1 }
  { print }
  END { if (open) print ".fi" }')

export synopsis body commands version guide
awk '
  { gsub(/@VERSION@/, ENVIRON["version"]); gsub(/@GUIDE@/, ENVIRON["guide"]);
    gsub(/@COMMANDS@/, ENVIRON["commands"]) }
  $0 == "@SYNOPSIS@" { print ENVIRON["synopsis"]; next }
  $0 == "@HELP@" { print ENVIRON["body"]; next }
  { print }' "$template" | gzip -9n >"$output.tmp"
mv "$output.tmp" "$output"
