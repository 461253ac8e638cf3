#!/usr/bin/env bash
# Builds the Debian package of Vestrel in build-deb/: the program without its tests, stripped,
# laid out under /usr (cmake/Package.cmake). Install it with `sudo apt install ./build-deb/vestrel_*.deb`.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=${VESTREL_JOBS:-$(nproc)}
cmake -S . -B build-deb -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DVESTREL_BUILD_GUI=ON -DVESTREL_BUILD_TESTS=OFF -DVESTREL_BUILD_BENCH=OFF -DVESTREL_BUILD_MAN=ON
cmake --build build-deb -j "$jobs"
rm -f build-deb/vestrel_*.deb
(cd build-deb && cpack -G DEB)
ls build-deb/vestrel_*.deb
