#!/usr/bin/env bash
# Installs what is missing, builds Tallix and starts it with the simulated
# base station and the demo course. Extra arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
# Tallix opens windows: say so before spending minutes on a build.
case "${QT_QPA_PLATFORM:-}" in
    ""|xcb*|wayland*)
        if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
            echo "Tallix needs a graphical session (an X11 or Wayland display) and none is set." >&2
            echo "Run it from a desktop session, or without a screen under a virtual X server:" >&2
            echo "    xvfb-run -a bash scripts/run.sh" >&2
            exit 1
        fi
        ;;
esac
bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALLIX_BUILD_TESTS=OFF >/dev/null
cmake --build build/release --target tallix
exec build/release/src/shell/main/tallix --simulate --course demo/course "$@"
