#!/usr/bin/env bash
# Builds the base-station tests with ThreadSanitizer and runs them: the link
# talks to the base on a thread of its own, and these tests (the stress test
# above all) drive it from the window side at the same time. The same for the
# other workers: the settings writes (support) and the chart pictures
# (voting). Any data race is reported and fails the run. Qt itself is not
# instrumented; the link and the workers share nothing with their threads
# except through the standard library's locks.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"

cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTALLIX_TSAN=ON -DTALLIX_CORE_ONLY=ON \
    -DTALLIX_BUILD_TESTS=ON >/dev/null
cmake --build build/tsan --target basestation_tests voting_tests support_tests
build/tsan/tests/basestation/basestation_tests --gtest_shuffle --gtest_repeat="${1:-3}"
build/tsan/tests/voting/voting_tests --gtest_shuffle --gtest_repeat="${1:-3}"
build/tsan/tests/support/support_tests --gtest_shuffle --gtest_repeat="${1:-3}"
