#!/usr/bin/env bash
# Builds Zelvane and every benchmark, then runs the start-up comparison and every benchmark
# program: those below with a heading of their own, and any other bench_* target the build has
# (bench/CMakeLists.txt lists them in benchmarks.txt) after them, so that none is left out.
# Usage: bench/run-all.sh [BUILD_DIR] [-- startup.py options]
# e.g.   bench/run-all.sh build -- --runs 11
set -euo pipefail

top="$(cd "$(dirname "$0")/.." && pwd)"
build="$top/build"
if [[ $# -gt 0 && "$1" != -* ]]; then
    build="$1"
    shift
fi
if [[ "${1:-}" == "--" ]]; then
    shift
fi

# Most benchmarks serve their pages with the tests' support library.
cmake -S "$top" -B "$build" -DZELVANE_TESTS=ON -DZELVANE_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target zelvane benchmarks

status=0
ran=(bench_minimal_view bench_engine_view) # the yardstick of startup.py and its engine floor
run() { # run HEADING PROGRAM
    echo
    echo "== $1 =="
    ran+=("$2")
    "$build/bench/$2" || status=1
}

echo "== Start-up: zelvane against one bare web view =="
python3 "$top/bench/startup.py" --build "$build" "$@" || status=1
echo
echo "== Start-up as users start it: a session bus, the page over http =="
python3 "$top/bench/startup.py" --build "$build" --as-users "$@" || status=1
echo
echo "== zelvane --dump without a display, one page and 100 pages =="
python3 "$top/bench/dump.py" --build "$build" || status=1
run "Inside the program" bench_in_process
run "Security zone lookup" bench_zone_lookup
run "Favorites menu" bench_shell_favorites
run "History menu" bench_shell_history
run "Bookmark files: import and export, well-formed and hostile" bench_shell_bookmarks
run "Browser commands: offline filter, charset, print, save, source, menu state" bench_commands
run "URL cache: lookups, and the heavy page recorded or not" bench_url_cache
run "Document Info's seven views on the heavy page" bench_document_views
run "Every frame's document: one round trip against one per frame" bench_frame_walk
run "Extras: the element inspector's tick and a search of 5,000 occurrences" bench_extras
run "Reading a 10,000-record page answer" bench_json_parse

# A benchmark added since this script was last changed runs too, under its target's name.
while read -r name; do
    if [[ -n "$name" && " ${ran[*]} " != *" $name "* ]]; then
        run "$name" "$name"
    fi
done <"$build/bench/benchmarks.txt"
exit $status
