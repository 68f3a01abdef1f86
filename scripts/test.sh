#!/bin/sh
# Builds Quelm with its tests and runs the whole suite. --sanitize builds it
# with AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/; further
# arguments go to CMake (CI passes -DQUELM_WERROR=ON).
set -e
cd "$(dirname "$0")/.."
scripts/setup-debian.sh
dir=build
flags="-DBUILD_TESTING=ON"
if [ "$1" = "--sanitize" ]; then
    shift
    dir=build-asan
    flags="$flags -DQUELM_SANITIZE=ON -DQUELM_BUILD_BENCH=OFF"
fi
jobs=$(nproc)
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $flags "$@"
cmake --build "$dir" -j "$jobs"
ctest --test-dir "$dir" --output-on-failure --no-tests=error -j "$jobs"
