#!/usr/bin/env bash
# Builds the libFuzzer targets under fuzz/ with clang and runs each for the
# given number of seconds (default 600), seeded from the test fixtures.
#   bash scripts/fuzz.sh [SECONDS] [TARGET...]
# Targets: fuzz_csv fuzz_plist fuzz_bomtext fuzz_sessionfile fuzz_basereply
# fuzz_rosterexport fuzz_scriptsplist.
# Also fuzz_webconfig (the browser-voting configuration: read, save, read
# back), fuzz_votereply (a vote fetch's reply, read and merged) and
# fuzz_xmltree (what the reader of the service's documents is handed stays
# within its bounds, and what is refused lies past them; handed in pieces,
# of 64 KB and of a few bytes, so that short inputs cross many pieces' ends,
# a document is read and refused as it is whole).
# Findings are written to build/fuzz/findings/<target>/; the script fails
# when any target found something. Not part of the test run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-600}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_csv fuzz_plist fuzz_bomtext fuzz_sessionfile fuzz_basereply fuzz_rosterexport fuzz_scriptsplist)
[ $# -gt 0 ] || targets+=(fuzz_webconfig fuzz_votereply fuzz_xmltree)

bash scripts/setup.sh
# clang and its fuzzer runtime, which the ordinary build does not need.
if ! command -v clang++ >/dev/null 2>&1 || ! compgen -G "/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a" >/dev/null; then
    sudo_cmd=""
    [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
    $sudo_cmd apt-get update
    $sudo_cmd apt-get install -y --no-install-recommends clang libclang-rt-dev
fi

flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DTALLIX_CORE_ONLY=ON -DTALLIX_BUILD_TESTS=OFF -DTALLIX_BUILD_FUZZ=ON >/dev/null
cmake --build build/fuzz --target "${targets[@]}"

seeds_for() {
    case "$1" in
        fuzz_csv) echo tests/support/data/questions.csv tests/session/data/*.csv ;;
        fuzz_plist) echo tests/support/data/*.plist ;;
        fuzz_webconfig) echo fuzz/seeds/webconfig/* ;;
        fuzz_bomtext) echo tests/support/data/*.txt tests/support/data/questions.csv ;;
        fuzz_sessionfile) echo tests/session/data/*.csv ;;
        fuzz_basereply) echo fuzz/seeds/basereply/* ;;
        fuzz_rosterexport) echo fuzz/seeds/rosterexport/* ;;
        fuzz_scriptsplist) echo fuzz/seeds/scriptsplist/* tests/support/data/scripts.plist ;;
        fuzz_votereply) echo fuzz/seeds/votereply/* ;;
        fuzz_xmltree) echo fuzz/seeds/xmltree/* fuzz/seeds/webconfig/* fuzz/seeds/votereply/* ;;
    esac
}

failed=0
for t in "${targets[@]}"; do
    corpus="build/fuzz/corpus/$t"
    findings="build/fuzz/findings/$t"
    mkdir -p "$corpus" "$findings"
    # shellcheck disable=SC2046
    cp $(seeds_for "$t") "$corpus/"
    echo "== $t for ${seconds}s"
    if ! ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
        "build/fuzz/fuzz/$t" "$corpus" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -max_len=65536 -print_final_stats=1 -artifact_prefix="$findings/" 2>"build/fuzz/$t.log"; then
        echo "   $t found something: see build/fuzz/$t.log and $findings/"
        failed=1
    fi
    grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "build/fuzz/$t.log" | sed 's/^/   /'
done
exit $failed
