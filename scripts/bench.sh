#!/usr/bin/env bash
# Builds the default preset and runs every benchmark executable (one per bench/*.cpp), printing
# their figures, then one summary block of the performance figures with their goals and a pass or
# fail mark each.
#   --summary      runs only what the summary reads
#   --runs N       runs the summarised benchmarks N times; the summary shows each figure's median
#   --level N      the draw-call figure from the bot playing level N alone, offscreen (default: the
#                  bot playing the whole table, about two minutes); --level 0 skips that run
#   --cpu N        runs every benchmark on CPU N (default: the last CPU; --cpu any lets the
#                  scheduler move it). The benchmarks are single-threaded, and one moved between
#                  cores mid-run reads several per cent off on a shared machine.
# Other arguments go to every benchmark (e.g. --benchmark_filter=Instantiate).
set -euo pipefail
cd "$(dirname "$0")/.."

summary_only=0
runs=1
level=all
cpu="$(( $(nproc) - 1 ))"
args=()
while (( $# )); do
    case "$1" in
        --summary) summary_only=1 ;;
        --runs) runs="${2:?--runs needs a count}"; shift ;;
        --level) level="${2:?--level needs a number}"; shift ;;
        --cpu) cpu="${2:?--cpu needs a CPU number or any}"; shift ;;
        *) args+=("$1") ;;
    esac
    shift
done
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || { echo "bench.sh: --runs takes a positive count" >&2; exit 2; }
[[ "$level" == all || "$level" =~ ^[0-9]+$ ]] || { echo "bench.sh: --level takes a level number" >&2; exit 2; }
[[ "$cpu" == any || "$cpu" =~ ^[0-9]+$ ]] || { echo "bench.sh: --cpu takes a CPU number or any" >&2; exit 2; }
pinned=()
if [[ "$cpu" != any ]]; then
    command -v taskset >/dev/null || { echo "bench.sh: taskset (util-linux) is needed to pin the benchmarks; or pass --cpu any" >&2; exit 2; }
    pinned=(taskset -c "$cpu")
fi
summarised=(PhysicsBench RagdollBench EnemySweepBench VoxelWallBench RenderBench)

cmake --preset default
cmake --build --preset default

logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT
status=0
for (( run = 1; run <= runs; run++ )); do
    mkdir -p "$logs/$run"
    for source in bench/*.cpp; do
        name="$(basename "$source" .cpp)"
        is_summarised=0
        [[ " ${summarised[*]} " == *" $name "* ]] && is_summarised=1
        # The other benchmarks run once, and only outside --summary.
        if (( !is_summarised && (summary_only || run > 1) )); then continue; fi
        executable="build/default/bench/$name"
        if [[ ! -x "$executable" ]]; then
            echo "bench.sh: $executable was not built" >&2
            status=1
            continue
        fi
        echo "== $name (run $run of $runs)"
        "${pinned[@]}" "$executable" "${args[@]}" 2>&1 | tee "$logs/$run/$name.log" || status=1
    done
done

# The draw calls over the bot's whole run, offscreen: every level of the table (or the one asked
# for) played to its clear. The run is deterministic (fixed frame time and seed), so it runs once
# whatever --runs says.
if [[ "$level" != 0 ]]; then
    if [[ "$level" == all ]]; then
        echo "== the whole level table offscreen, the bot playing each level to its clear"
        played=(--autoplay 20)
        level_name="the whole table"
    else
        echo "== Level $level offscreen, the bot playing it to its clear"
        played=(--autoplay 1 --level "$level")
        level_name="a Level $level run"
    fi
    ALSOFT_DRIVERS=null SDL_AUDIODRIVER=dummy build/default/app/brakefin --offscreen "${played[@]}" \
        --fixed-dt 0.0166667 --seed 1 --data-dir "$logs/level-data" 2>/dev/null | grep -E '^(autoplay:|brakefin:)' |
        tee "$logs/level.log" || true
fi

# One figure of one run: the first number after `pattern` on the first line of the log that has it.
figure_of() {
    local log="$1" pattern="$2" line
    line="$(grep -m1 -E -- "$pattern" "$log" 2>/dev/null || true)"
    [[ -n "$line" ]] || return 0
    sed -E "s/.*($pattern)[^0-9-]*(-?[0-9]+(\.[0-9]+)?).*/\2/" <<<"$line"
}
# The median over the runs of one benchmark's figure, or "-" when no run printed it.
median() {
    local name="$1" pattern="$2" values
    values="$(for (( run = 1; run <= runs; run++ )); do figure_of "$logs/$run/$name.log" "$pattern"; done |
        sort -g)"
    [[ -n "$values" ]] || { echo "-"; return; }
    awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }' <<<"$values"
}
# The most draw calls any RenderBench scene took, median over the runs.
render_draw_calls() {
    local values
    values="$(for (( run = 1; run <= runs; run++ )); do
        grep -E '^ +draw calls [0-9]+' "$logs/$run/RenderBench.log" 2>/dev/null |
            sed -E 's/^ +draw calls ([0-9]+).*/\1/' | sort -n | tail -1
    done | sort -n)"
    [[ -n "$values" ]] || { echo "-"; return; }
    awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }' <<<"$values"
}
level_figure() { figure_of "$logs/level.log" "$1"; }

