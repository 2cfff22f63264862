#!/bin/sh
# Runs a Windows program under Wine for CTest, with the loader named by WINE (the toolchain file
# sets it, and WINEPREFIX, WINESERVER and WINEDEBUG).
#
# The program's output passes through files: Wine's server and services, which the first program
# of a session starts, inherit that program's output and hold it open while they live, so that
# CTest, reading it through a pipe, would wait for them as well.
out=$(mktemp) && err=$(mktemp) || exit 125
"$WINE" "$@" >"$out" 2>"$err"
status=$?
cat "$out"
cat "$err" >&2
rm -f "$out" "$err"
exit $status
