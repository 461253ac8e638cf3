#!/usr/bin/env bash
# Builds Vestrel and runs every test. The core is first built alone, without Qt, to prove that
# it needs no window toolkit; then the whole tree is built and CTest runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# VESTREL_JOBS caps the build and test jobs on a shared machine; every core by default.
jobs=${VESTREL_JOBS:-$(nproc)}

# Every option this script relies on is named: a folder configured before by another script (run.sh
# builds the program alone in build/) keeps its cached options otherwise.
cmake -S . -B build-core -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVESTREL_BUILD_GUI=OFF \
    -DVESTREL_BUILD_TESTS=ON -DVESTREL_BUILD_BENCH=OFF
cmake --build build-core -j "$jobs"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESTREL_BUILD_GUI=ON \
    -DVESTREL_BUILD_TESTS=ON -DVESTREL_BUILD_BENCH=ON
cmake --build build -j "$jobs"
cd build
# No test found is a failure, never a pass.
ctest --output-on-failure --no-tests=error -j "$jobs"
