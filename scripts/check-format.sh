#!/bin/sh
# Checks that every tracked C++ file is as clang-format 14 writes it, against
# the root .clang-format; --fix rewrites the files instead. Exits 2 when it
# cannot check (no clang-format, no git checkout).
set -e
cd "$(dirname "$0")/.."
format=$(command -v clang-format-14 || command -v clang-format || true)
if [ -z "$format" ]; then
    echo "check-format: clang-format not found (scripts/setup-debian.sh --dev installs it)" >&2
    exit 2
fi
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    echo "check-format: not a git checkout, no list of tracked files" >&2
    exit 2
fi
files=$(git ls-files '*.cpp' '*.h')
if [ "$1" = "--fix" ]; then
    echo "$files" | xargs "$format" -i
    exit 0
fi
if ! echo "$files" | xargs "$format" --dry-run --Werror; then
    echo "check-format: run scripts/check-format.sh --fix" >&2
    exit 1
fi
echo "check-format: $(echo "$files" | wc -l) files formatted"
