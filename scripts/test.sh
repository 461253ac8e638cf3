#!/usr/bin/env bash
# Builds Vestrel and runs every test. The core is first built alone, without Qt, to prove that
# it needs no window toolkit; then the whole tree is built and CTest runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)

cmake -S . -B build-core -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVESTREL_BUILD_GUI=OFF -DVESTREL_BUILD_BENCH=OFF
cmake --build build-core -j "$jobs"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
cd build
ctest --output-on-failure -j "$jobs"
