#!/bin/sh
# Runs a Windows program under Wine for CTest, with the loader named by WINE (the toolchain file
# sets it, and WINEPREFIX, WINESERVER and WINEDEBUG).
#
# The program's output passes through files: Wine's server and services, which the first program
# of a session starts, inherit that program's output and hold it open while they live, so that
# CTest, reading it through a pipe, would wait for them as well.
#
# A start that meets Wine's server as it shuts down fails before the program runs, with no output
# at all; such a start is tried again. A program that ran and failed has said something.
out=$(mktemp) && err=$(mktemp) || exit 125
for attempt in 1 2 3; do
  "$WINE" "$@" >"$out" 2>"$err"
  status=$?
  if [ $status -eq 0 ] || [ -s "$out" ] || [ -s "$err" ]; then
    break
  fi
  sleep 1
done
cat "$out"
cat "$err" >&2
rm -f "$out" "$err"
exit $status
