#!/bin/sh
# Builds Quelm and runs the whole test suite; --sanitize builds it with
# AddressSanitizer and UndefinedBehaviorSanitizer in a separate directory.
set -e
cd "$(dirname "$0")/.."
scripts/setup-debian.sh
dir=build
flags=""
if [ "$1" = "--sanitize" ]; then
    dir=build-asan
    flags="-DQUELM_SANITIZE=ON -DQUELM_BUILD_BENCH=OFF"
fi
jobs=$(nproc)
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $flags
cmake --build "$dir" -j "$jobs"
ctest --test-dir "$dir" --output-on-failure -j "$jobs"
