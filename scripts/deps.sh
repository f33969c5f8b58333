#!/usr/bin/env bash
# Installs every Debian package Brakefin needs to build, test and run. Safe to run repeatedly:
# it only calls apt when something is missing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    libbullet-dev
    libsdl2-dev
    libgles-dev libegl-dev libgl1-mesa-dri libegl-mesa0
    libopenal-dev
    libglm-dev
    nlohmann-json3-dev
    libsqlite3-dev
    libcurl4-openssl-dev libssl-dev ca-certificates
    libstb-dev
    fonts-dejavu-core fonts-droid-fallback
    libgtest-dev libgmock-dev googletest
    libbenchmark-dev
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "deps: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
