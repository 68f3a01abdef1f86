#!/bin/sh
# Runs clang-tidy 14 with the root .clang-tidy over every C++ source of the
# project that the build in BUILD_DIR (default build/) compiles; fails on any
# finding. The build must have been configured (it writes
# compile_commands.json) and built far enough to have generated its headers.
set -e
cd "$(dirname "$0")/.."
root=$(pwd)
build=${1:-build}
status=""
tidy=$(command -v run-clang-tidy-14 || command -v run-clang-tidy || true)
if [ -z "$tidy" ]; then
    echo "run-clang-tidy: clang-tidy not found (scripts/setup-debian.sh --dev installs it)" >&2
    exit 2
fi
if [ ! -f "$build/compile_commands.json" ]; then
    echo "run-clang-tidy: no $build/compile_commands.json; configure $build first" >&2
    exit 2
fi
# One compile command per source file: the fuzz sources are built into
# several programs, and clang-tidy would check them once per program.
db=$(mktemp -d)
trap 'rm -rf "$db"' EXIT
python3 - "$build/compile_commands.json" "$db/compile_commands.json" <<'PY'
import json, sys
seen, out = set(), []
for entry in json.load(open(sys.argv[1])):
    if entry["file"] not in seen:
        seen.add(entry["file"])
        out.append(entry)
json.dump(out, open(sys.argv[2], "w"))
PY
# The build's -Werror would turn compiler warnings clang-tidy also reports
# into errors; the checks alone decide here.
"$tidy" -p "$db" -j "$(nproc)" -quiet -extra-arg=-Wno-error \
    "^$root/(src|tools|tests|bench|fuzz)/" >"$db/out.txt" 2>&1 || status=$?
# Findings only, without colour codes and progress lines.
sed 's/\x1b\[[0-9;]*m//g' "$db/out.txt" | grep -v -e "warnings generated" \
    -e "^clang-tidy-[0-9]* " -e "^Suppressed" -e "^Use -header-filter" || true
if [ -n "$status" ]; then
    echo "run-clang-tidy: findings above" >&2
    exit 1
fi
echo "run-clang-tidy: no findings"
