#!/usr/bin/env bash
# Installs what is missing, builds Tallix and starts it with the simulated
# base station and the demo course. Extra arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALLIX_BUILD_TESTS=OFF >/dev/null
cmake --build build/release --target tallix
exec build/release/src/shell/tallix --simulate --course demo/course "$@"
