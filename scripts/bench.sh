#!/usr/bin/env bash
# Builds the default preset and runs every benchmark executable (one per bench/*.cpp), printing
# their figures, then one summary block of the performance figures and their targets.
# --summary runs only the benchmarks the summary reads. Other arguments go to every benchmark
# (e.g. --benchmark_filter=Instantiate).
set -euo pipefail
cd "$(dirname "$0")/.."

summary_only=0
args=()
for arg in "$@"; do
    if [[ "$arg" == "--summary" ]]; then summary_only=1; else args+=("$arg"); fi
done
summarised=(PhysicsBench RagdollBench VoxelWallBench RenderBench)

cmake --preset default
cmake --build --preset default

log="$(mktemp)"
trap 'rm -f "$log"' EXIT
status=0
for source in bench/*.cpp; do
    name="$(basename "$source" .cpp)"
    if (( summary_only )) && [[ ! " ${summarised[*]} " == *" $name "* ]]; then continue; fi
    executable="build/default/bench/$name"
    if [[ ! -x "$executable" ]]; then
        echo "bench.sh: $executable was not built" >&2
        status=1
        continue
    fi
    echo "== $name"
    "$executable" "${args[@]}" 2>&1 | tee -a "$log" || status=1
done

# The first number after a pattern on the first line that has it, or "-" when no line has it.
figure() {
    local line
    line="$(grep -m1 -- "$1" "$log" || true)"
    [[ -n "$line" ]] || { echo "-"; return; }
    sed -E "s/.*$1[^0-9]*([0-9.]+).*/\1/" <<<"$line"
}
draw_calls_max() {
    grep -E '^ +draw calls [0-9]+' "$log" | sed -E 's/^ +draw calls ([0-9]+).*/\1/' | sort -n | tail -1 || true
}

echo
echo "== summary"
printf '  %-52s %10s   %s\n' "figure" "measured" "target"
printf '  %-52s %10s   %s\n' "physics layer vs bare Bullet (PhysicsBench)" "$(figure 'ratio:')" "<= 1.05"
printf '  %-52s %10s   %s\n' "ragdoll code share of a step, % (RagdollBench)" "$(figure 'ragdoll share of the step:')" "<= 5"
printf '  %-52s %10s   %s\n' "walker per step, us (RagdollBench)" "$(figure 'us standing,')" "-"
printf '  %-52s %10s   %s\n' "wall breaking, frame mean ms (VoxelWallBench)" "$(figure 'while debris flies: mean')" "-"
printf '  %-52s %10s   %s\n' "draw calls, max over the scenes (RenderBench)" "$(draw_calls_max)" "<= 20"
exit "$status"
