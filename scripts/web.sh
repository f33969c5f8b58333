#!/usr/bin/env bash
# Builds the browser version of the game (WebAssembly + WebGL 2) into build/web/.
#   scripts/web.sh             build; prints the first load's size
#   scripts/web.sh test-node   build, then the bot plays three levels headless under node
#
# Everything comes from Debian: emscripten from apt, Bullet built from Debian's source package
# (cached under build/web-deps/). The header-only libraries (GLM, nlohmann-json) are Debian's too.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
deps=$root/build/web-deps
out=$root/build/web

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

need=()
for p in emscripten libglm-dev nlohmann-json3-dev dpkg-dev gzip; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
    echo "web: installing ${need[*]}" >&2
    $sudo apt-get update -qq
    $sudo apt-get install -y -qq --no-install-recommends "${need[@]}"
fi

# emcc's optimiser runs on node and needs acorn, which Debian installs outside node's default path.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

# Bullet from Debian's source package, built once with emcmake.
bullet=$deps/bullet
if [ ! -f "$bullet/lib/libBulletDynamics.a" ]; then
    srclist=/etc/apt/sources.list.d/brakefin-web-src.sources
    if ! apt-get source --print-uris bullet >/dev/null 2>&1; then
        echo "web: adding $srclist (deb-src for Debian bookworm) so apt can fetch Bullet's source package" >&2
        $sudo tee "$srclist" >/dev/null <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
        $sudo apt-get update -qq
    fi
    mkdir -p "$deps/src"
    (cd "$deps/src" && rm -rf bullet-* && apt-get source -qq bullet >/dev/null)
    src=$(find "$deps/src" -maxdepth 1 -type d -name 'bullet-*' | head -1)
    emcmake cmake -S "$src" -B "$deps/bullet-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$bullet" -DBUILD_SHARED_LIBS=OFF -DUSE_DOUBLE_PRECISION=OFF \
        -DBUILD_BULLET2_DEMOS=OFF -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_CPU_DEMOS=OFF \
        -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_BULLET3=OFF -DBUILD_PYBULLET=OFF -DINSTALL_LIBS=ON \
        -DCMAKE_CXX_FLAGS="-fexceptions" >/dev/null
    cmake --build "$deps/bullet-build" -j 6 >/dev/null
    cmake --install "$deps/bullet-build" >/dev/null
    rm -rf "$deps/bullet-build" "$deps/src"
fi

# Header-only libraries, seen by the cross compiler through a folder that holds only them.
mkdir -p "$deps/include"
for h in glm nlohmann stb; do ln -sfn "/usr/include/$h" "$deps/include/$h"; done

# The engine, game and services layers, compiled to WebAssembly.
emcmake cmake -S "$root" -B "$root/build/web-build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build/web-build" -j 6 --target engine game services

# Not there yet: the browser platform (engine/platform/web: canvas, WebGL 2 context, touch and
# mouse, the browser's main loop), the settings store on browser storage, HttpClient on fetch,
# and the link of build/web/ with the packed resources.
echo "web: the layers compile for the browser; the browser platform and the link into $out are not written yet" >&2
exit 1
