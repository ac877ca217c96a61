#!/bin/sh
# Runs the window's tests with a folder that holds a FIFO named b.fil, a source whose
# reading blocks until the test writes it. Wine cannot make one itself.
#   with_fifo.sh WINE TEST-PROGRAM [ARGUMENTS...]
set -eu
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
mkfifo "$folder/b.fil"
wine=$1
shift
VOSTREL_FIFO_FOLDER=$(winepath -w "$folder" 2>/dev/null) "$wine" "$@"
