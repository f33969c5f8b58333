#!/usr/bin/env bash
# Builds the browser version of the game (WebAssembly + WebGL 2) into build/web/.
#   scripts/web.sh             build; prints the first load's size
#   scripts/web.sh test-node   build, then the bot plays three levels headless under node
#   scripts/web.sh test        build, then play it in headless Chromium (web/test/browser.mjs)
#   scripts/web.sh serve [ADDRESS] [PORT]
#                              serve build/web (built when missing) on 127.0.0.1:8000, or on
#                              ADDRESS: "lan" is this machine's address on its network, for a phone
#
# build/web/ then holds index.html, brakefin.js, brakefin.wasm and brakefin.data (the packed
# resources); serve the folder over HTTP (see README).
#
# Everything comes from Debian: emscripten from apt, Bullet built from Debian's source package
# (cached under build/web-deps/). The header-only libraries (GLM, nlohmann-json) are Debian's too.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
deps=$root/build/web-deps
out=$root/build/web

if [ "${1:-}" = serve ]; then
    host=${2:-127.0.0.1}
    if [ "$host" = lan ]; then
        host=$(hostname -I | awk '{print $1}')
        [ -n "$host" ] || { echo "web: this machine has no network address to serve on" >&2; exit 1; }
    fi
    [ -f "$out/index.html" ] || "$0"
    exec node "$root/web/serve.mjs" "$out" "$host" "${3:-8000}"
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

need=()
for p in emscripten libglm-dev nlohmann-json3-dev dpkg-dev gzip vorbis-tools fonttools fonts-dejavu-core fonts-droid-fallback; do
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

# The resources the native build bakes (the content tools run on this machine) are packed as they are,
# but for the sounds.
baked=$root/build/default/resources
if [ ! -f "$root/build/default/CMakeCache.txt" ] || [ ! -d "$baked/Scenes" ]; then
    echo "web: baking the resources with the native build (cmake --preset default)" >&2
    cmake --preset default >/dev/null
fi
cmake --build "$root/build/default" -j 6 --target content >/dev/null

