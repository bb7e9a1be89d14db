#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the game and the tests need.
# Idempotent: does nothing when everything is present; uses sudo when not root.
#   scripts/install-deps.sh          what CI needs
#   scripts/install-deps.sh --fuzz   also clang-14 and its libFuzzer runtime (scripts/fuzz.sh)
#   scripts/install-deps.sh --bench  also the peer engine (godot3-server) and GNU time for
#                                    bench/compare.sh and bench/figures.sh
#   scripts/install-deps.sh --report also python3-matplotlib, for the plots of tools/report
#                                    (and so tools/balance); its tables need nothing more
#   scripts/install-deps.sh --web    also Emscripten, the tools that unpack and prepare Debian
#                                    source packages, chromium and npm (scripts/web.sh)
#   scripts/install-deps.sh --art    also Blender and numpy (its glTF exporter needs it) for
#                                    scripts/make-art.sh; playing and testing never need them
#   scripts/install-deps.sh --pictures  also pngquant, which shrinks the shipped pictures
#                                    (scripts/squeeze-png.sh, run by make-art.sh and make-menu-photos.sh)
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache git clang-format
  libsdl2-dev libsdl2-ttf-dev libepoxy-dev libegl-dev libgles-dev libgl-dev libgl1-mesa-dri
  libstb-dev fonts-dejavu-core fonts-bebas-neue fonts-materialdesignicons-webfont
  libbullet-dev librecast-dev libopenal-dev
  libsqlite3-dev sqlite3 libcurl4-openssl-dev
  nlohmann-json3-dev libspdlog-dev libcli11-dev libtinygltf-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth
  python3
)
for arg in "$@"; do
  case $arg in
    --fuzz) packages+=(clang-14 libclang-rt-14-dev) ;;
    --bench) packages+=(godot3-server time) ;;
    --report) packages+=(python3-matplotlib) ;;
    # tcl: SQLite's source makes its single-file library with tclsh. npm only where node
    # came without it (a node from elsewhere brings its own).
    --web) packages+=(emscripten dpkg-dev tcl chromium fonts-dejavu-core fonts-bebas-neue fonts-materialdesignicons-webfont)
           command -v npm >/dev/null || packages+=(npm) ;;
    --art) packages+=(blender python3-numpy pngquant) ;;
    --pictures) packages+=(pngquant) ;;
    *) echo "install-deps.sh: unknown option '$arg' (known: --fuzz, --bench, --report, --web, --art, --pictures)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
