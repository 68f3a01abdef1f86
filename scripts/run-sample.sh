#!/bin/sh
# Builds Quelm and shows the structure of a bundled sample message.
set -e
cd "$(dirname "$0")/.."
scripts/setup-debian.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build --target quelm
build/tools/quelm headers samples/simple.eml
echo
build/tools/quelm tree samples/attachments.eml
