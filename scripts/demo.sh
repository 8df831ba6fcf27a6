#!/usr/bin/env bash
# Builds one of the small demo programs and runs it; each saves pictures of
# its windows in the folder given (not tests: they are there to look at).
#   bash scripts/demo.sh results [FOLDER [REMOTES]]          results chart and grid
#   bash scripts/demo.sh rollcall [SECONDS [REMOTES [FOLDER]]] roll call with a simulated crowd
#   bash scripts/demo.sh kit [FOLDER]                          the window kit's pieces
#   bash scripts/demo.sh settings [FOLDER]                     the settings window's four pages
#   bash scripts/demo.sh webvoting [FOLDER]                    registration and login status windows
# Without a display the program runs under a private X server (xvfb-run).
set -euo pipefail
cd "$(dirname "$0")/.."

which=${1:-}
case "$which" in
    results) target=results_demo; program=build/demo/tests/results/results_demo; defaults=(/tmp/tallix-demo) ;;
    rollcall) target=rollcall_demo; program=build/demo/tests/roster/gui/rollcall_demo; defaults=(40 40 /tmp/tallix-demo) ;;
    kit) target=uikit_demo; program=build/demo/tests/uikit/uikit_demo; defaults=(/tmp/tallix-demo) ;;
    settings) target=settings_shots; program=build/demo/tests/settings/settings_shots; defaults=(/tmp/tallix-demo) ;;
    webvoting) target=webvoting_shots; program=build/demo/tests/webvoting/gui/webvoting_shots; defaults=(/tmp/tallix-demo) ;;
    *)
        sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//' >&2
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
# The demos live beside the tests; this build makes only the demo asked for.
cmake -S . -B build/demo -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALLIX_BUILD_TESTS=ON >/dev/null
cmake --build build/demo --target "$target"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$program" "$@"
fi
exec xvfb-run -a -s "-screen 0 1280x800x24" "$program" "$@"
