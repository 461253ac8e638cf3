#!/usr/bin/env bash
# Builds Vestrel and starts it (under Xvfb when there is no display).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESTREL_BUILD_GUI=ON \
    -DVESTREL_BUILD_TESTS=OFF -DVESTREL_BUILD_BENCH=OFF
cmake --build build --target Vestrel vestrel_data
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec xvfb-run -a ./build/bin/Vestrel "$@"
fi
exec ./build/bin/Vestrel "$@"
