#!/usr/bin/env bash
# Builds every C/C++ library the game links, for WebAssembly, from Debian's source packages,
# once: each lands in $XDG_CACHE_HOME/silent-siege-web/lib/NAME-VERSION-FLAGS/ and is reused
# while the package version, the compiler and the flags stay the same.
#   scripts/web-deps.sh           build what is missing, print the prefixes (one a line)
#   scripts/web-deps.sh --prefixes  only print the prefixes (fails when one is missing)
# Emscripten's own ports download their sources, which cannot work here; its built-in
# WebGL 2, OpenAL and file systems are used as they are.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

cache=${XDG_CACHE_HOME:-$HOME/.cache}/silent-siege-web
jobs=${WEB_DEPS_JOBS:-$(nproc)}
mode=${1:-build}
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
export EM_CACHE_QUIET=1

# Flags every library is built with; part of each cache key.
cflags="-O2"
emver=$(emcc -dumpversion)

mkdir -p "$cache"
log() { echo "web-deps: $*" >&2; }

# apt with a deb-src twin of the machine's Debian entries, in folders of our own so the
# machine's sources and lists stay as they are.
aptdir=$cache/apt
apt_opts=(-o "Dir::Etc::SourceParts=$aptdir/sources.list.d" -o Dir::Etc::SourceList=/dev/null
          -o "Dir::State::Lists=$aptdir/lists" -o "Dir::Cache=$aptdir/cache")
apt_ready=false
apt_setup() {
  $apt_ready && return
  local out src_file
  mkdir -p "$aptdir/sources.list.d" "$aptdir/lists/partial" "$aptdir/cache/archives/partial"
  out=$aptdir/sources.list.d/debian-src.sources
  : >"$out.new"
  for src_file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$src_file" ] || continue
    # Only Debian's own entries: their stanzas name a debian URI.
    awk 'BEGIN{RS=""; ORS="\n\n"} /URIs:[^\n]*debian/ {gsub(/Types:[^\n]*/, "Types: deb-src"); print}' "$src_file" >>"$out.new"
  done
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb \(.*debian.*\)/deb-src \1/p' /etc/apt/sources.list >"$aptdir/sources.list.d/debian-src.list"
  fi
  mv "$out.new" "$out"
  # A day-old list is fine: source versions change with the machine's binary ones.
  if [ -z "$(find "$aptdir/lists" -maxdepth 1 -name '*Sources*' -mtime -1 2>/dev/null)" ]; then
    log "apt-get update (deb-src lists in $aptdir)"
    apt-get "${apt_opts[@]}" update -q >"$aptdir/update.log" 2>&1 || { cat "$aptdir/update.log" >&2; exit 1; }
  fi
  apt_ready=true
}

