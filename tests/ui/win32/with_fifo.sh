#!/bin/sh
# Runs the window's tests with a folder that holds a FIFO named b.fil, a source whose
# reading blocks until the test writes it. Wine cannot make one itself, nor wait in
# opening one for its other end; so a relay here opens b.fil for writing, which returns
# once the run has opened it to read, says so by making b.fil.opened, and holds b.fil
# open until the test, done writing, makes b.fil.done. It opens b.fil again only once
# the test, its run over, makes b.fil.free: a writer back while the run still reads
# would keep it from ever reaching the end. It says it is ready by removing that.
#   with_fifo.sh WINE TEST-PROGRAM [ARGUMENTS...]
set -eu
folder=$(mktemp -d)
fifo=$folder/b.fil
mkfifo "$fifo"
until_there() { while [ ! -e "$1" ]; do sleep 0.01; done; }
(
  while :; do
    exec 3>"$fifo"
    : >"$fifo.opened"
    until_there "$fifo.done"
    exec 3>&-
    until_there "$fifo.free"
    rm -f "$fifo.opened" "$fifo.done"
    rm -f "$fifo.free"
  done
) &
relay=$!
trap 'kill $relay 2>/dev/null; rm -rf "$folder"' EXIT
wine=$1
shift
VOSTREL_FIFO_FOLDER=$(winepath -w "$folder" 2>/dev/null) "$wine" "$@"
