#!/usr/bin/env bash
# Builds the default preset and runs every benchmark executable (one per bench/*.cpp), printing
# their figures. Extra arguments go to every benchmark (e.g. --benchmark_filter=Instantiate).
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset default
cmake --build --preset default

status=0
for source in bench/*.cpp; do
    name="$(basename "$source" .cpp)"
    executable="build/default/bench/$name"
    if [[ ! -x "$executable" ]]; then
        echo "bench.sh: $executable was not built" >&2
        status=1
        continue
    fi
    echo "== $name"
    "$executable" "$@" || status=1
done
exit "$status"