row() {  # label, measured, goal ("<= X" or "-")
    local mark=""
    if [[ "$3" == "<= "* && "$2" != "-" && -n "$2" ]]; then
        if awk -v m="$2" -v g="${3#<= }" 'BEGIN { exit !(m <= g) }'; then mark="pass"; else mark="FAIL"; fi
    fi
    printf '  %-68s %10s   %-8s %s\n' "$1" "${2:--}" "$3" "$mark"
}

echo
echo "== summary (median of $runs run(s))"
printf '  %-68s %10s   %-8s %s\n' "figure" "measured" "goal" ""
row "physics layer vs bare Bullet, listeners in (PhysicsBench)" "$(median PhysicsBench 'ratio:')" "<= 1.05"
row "ragdoll code share of a step, % (RagdollBench)" "$(median RagdollBench 'ragdoll share of the step:')" "<= 5"
row "  walker per step, us (RagdollBench)" "$(median RagdollBench 'us standing,')" "-"
row "whole step per enemy at 10 enemies, us (EnemySweepBench)" "$(median EnemySweepBench ' 10 enemies.*ours')" "-"
row "whole step per enemy at 160 enemies, us (EnemySweepBench)" "$(median EnemySweepBench '160 enemies.*ours')" "-"
row "  growth exponent, ours (10 to 160 enemies)" "$(median EnemySweepBench 'enemy growth exponent: ours')" "-"
row "  growth exponent, bare Bullet on the same bodies" "$(median EnemySweepBench 'enemy growth exponent:.*bare Bullet')" "-"
row "  growth exponent, ours minus bare Bullet" "$(median EnemySweepBench 'enemy growth exponent:.*difference')" "<= 0.03"
for voxels in 500 2000 10000; do
    row "wall breaking, $voxels voxels, frame vs bare Bullet (VoxelWallBench)" \
        "$(median VoxelWallBench "^ *$voxels voxels.*wall ratio")" "<= 1.2"
done
row "  2,000 voxels, frame mean ms" "$(median VoxelWallBench '^ *2000 voxels.*frame mean ours')" "-"
row "  standing voxels: growth exponent, ours minus bare Bullet" "$(median VoxelWallBench 'standing-voxel growth.*difference')" "<= 0.03"
if [[ "$level" != 0 ]]; then
    row "draw calls, max over $level_name offscreen" "$(level_figure 'draw calls per frame: max')" "<= 20"
    row "  median frame" "$(level_figure 'draw calls per frame:.*median')" "-"
    row "  frames over 20, %" "$(level_figure 'draw calls per frame:.*over 20 in')" "-"
fi
row "draw calls, max over the RenderBench scenes" "$(render_draw_calls)" "<= 20"
exit "$status"
