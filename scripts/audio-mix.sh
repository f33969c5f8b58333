#!/usr/bin/env bash
# Records the game's sound output over an offscreen autoplay run with OpenAL Soft's wave-file
# writer and measures the mix (tools/audiomix): the peak, music throughout play, the clear
# stinger at every clear, the loudness of each level. The run is offscreen because an offscreen
# run is paced to real time (a headless one is not), and the writer mixes in real time. Keep it shorter than the first interstitial (60 s of play): the game
# reopens the device after an ad, and the writer then starts its file again.
#
#   scripts/audio-mix.sh [LEVELS] [SEED]     (default: 6 levels, seed 1)
set -euo pipefail
cd "$(dirname "$0")/.."
levels="${1:-6}"
seed="${2:-1}"

cmake --preset default >/dev/null
cmake --build --preset default --target brakefin audiomix >/dev/null

work="$(mktemp -d)"
# KEEP=1 leaves the recording and the log in place.
[[ -n "${KEEP:-}" ]] && echo "audio-mix: recording in $work" || trap 'rm -rf "$work"' EXIT
mkdir -p "$work/data"
cat >"$work/alsoft.conf" <<CONF
[general]
drivers = wave
frequency = 44100
sample-type = int16
[wave]
file = $work/mix.wav
CONF

ALSOFT_CONF="$work/alsoft.conf" ALSOFT_DRIVERS=wave SDL_AUDIODRIVER=dummy \
    build/default/app/brakefin --offscreen --autoplay "$levels" --data-dir "$work/data" --seed "$seed" \
    --log "$work/game.log"
build/default/tools/audiomix/audiomix "$work/mix.wav" "$work/game.log" build/default/resources/Sounds/Clear.wav
