#!/bin/sh
# Installs what building and testing Quelm needs on Debian, if it is missing.
# --dev adds the checking tools CI runs: Doxygen, clang-format and clang-tidy.
set -e
packages="g++ cmake ninja-build pkg-config qt6-base-dev qt6-tools-dev qt6-l10n-tools libbenchmark-dev"
if [ "$1" = "--dev" ]; then
    packages="$packages doxygen clang-format-14 clang-tidy-14"
fi
missing=""
for p in $packages; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q </dev/null
$sudo apt-get install -y -q --no-install-recommends $missing </dev/null
