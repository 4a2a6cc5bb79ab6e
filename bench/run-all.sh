#!/usr/bin/env bash
# Builds Zelvane and the benchmarks, then runs the start-up comparison and the in-process timings.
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

# bench_in_process serves its pages with the tests' support library.
cmake -S "$top" -B "$build" -DZELVANE_TESTS=ON -DZELVANE_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target zelvane bench_minimal_view bench_in_process bench_zone_lookup bench_shell_favorites bench_shell_history bench_shell_bookmarks \
  bench_json_parse bench_url_cache bench_document_views bench_extras

status=0
echo "== Start-up: zelvane against one bare web view =="
python3 "$top/bench/startup.py" --build "$build" "$@" || status=1
echo
echo "== Start-up as users start it: a session bus, the page over http =="
python3 "$top/bench/startup.py" --build "$build" --as-users "$@" || status=1
echo
echo "== Inside the program =="
"$build/bench/bench_in_process" || status=1
echo
echo "== Security zone lookup =="
"$build/bench/bench_zone_lookup" || status=1
echo
echo "== Favorites and history menus =="
"$build/bench/bench_shell_favorites" || status=1
"$build/bench/bench_shell_history" || status=1
echo
echo "== Bookmark files: import and export, well-formed and hostile =="
"$build/bench/bench_shell_bookmarks" || status=1
echo
echo "== URL cache: lookups, and the heavy page recorded or not =="
"$build/bench/bench_url_cache" || status=1
echo
echo "== Document Info's seven views on the heavy page =="
"$build/bench/bench_document_views" || status=1
echo
echo "== Extras: the element inspector's tick and a search of 5,000 occurrences =="
"$build/bench/bench_extras" || status=1
echo
echo "== Reading a 10,000-record page answer =="
"$build/bench/bench_json_parse" || status=1
exit $status
