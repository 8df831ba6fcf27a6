#!/usr/bin/env bash
# Installs what is missing, builds the benchmarks optimised and runs each.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTALLIX_BUILD_TESTS=OFF -DTALLIX_BUILD_BENCH=ON >/dev/null
cmake --build build/bench
export QT_QPA_PLATFORM=offscreen
for b in build/bench/bench/bench_*; do
    # Programs only: the build also leaves folders (bench_*_autogen) there.
    if [ ! -f "$b" ] || [ ! -x "$b" ]; then
        continue
    fi
    echo "== $(basename "$b")"
    if [ "$(basename "$b")" = bench_heartbeat ] && command -v xvfb-run >/dev/null 2>&1; then
        # The whole program on a real (virtual) display, about 75 s; then
        # the bar's start/stop waits (about 60 s) and the idle CPU (25 s).
        QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x800x24" "$b"
        QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x800x24" "$b" --startstop
        QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x800x24" "$b" --idle
    else
        "$b" "$@"
    fi
done