# The sounds go in Ogg Vorbis, which the browser decodes while the page loads
# (engine/audio/web/SoundDecoder.js): about a tenth of the WAVE files' size. Vorbis keeps the
# files' own rate and exact length, so the music loop stays seamless (Opus would resample to
# 48 kHz and add a pre-skip). Quality 4 is about 40 kb/s for a mono effect at 22 kHz; decoded
# back by Chromium, every sound keeps its level and its spectrum (scripts/web-sounds.mjs checks).
# Encodings are kept under build/web-deps/sounds and redone when the wave is newer.
resources=$deps/resources
encoded=$deps/sounds
rm -rf "$resources" && mkdir -p "$encoded" && cp -a "$baked" "$resources"
wave_bytes=0 ogg_bytes=0 sounds=0
while IFS= read -r -d '' wav; do
    rel=${wav#"$resources"/}
    ogg=$encoded/${rel%.wav}.ogg
    if [ ! -f "$ogg" ] || [ "$baked/$rel" -nt "$ogg" ]; then
        mkdir -p "$(dirname "$ogg")"
        oggenc --quiet --quality 4 --output "$ogg.part" "$wav" && mv "$ogg.part" "$ogg"
    fi
    wave_bytes=$((wave_bytes + $(stat -c %s "$wav")))
    cp "$ogg" "${wav%.wav}.ogg" && rm "$wav"
    ogg_bytes=$((ogg_bytes + $(stat -c %s "${wav%.wav}.ogg")))
    sounds=$((sounds + 1))
done < <(find "$resources" -name '*.wav' -print0)
echo "web: $sounds sounds packed as Ogg Vorbis: $((wave_bytes / 1024)) KB of WAVE files in $((ogg_bytes / 1024)) KB" >&2

# The text faces the game draws with, cut down to the characters its content and code can show
# (printable ASCII and Latin-1, plus every other character they hold): the whole CJK face alone
# would be 4 MB.
fonts=$deps/fonts
mkdir -p "$fonts"
python3 - "$fonts/characters.new" content game engine services app <<'CHARS'
import pathlib, sys
found = {chr(c) for c in range(0x20, 0x7F)} | {chr(c) for c in range(0xA0, 0x100)}
for folder in sys.argv[2:]:
    for path in pathlib.Path(folder).rglob("*"):
        if path.is_file() and path.suffix in {".json", ".txt", ".cpp", ".h"}:
            found |= {c for c in path.read_text(encoding="utf-8", errors="ignore") if ord(c) >= 0x80}
pathlib.Path(sys.argv[1]).write_text("".join(sorted(found)), encoding="utf-8")
CHARS
# Cut again only when the characters changed: new faces relink the page's program.
faces=(/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf /usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf)
for face in "${faces[@]}"; do [ -f "$fonts/$(basename "$face")" ] || rm -f "$fonts/characters.txt"; done
if cmp -s "$fonts/characters.new" "$fonts/characters.txt"; then faces=(); fi
mv "$fonts/characters.new" "$fonts/characters.txt"
for face in "${faces[@]}"; do
    pyftsubset "$face" --text-file="$fonts/characters.txt" --output-file="$fonts/$(basename "$face")" \
        --layout-features='*' --notdef-outline 2>/dev/null
done

# The game, compiled and linked to WebAssembly.
emcmake cmake -S "$root" -B "$root/build/web-build" -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel \
    -DBRAKEFIN_WEB_RESOURCES="$resources" -DBRAKEFIN_WEB_FONTS="$fonts" >/dev/null
cmake --build "$root/build/web-build" -j 6 --target brakefin

mkdir -p "$out"
for f in brakefin.js brakefin.wasm brakefin.data; do cp "$root/build/web-build/app/$f" "$out/$f"; done
cp "$root/web/index.html" "$out/index.html"

gz() { gzip -9 -c "$1" | wc -c; }
code=$(( $(gz "$out/brakefin.js") + $(gz "$out/brakefin.wasm") + $(gz "$out/index.html") ))
data=$(gz "$out/brakefin.data")
kb() { echo "$(( ($1 + 512) / 1024 )) KB"; }
echo "web: built $out; first load, gzip -9: code $(kb $code), resources $(kb $data), total $(kb $((code + data))) (limit 2048 KB)"

case "${1:-}" in
    "") ;;
    test-node)
        # The bot plays three levels headless (no GL) under node. Node's own fetch breaks the
        # loader of emscripten 3.1.6, so node runs without it.
        data_dir=$(mktemp -d)
        log=$out/test-node.log
        (cd "$out" && node --no-experimental-fetch brakefin.js --headless --autoplay 3 --data-dir "$data_dir" \
            --fixed-dt 0.0166667) >"$log" 2>&1 || { cat "$log" >&2; echo "web: test-node: the run failed" >&2; exit 1; }
        rm -rf "$data_dir"
        grep '^autoplay:' "$log"
        grep -q '^autoplay: 3 levels played, 3 cleared' "$log" || { echo "web: test-node: not all three levels cleared" >&2; exit 1; }
        echo "web: test-node passed"
        ;;
    test)
        # Debian's Chromium, driven by playwright-core (pinned in web/test/package-lock.json; the
        # package downloads no browser of its own). The page is served on 127.0.0.1 only.
        chromium=${CHROMIUM:-$(command -v chromium || true)}
        if [ -z "$chromium" ]; then
            echo "web: installing chromium" >&2
            $sudo apt-get install -y -qq --no-install-recommends chromium
            chromium=$(command -v chromium)
        fi
        if [ ! -d "$root/web/test/node_modules/playwright-core" ]; then
            (cd "$root/web/test" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --ignore-scripts --no-audit --no-fund >/dev/null)
        fi
        node "$root/web/test/browser.mjs" "$out" "$chromium" "$out/level1.png"
        echo "web: test passed; the browser's picture of Level 1 is $out/level1.png"
        ;;
    *) echo "usage: scripts/web.sh [test-node | test | serve [ADDRESS] [PORT]]" >&2; exit 2 ;;
esac
