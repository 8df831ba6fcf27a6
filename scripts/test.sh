#!/usr/bin/env bash
# Installs what is missing, builds every test with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs them all through CTest; then builds the
# core libraries alone (no widgets) and runs their tests, so nothing in the
# core can come to need a window library unnoticed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
export QT_QPA_PLATFORM=offscreen

cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTALLIX_SANITIZE=ON -DTALLIX_BUILD_TESTS=ON >/dev/null
cmake --build build/test
ctest --test-dir build/test --output-on-failure -j "$(nproc)" "$@"

cmake -S . -B build/core -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTALLIX_CORE_ONLY=ON -DTALLIX_BUILD_TESTS=ON >/dev/null
cmake --build build/core
ctest --test-dir build/core --output-on-failure -j "$(nproc)" "$@"
