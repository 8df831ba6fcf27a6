#!/usr/bin/env bash
# Runs Tallix with the simulated base station and browser voting against the
# web-service stand-in (tools/webservice-standin), whose virtual students vote
# from their "browsers" while a question runs. The demo course is copied to
# build/webdemo/course, where the session files stay after the run.
#
#   bash scripts/webdemo.sh [STUDENTS] [extra tallix arguments]
#
# While it runs, the stand-in's control address (printed below) switches its
# fault modes, e.g.  curl "http://127.0.0.1:PORT/control/mode?name=hang"
# and shows what it holds:  curl http://127.0.0.1:PORT/control/state
# Its log, build/webdemo/standin.out, has a line for every call as it arrives
# and as it is handled, in the order the service sees them.
set -euo pipefail
cd "$(dirname "$0")/.."
students="${1:-20}"
[ $# -gt 0 ] && shift
case "${QT_QPA_PLATFORM:-}" in
    ""|xcb*|wayland*)
        if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
            echo "Tallix needs a graphical session; without a screen run:" >&2
            echo "    xvfb-run -a bash scripts/webdemo.sh" >&2
            exit 1
        fi
        ;;
esac
bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALLIX_BUILD_TESTS=OFF >/dev/null
cmake --build build/release --target tallix

demo=build/webdemo
mkdir -p "$demo/course"
cp -R demo/course/. "$demo/course/"

# The stand-in on a free loopback port; it ends when this script does.
log="$demo/standin.out"
node tools/webservice-standin/server.js --port 0 --students "$students" --interval 1500 --log-calls >"$log" 2>&1 &
standin=$!
trap 'kill "$standin" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
    grep -q '^listening ' "$log" 2>/dev/null && break
    sleep 0.1
done
port="$(sed -n 's/^listening //p' "$log")"
if [ -z "$port" ]; then
    echo "The web-service stand-in did not start:" >&2
    cat "$log" >&2
    exit 1
fi

cat >"$demo/course/Web_Voting_Config.Xml" <<XML
<?xml version="1.0" encoding="utf-8"?>
<WebVoting>
  <Service wsHost="http://127.0.0.1:$port/service" wsNameSpace="http://tallix.invalid/webvoting/"/>
  <InstDetails UserName="" Pwd="" AutoSave="False"/>
</WebVoting>
XML
chmod 600 "$demo/course/Web_Voting_Config.Xml"
cat >"$demo/settings.json" <<JSON
[{"key": "EnableWebVoting", "type": "text", "value": "True"}]
JSON

echo "Web-service stand-in: http://127.0.0.1:$port/service with $students browser students"
echo "Its state: curl http://127.0.0.1:$port/control/state"
build/release/src/shell/main/tallix --simulate --course "$demo/course" --settings "$demo/settings.json" "$@"
