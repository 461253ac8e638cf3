#!/usr/bin/env bash
# Runs every libFuzzer target (or those named) for a while each, under ASan + UBSan.
#   bash scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]
# New inputs go to build-fuzz/corpus/<target>/ (seeded from tests/fuzz/corpus/<target>/);
# crashes, time-outs and slow inputs are written to build-fuzz/findings/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
for p in clang libclang-rt-14-dev; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
        DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "$p"
done

seconds=${1:-600}
shift || true
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVESTREL_FUZZ=ON -DVESTREL_BUILD_GUI=OFF -DVESTREL_BUILD_TESTS=OFF -DVESTREL_BUILD_BENCH=OFF
cmake --build build-fuzz

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for f in fuzz/*_fuzz.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi

for t in "${targets[@]}"; do
    mkdir -p "build-fuzz/corpus/$t" "build-fuzz/findings/$t"
    cp -n tests/fuzz/corpus/"$t"/* "build-fuzz/corpus/$t/" 2>/dev/null || true
    echo "== $t for ${seconds}s"
    # -timeout catches quadratic behaviour: inputs of a few hundred kilobytes must stay far
    # below a second in a linear implementation. The time-out counts wall time, so on a busy
    # machine a process kept off the processor can miss it on a tiny input; such an input is
    # replayed at once, and only one that is slow again stops the run. The rest of the time is
    # then fuzzed on.
    end=$((SECONDS + seconds))
    while [ $SECONDS -lt $end ]; do
        rc=0
        "build-fuzz/fuzz/$t" "build-fuzz/corpus/$t" -max_total_time=$((end - SECONDS)) -timeout=2 \
            -max_len=400000 -len_control=20 -rss_limit_mb=4096 -print_final_stats=1 \
            -artifact_prefix="build-fuzz/findings/$t/" >"build-fuzz/findings/$t/last.log" 2>&1 ||
            rc=$?
        tail -n 25 "build-fuzz/findings/$t/last.log"
        [ $rc -eq 0 ] && break
        grep -q "SUMMARY: libFuzzer: timeout" "build-fuzz/findings/$t/last.log" || break
        timeout=$(sed -n 's/.*Test unit written to \(.*timeout-.*\)$/\1/p' \
            "build-fuzz/findings/$t/last.log" | tail -n 1)
        [ -f "$timeout" ] || break
        if ! "build-fuzz/fuzz/$t" -timeout=2 "$timeout" >/dev/null 2>&1; then
            echo "== $t: $timeout is slow again"
            break
        fi
        mkdir -p "build-fuzz/findings/$t/stalls"
        mv "$timeout" "build-fuzz/findings/$t/stalls/"
        echo "== $t: $(basename "$timeout") ran in time when replayed; fuzzing on"
    done
done
