#!/usr/bin/env bash
# Builds one of the small demo programs and runs it; each saves pictures of
# its windows in the folder given (not tests: they are there to look at).
#   bash scripts/demo.sh results [FOLDER [REMOTES]]          results chart and grid
#   bash scripts/demo.sh rollcall [SECONDS [REMOTES [FOLDER]]] roll call with a simulated crowd
#   bash scripts/demo.sh kit [FOLDER]                          the window kit's pieces
#   bash scripts/demo.sh settings [FOLDER]                     the settings window's four pages
#   bash scripts/demo.sh webvoting [FOLDER]                    registration and login status windows
# Without a display the program runs under a private X server (xvfb-run).
# The first run builds in build/demo for several minutes, and so does the
# first run of a demo that needs more than the ones before (results after
# kit); a demo run again rebuilds only what changed. TALLIX_BUILD=DIR builds
# and runs the demo in a build folder made with the tests, such as build/test.
set -euo pipefail
cd "$(dirname "$0")/.."

which=${1:-}
case "$which" in
    results) target=results_demo; program=tests/results/results_demo; defaults=(/tmp/tallix-demo) ;;
    rollcall) target=rollcall_demo; program=tests/roster/gui/rollcall_demo; defaults=(40 40 /tmp/tallix-demo) ;;
    kit) target=uikit_demo; program=tests/uikit/uikit_demo; defaults=(/tmp/tallix-demo) ;;
    settings) target=settings_shots; program=tests/settings/settings_shots; defaults=(/tmp/tallix-demo) ;;
    webvoting) target=webvoting_shots; program=tests/webvoting/gui/webvoting_shots; defaults=(/tmp/tallix-demo) ;;
    *)
        sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//' >&2
        exit 2
        ;;
esac
shift
[ $# -gt 0 ] || set -- "${defaults[@]}"
# The picture folder, made when missing (roll call's is its third argument).
if [ "$which" = rollcall ]; then
    [ $# -lt 3 ] || mkdir -p "$3"
else
    mkdir -p "$1"
fi

bash scripts/setup.sh
# The demos live beside the tests; a build makes only the demo asked for.
if [ -n "${TALLIX_BUILD:-}" ]; then
    build=$TALLIX_BUILD
    if ! grep -qs '^TALLIX_BUILD_TESTS:BOOL=ON' "$build/CMakeCache.txt"; then
        echo "TALLIX_BUILD=$build is no build folder made with the tests (-DTALLIX_BUILD_TESTS=ON)," >&2
        echo "which the demos are part of; scripts/test.sh makes one in build/test." >&2
        exit 2
    fi
else
    build=build/demo
    [ -f "$build/build.ninja" ] ||
        echo "demo: the first build of the demos, in $build, takes several minutes" >&2
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALLIX_BUILD_TESTS=ON >/dev/null
fi
cmake --build "$build" --target "$target"
program=$build/$program
# In a build with the sanitizers (build/test) the leak check at the end would
# count the window system's own allocations against the demo, whose exit
# status says whether it saw what it expected; the tests check for leaks.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$program" "$@"
fi
exec xvfb-run -a -s "-screen 0 1280x800x24" "$program" "$@"
