#!/usr/bin/env bash
# The game for a phone's browser.
#   scripts/web.sh          build build/web/ (page, .js, .wasm, data package, manifest,
#                           icons, service worker)
#   scripts/web.sh serve [PORT]   serve build/web/ on 127.0.0.1 (default port 8080)
#   scripts/web.sh test     build, then run the browser test (tests/web/, headless chromium)
# Both build at -O3. WEB_OPT=-O1 (or another level) chooses; each level builds in its own
# build/web-cmake* folder, so switching rebuilds nothing, and build/web/ holds the one built
# last. (-O1 was tried for the test: on two cores it compiles only about 6% faster, the
# compile being mostly parsing, and its 21 MB wasm reaches the menu too slowly for the test.)
# Libraries come from scripts/web-deps.sh's cache ($XDG_CACHE_HOME/silent-siege-web/).
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
out=$repo/build/web

case ${1:-build} in
  serve)
    exec node "$repo/tools/web/serve.mjs" "$out" "${2:-8080}"
    ;;
  build) opt=${WEB_OPT:--O3} ;;
  test) opt=${WEB_OPT:--O3} ;;
  *) echo "web.sh: unknown command '$1' (known: build, serve, test)" >&2; exit 2 ;;
esac
case $opt in
  -O0 | -O1 | -O2 | -O3 | -Os | -Oz) ;;
  *) echo "web.sh: WEB_OPT must be one of -O0 -O1 -O2 -O3 -Os -Oz, not '$opt'" >&2; exit 2 ;;
esac
cmake_dir=$repo/build/web-cmake
[ "$opt" = -O3 ] || cmake_dir=$cmake_dir$opt

mapfile -t prefixes < <(./scripts/web-deps.sh)
hprefix=${prefixes[-1]}
roots=$(IFS=';'; echo "${prefixes[*]}")

mkdir -p "$cmake_dir/pkgconfig" "$out"
# libepoxy's place is taken by a header over WebGL 2 (platform/web/include/epoxy/gl.h).
cat >"$cmake_dir/pkgconfig/epoxy.pc" <<EOF
Name: epoxy
Description: WebGL 2 through Emscripten
Version: 1.5.10
Cflags: -I$repo/platform/web/include
EOF
export EM_PKG_CONFIG_PATH=$cmake_dir/pkgconfig:$hprefix/lib/pkgconfig
# Only these: the machine's own .pc files name host headers.
export PKG_CONFIG_LIBDIR=$EM_PKG_CONFIG_PATH

# The data package carries the hash of the content it was made from; the page checks it.
content_id=$(cd content && find . -type f -print0 | sort -z | xargs -0 sha1sum | sha1sum | cut -c1-16)
echo "$content_id" >"$cmake_dir/web-build-id"
echo "Module.ssBuildId = '$content_id';" >"$cmake_dir/web-build-id.js"

# The common headers precompiled once (platform/web/include/ss_web_pch.hpp): on two cores
# that takes a fifth or more off each file's compile. Rebuilt when its header, the flags or
# the compiler change; ninja sees the .pch in each file's dependencies, and ccache may cache
# files compiled with it (the sloppiness it asks for a clang PCH).
pch=$cmake_dir/ss_web_pch.pch
pch_flags=(-std=c++20 "$opt" -DNDEBUG -fexceptions -sUSE_SDL=0 -w -isystem "$repo/platform/web/include"
           -isystem "$hprefix/lib/cmake/nlohmann_json/../../../include")
pch_key=$(printf '%s\n' "$(emcc -dumpversion)" "${pch_flags[*]}" | cat - platform/web/include/ss_web_pch.hpp \
  platform/web/include/ss_web_compat.hpp | sha1sum | cut -c1-16)
if [ ! -f "$pch" ] || [ "$(cat "$pch.key" 2>/dev/null)" != "$pch_key" ]; then
  em++ -x c++-header "${pch_flags[@]}" -Xclang -fno-pch-timestamp platform/web/include/ss_web_pch.hpp -o "$pch.tmp"
  mv "$pch.tmp" "$pch"
  echo "$pch_key" >"$pch.key"
fi
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}

# -w: warnings are the native g++ builds' business (they fail on any); clang words some differently.
# The level goes to compiling and, through the same flags, to the link (wasm-opt's passes).
# The PCH goes with the level's flags: CMake's own checks compile without either, and a PCH
# refuses a file compiled at another level.
emcmake cmake -S . -B "$cmake_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS_RELEASE="$opt -DNDEBUG -include-pch $pch" \
  -DSS_BUILD_TESTS=OFF -DSS_BUILD_BENCH=OFF \
  -DCMAKE_FIND_ROOT_PATH="$roots" \
  -DCMAKE_CXX_FLAGS="-w -fexceptions -sUSE_SDL=0 -isystem $repo/platform/web/include" \
  -DCMAKE_EXE_LINKER_FLAGS="-sUSE_SDL=0" \
  -DCMAKE_MODULE_PATH="$repo/platform/web/cmake" \
  -DSS_WEB_CONTENT="$repo/content" -DSS_WEB_STAMP="$cmake_dir/web-build-id" \
  -DSS_WEB_BUILD_ID_JS="$cmake_dir/web-build-id.js" >"$cmake_dir/configure.log" 2>&1 ||
  { tail -n 40 "$cmake_dir/configure.log" >&2; exit 1; }
cmake --build "$cmake_dir" --target silent-siege-web -j "${WEB_JOBS:-$(nproc)}"

bin=$cmake_dir/platform/web
cp "$bin/silent-siege.js" "$bin/silent-siege.wasm" "$bin/silent-siege.data" "$out/"
cp platform/web/page/index.html platform/web/page/manifest.webmanifest "$out/"
mkdir -p "$out/icons"
cp platform/web/page/icons/*.png "$out/icons/"
# The service worker's cache is named after what it holds, so a new build replaces it.
build_id=$(cd "$out" && sha1sum index.html manifest.webmanifest silent-siege.js silent-siege.wasm silent-siege.data \
  icons/*.png | sha1sum | cut -c1-16)
sed "s/@BUILD_ID@/$build_id/" platform/web/page/sw.js >"$out/sw.js"
echo "web.sh: built $out (build $build_id, $opt)"
du -ch "$out"/silent-siege.* | tail -n1 | sed 's/^/web.sh: /'

if [ "${1:-build}" = test ]; then
  exec ./scripts/web-test.sh
fi
