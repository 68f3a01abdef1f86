#!/bin/sh
# Runs one QtTest program for CTest. A program that passed but skipped a case
# (QSKIP: no corpus, a tool missing) exits 77, which CTest reports as skipped
# rather than passed; a failure or a crash keeps its own status.
out=$("$@" 2>&1)
rc=$?
printf '%s\n' "$out"
[ "$rc" -ne 0 ] && exit "$rc"
case "$out" in
*"
SKIP   : "*) exit 77 ;;
esac
exit 0
