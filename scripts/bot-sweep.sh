#!/usr/bin/env bash
# Lets the bot play the whole level table from a fresh data folder at 30, 60 and 120 frames per
# second, for seeds 1-5 and without a seed, several runs at a time; prints one line per run and
# exits non-zero when any run did not clear every level (a level failed by a cannon bullet is
# played again, so a run has ten attempts more than levels).
#   scripts/bot-sweep.sh [LEVELS] [JOBS]     (defaults: 20 levels, 6 runs at a time)
# BRAKEFIN overrides the game binary (default build/default/app/brakefin; it is not rebuilt).
set -euo pipefail
cd "$(dirname "$0")/.."

levels="${1:-20}"
jobs="${2:-6}"
binary="${BRAKEFIN:-build/default/app/brakefin}"
[[ -x "$binary" ]] || { echo "bot-sweep.sh: $binary is not built" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

one_run() {  # binary levels dt seed work
    local binary="$1" levels="$2" dt="$3" seed="$4" work="$5"
    local name="dt${dt}_seed${seed:-none}"
    local data="$work/$name"
    mkdir -p "$data"
    local seedArgs=()
    [[ -n "$seed" ]] && seedArgs=(--seed "$seed")
    local status=0
    "$binary" --headless --autoplay $((levels + 10)) --fixed-dt "$dt" "${seedArgs[@]}" --data-dir "$data" \
        >"$data/out.txt" 2>"$data/err.txt" || status=$?
    local summary
    summary="$(grep '^autoplay: [0-9]* levels played' "$data/out.txt" || echo 'autoplay: no summary')"
    local problem cleared
    problem="$(grep -o 'brakefin: autoplay: .*' "$data/err.txt" || true)"
    cleared="$(grep -oE '^autoplay: level [0-9]+ [^:]+: cleared' "$data/out.txt" | awk '$3 < '"$levels"' {print $3}' | sort -u | wc -l)"
    local verdict="ok"
    [[ "$status" -eq 0 && "$cleared" -ge "$levels" ]] || verdict="NOT CLEARED"
    printf '%-28s %-11s %2d of %d levels cleared; %s %s\n' "$name" "$verdict" "$cleared" "$levels" \
        "${summary#autoplay: }" "${problem#brakefin: autoplay: }"
}
export -f one_run

for dt in 0.0333333 0.0166667 0.00833333; do
    for seed in 1 2 3 4 5 ""; do
        printf '%s\t%s\n' "$dt" "$seed"
    done
done | xargs -P "$jobs" -L 1 -d '\n' bash -c 'IFS=$'"'"'\t'"'"' read -r dt seed <<<"$0"; one_run "'"$binary"'" "'"$levels"'" "$dt" "$seed" "'"$work"'"' \
    | sort | tee "$work/lines.txt"

if grep -q "NOT CLEARED" "$work/lines.txt"; then
    echo "bot-sweep.sh: some runs did not clear every level" >&2
    exit 1
fi
echo "bot-sweep.sh: every run cleared every level"
