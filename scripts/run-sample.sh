#!/bin/sh
# Builds Quelm and shows the structure of a bundled sample message. It builds
# in build-sample/, apart from the test build of scripts/test.sh.
set -e
cd "$(dirname "$0")/.."
scripts/setup-debian.sh
cmake -S . -B build-sample -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DQUELM_BUILD_BENCH=OFF >/dev/null
# Everything an install needs (the library, its catalogs, the program).
cmake --build build-sample
build-sample/tools/quelm headers samples/simple.eml
echo
build-sample/tools/quelm tree samples/attachments.eml
