#!/usr/bin/env bash
# The bot's shots per level: plays the whole level table from a fresh data folder for seeds 1-5
# (60 frames per second) and prints a Markdown table of each level's median shots, with the
# shots of every seed. A level an attempt failed (a cannon bullet) counts the shots of every
# attempt until it was cleared. The bot's random draws carry over from level to level in a
# table run, so a last column plays each level alone from a fresh data folder (`--level`) for
# seeds 1-10: the level's own figure, which a change to an earlier level does not move.
#   scripts/bot-table.sh [LEVELS]     (default 20)
# BRAKEFIN overrides the game binary (default build/default/app/brakefin; it is not rebuilt).
set -euo pipefail
cd "$(dirname "$0")/.."

levels="${1:-20}"
binary="${BRAKEFIN:-build/default/app/brakefin}"
[[ -x "$binary" ]] || { echo "bot-table.sh: $binary is not built" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

for seed in 1 2 3 4 5; do
    mkdir -p "$work/$seed"
    # Enough attempts for every level to be cleared once, fails included.
    "$binary" --headless --autoplay $((levels + 10)) --fixed-dt 0.0166667 --seed "$seed" \
        --data-dir "$work/$seed" >"$work/$seed/out.txt" 2>/dev/null &
done
for ((level = 1; level <= levels; level++)); do
    for seed in $(seq 1 10); do
        mkdir -p "$work/alone/$level-$seed"
        # Up to three attempts, so a fail by a cannonball still ends in a clear.
        "$binary" --headless --autoplay 3 --level "$level" --fixed-dt 0.0166667 --seed "$seed" \
            --data-dir "$work/alone/$level-$seed" >"$work/alone/$level-$seed/out.txt" 2>/dev/null &
    done
    wait
done
wait

python3 - "$work" "$levels" <<'PY'
import re, statistics, sys
work, levels = sys.argv[1], int(sys.argv[2])
line = re.compile(r"^autoplay: level (\d+) (\S+): (cleared|failed), (\d+) shots")
names, shots = {}, {}
for seed in range(1, 6):
    counted, pending = set(), {}
    for text in open(f"{work}/{seed}/out.txt"):
        m = line.match(text)
        if not m: continue
        index, name, result, n = int(m[1]), m[2], m[3], int(m[4])
        if index >= levels or index in counted: continue
        names[index] = name
        pending[index] = pending.get(index, 0) + n
        if result == "cleared":
            counted.add(index)
            shots.setdefault(index, {})[seed] = pending.pop(index)
def alone_median(level):
    """Shots until the first clear of the level played alone, median over seeds 1-10."""
    counts = []
    for seed in range(1, 11):
        total = 0
        for text in open(f"{work}/alone/{level}-{seed}/out.txt"):
            m = line.match(text)
            if not m: continue
            total += int(m[4])
            if m[3] == "cleared":
                counts.append(total)
                break
    return statistics.median(counts) if len(counts) == 10 else "not cleared on every seed"
print("| # | Level | median shots | seeds 1-5 | alone, median of seeds 1-10 |")
print("|---:|---|---:|---|---:|")
for index in range(levels):
    per = shots.get(index, {})
    cells = ", ".join(str(per.get(s, "-")) for s in range(1, 6))
    median = statistics.median(per.values()) if len(per) == 5 else "not cleared on every seed"
    print(f"| {index + 1} | {names.get(index, index + 1)} | {median} | {cells} | {alone_median(index + 1)} |")
PY