# The version apt would fetch for a source package: from the cached list when there is one.
src_version() {
  local pkg=$1 vfile v
  vfile=$cache/versions/$1
  if [ ! -s "$vfile" ] || { [ "$mode" = build ] && [ -z "$(find "$vfile" -mmin -1440 2>/dev/null)" ]; }; then
    apt_setup
    mkdir -p "$cache/versions"
    v=$(apt-cache "${apt_opts[@]}" showsrc "$pkg" | awk '/^Version:/ {print $2}' | sort -V | tail -n1)
    case $vfile in "$cache"/*) echo "$v" >"$vfile" ;; *) exit 1 ;; esac
  fi
  v=$(cat "$vfile")
  [ -n "$v" ] || { log "no source package '$pkg' in the deb-src lists"; exit 1; }
  echo "$v"
}

# Unpacked source of a package version, fetched once.
fetch_src() {
  local pkg=$1 ver=$2 dir=$cache/src/$1-$2
  if [ ! -f "$dir/.unpacked" ]; then
    apt_setup
    rm -rf "$dir" "$dir.tmp"
    mkdir -p "$dir.tmp"
    log "apt-get source $pkg=$ver"
    (cd "$dir.tmp" && apt-get "${apt_opts[@]}" source -q "$pkg=$ver" >fetch.log 2>&1) ||
      { cat "$dir.tmp/fetch.log" >&2; exit 1; }
    local top
    top=$(find "$dir.tmp" -mindepth 1 -maxdepth 1 -type d | head -n1)
    mv "$top" "$dir"
    rm -rf "$dir.tmp"
    touch "$dir/.unpacked"
  fi
  echo "$dir"
}

key_of() {  # package version + compiler + flags + the recipe below
  local recipe
  recipe=$(declare -f "build_$1" | sha1sum | cut -c1-8)
  echo "$1-$2-em$emver-$(echo "$cflags" | sha1sum | cut -c1-8)-$recipe"
}

declare -A prefix_of

cmake_lib() {  # src build prefix [cmake args...]
  local src=$1 build=$2 prefix=$3
  shift 3
  emcmake cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS_RELEASE="$cflags" -DCMAKE_CXX_FLAGS_RELEASE="$cflags" \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF "$@" >"$build.configure.log" 2>&1 ||
    { tail -n 40 "$build.configure.log" >&2; return 1; }
  cmake --build "$build" -j "$jobs" >"$build.build.log" 2>&1 || { tail -n 40 "$build.build.log" >&2; return 1; }
  cmake --install "$build" >"$build.install.log" 2>&1 || { tail -n 40 "$build.install.log" >&2; return 1; }
}

build_libsdl2() {
  cmake_lib "$1" "$2" "$3" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
}

build_freetype() {
  # Only what SDL2_ttf needs: no compressed fonts, no PNG glyphs, no HarfBuzz.
  cmake_lib "$1" "$2" "$3" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
}

build_libsdl2-ttf() {
  # USE_SDL=0: Emscripten's own SDL 1 headers would otherwise come before SDL2's.
  cmake_lib "$1" "$2" "$3" -DCMAKE_C_FLAGS=-sUSE_SDL=0 -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF \
    -DSDL2_DIR="${prefix_of[libsdl2]}/lib/cmake/SDL2" \
    -DCMAKE_PREFIX_PATH="${prefix_of[libsdl2]};${prefix_of[freetype]}" \
    -DFREETYPE_INCLUDE_DIRS="${prefix_of[freetype]}/include/freetype2" \
    -DFREETYPE_LIBRARY="${prefix_of[freetype]}/lib/libfreetype.a"
  # The game links SDL2_ttf::SDL2_ttf, the name a shared build has.
  cat >>"$3/lib/cmake/SDL2_ttf/SDL2_ttfConfig.cmake" <<'CMAKE'
if(TARGET SDL2_ttf::SDL2_ttf-static AND NOT TARGET SDL2_ttf::SDL2_ttf)
  add_library(SDL2_ttf::SDL2_ttf INTERFACE IMPORTED)
  set_target_properties(SDL2_ttf::SDL2_ttf PROPERTIES INTERFACE_LINK_LIBRARIES SDL2_ttf::SDL2_ttf-static)
endif()
CMAKE
}

build_bullet() {
  # Bullet 2 only (BUILD_BULLET3=OFF): the game links its dynamics, collision, soft-body and
  # maths libraries, never the Bullet 3 ones (OpenCL loader, file loader and the rest).
  cmake_lib "$1" "$2" "$3" -DBUILD_DEMOS=OFF -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF \
    -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_BULLET2_DEMOS=OFF -DBUILD_PYBULLET=OFF \
    -DBUILD_BULLET3=OFF -DUSE_DOUBLE_PRECISION=OFF -DINSTALL_LIBS=ON -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF
}

build_recastnavigation() {
  cmake_lib "$1" "$2" "$3" -DRECASTNAVIGATION_DEMO=OFF -DRECASTNAVIGATION_TESTS=OFF \
    -DRECASTNAVIGATION_EXAMPLES=OFF
}

build_sqlite3() {
  # The source tree makes its single-file library with host tools (tclsh, a C compiler);
  # that one file is then compiled for wasm.
  local src=$1 build=$2 prefix=$3
  mkdir -p "$build"
  if [ ! -f "$build/sqlite3.c" ]; then
    (cd "$build" && "$src/configure" --disable-tcl >"$build.configure.log" 2>&1 && make sqlite3.c >"$build.amalg.log" 2>&1) ||
      { tail -n 40 "$build.configure.log" "$build.amalg.log" >&2; return 1; }
  fi
  # No threads in the page and no extensions to load; the rest as Debian builds it.
  emcc $cflags -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_ENABLE_FTS5 \
    -c "$build/sqlite3.c" -o "$build/sqlite3.o"
  mkdir -p "$prefix/include" "$prefix/lib"
  emar rcs "$prefix/lib/libsqlite3.a" "$build/sqlite3.o"
  cp "$build/sqlite3.h" "$src/src/sqlite3ext.h" "$prefix/include/" 2>/dev/null || cp "$build/sqlite3.h" "$prefix/include/"
}

# Libraries in build order (SDL2_ttf needs SDL2 and FreeType). Recast/Detour is missing:
# this machine's Debian mirror answers 404 for the recastnavigation source archive, so the
# web build navigates on the engine's own grid mesh (engine/nav/nav_mesh_grid.cpp).
packages=(libsdl2 freetype libsdl2-ttf bullet sqlite3)

# What is missing is fetched first, one package at a time (apt keeps one lock).
declare -A src_of=() ver_of=() key_of_pkg=()
for pkg in "${packages[@]}"; do
  ver=$(src_version "$pkg")
  key=$(key_of "$pkg" "$ver")
  prefix_of[$pkg]=$cache/lib/$key
  [ -f "${prefix_of[$pkg]}/.built" ] && continue
  if [ "$mode" = --prefixes ]; then
    log "$pkg $ver is not built: run scripts/web-deps.sh"
    exit 1
  fi
  src_of[$pkg]=$(fetch_src "$pkg" "$ver")
  ver_of[$pkg]=$ver
  key_of_pkg[$pkg]=$key
done

build_pkg() {  # a missing package into its prefix; nothing for one already built
  local pkg=$1
  [ -n "${src_of[$pkg]:-}" ] || return 0
  local prefix=${prefix_of[$pkg]} build=$cache/build/${key_of_pkg[$pkg]} start
  rm -rf "$prefix" "$build"
  mkdir -p "$cache/build"
  start=$(date +%s)
  log "building $pkg ${ver_of[$pkg]}"
  "build_$pkg" "${src_of[$pkg]}" "$build" "$prefix"
  touch "$prefix/.built"
  log "built $pkg ${ver_of[$pkg]} in $(( $(date +%s) - start )) s"
  rm -rf "$build"
}

# SDL2's configure runs its few hundred checks one at a time, about one core's work for
# minutes: FreeType, Bullet and SQLite build meanwhile. SDL2_ttf needs SDL2 and FreeType.
# Each group is a subshell of its own, so a failing step stops it (set -e) and is reported.
if [ ${#src_of[@]} -gt 0 ]; then
  ( build_pkg libsdl2 ) &
  sdl=$!
  ( build_pkg freetype; build_pkg bullet; build_pkg sqlite3 ) &
  rest=$!
  failed=0
  wait "$sdl" || failed=1
  wait "$rest" || failed=1
  [ $failed = 0 ] || { log "a library did not build (its log is above)"; exit 1; }
  build_pkg libsdl2-ttf
fi

# Header-only libraries need no compiling: their headers come from the Debian -dev packages
# the desktop build installs, with small CMake and pkg-config files of our own, since
# Debian's name host paths (spdlog's names its compiled library; here it is header-only).
header_pkgs=(nlohmann-json3-dev libcli11-dev libspdlog-dev libfmt-dev libstb-dev libtinygltf-dev)
write_headers() {
  local p=$1
  mkdir -p "$p/include" "$p/lib/pkgconfig"
  cp -r /usr/include/nlohmann /usr/include/CLI /usr/include/spdlog /usr/include/fmt /usr/include/stb \
    /usr/include/tiny_gltf.h "$p/include/"
  local name target defs
  for spec in "nlohmann_json nlohmann_json::nlohmann_json" "CLI11 CLI11::CLI11" \
              "spdlog spdlog::spdlog SPDLOG_FMT_EXTERNAL;FMT_HEADER_ONLY"; do
    read -r name target defs <<<"$spec"
    mkdir -p "$p/lib/cmake/$name"
    cat >"$p/lib/cmake/$name/${name}Config.cmake" <<CMAKE
if(NOT TARGET $target)
  add_library($target INTERFACE IMPORTED)
  set_target_properties($target PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "\${CMAKE_CURRENT_LIST_DIR}/../../../include"
    INTERFACE_COMPILE_DEFINITIONS "$defs")
endif()
CMAKE
  done
  printf 'prefix=%s\nName: stb\nDescription: stb headers\nVersion: 0\nCflags: -I${prefix}/include/stb\n' "$p" \
    >"$p/lib/pkgconfig/stb.pc"
  echo "$hver" >"$p/versions"
}
hver=$(dpkg-query -W -f='${Package}=${Version} ' "${header_pkgs[@]}")
hkey=headers-$(echo "$hver $(declare -f write_headers)" | sha1sum | cut -c1-12)
hprefix=$cache/lib/$hkey
if [ ! -f "$hprefix/.built" ]; then
  [ "$mode" = --prefixes ] && { log "the header-only libraries are not copied: run scripts/web-deps.sh"; exit 1; }
  rm -rf "$hprefix"
  write_headers "$hprefix"
  touch "$hprefix/.built"
fi

for pkg in "${packages[@]}"; do echo "${prefix_of[$pkg]}"; done
echo "$hprefix"
