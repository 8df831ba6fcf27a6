#!/usr/bin/env bash
# Installs every Debian package Tallix needs to build, run and test.
# Safe to run again: packages already present are left alone.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-declarative-dev qt6-svg-dev qt6-qpa-plugins zlib1g-dev
    libhidapi-dev libxtst-dev libx11-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth x11-utils fonts-dejavu-core
    # Stand-ins for the faces the results windows name: a humanist sans and
    # a rounded sans.
    fonts-open-sans fonts-quicksand
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
# Node runs the browser-voting service's stand-in (tools/webservice-standin)
# for the tests and the demo. A Node that came another way (with its own npm)
# is used as it is.
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)

if [ ${#missing[@]} -gt 0 ]; then
    # As another user, sudo installs them (it may ask for the password once).
    as_root=()
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null 2>&1; then
            echo "setup: missing packages: ${missing[*]}; run this script as root" >&2
            exit 1
        fi
        as_root=(sudo)
    fi
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The stand-in's packages, exactly as its lock file pins them.
standin="$(cd "$(dirname "$0")/.." && pwd)/tools/webservice-standin"
if [ ! -f "$standin/node_modules/.package-lock.json" ] \
    || [ "$standin/package-lock.json" -nt "$standin/node_modules/.package-lock.json" ]; then
    (cd "$standin" && npm ci --no-audit --no-fund --loglevel=error)
fi
