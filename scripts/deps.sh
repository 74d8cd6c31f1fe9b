#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing.
# As root it runs apt-get; otherwise it prints the one line to run as root and fails.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  # libopengl-dev: CMake's OpenGL::OpenGL target is libOpenGL.so, which libgl-dev does not bring.
  libsdl2-dev libepoxy-dev libgl-dev libopengl-dev libegl-dev libgles-dev libgl1-mesa-dri libegl-mesa0
  libbullet-dev libsqlite3-dev libcurl4-openssl-dev nlohmann-json3-dev libglm-dev libstb-dev
  libcpp-httplib-dev
  fonts-dejavu-core
  # The game links libcurl.so.4: named here so that a machine without the -dev package still plays.
  libcurl4
)
# --test: the test suite's tools. --balance: the balance report's plotting. --web: what
# scripts/web needs to build the browser version (emscripten; tcl and dpkg-dev for Debian's
# source packages; fonttools to cut the page's font down). --web-test: --web and what the
# browser stage of scripts/test needs (chromium; npm for puppeteer-core, when node has none).
# --clickhouse: the collector's ClickHouse (about 10 MB to download). --collector-bench: that
# and wrk. --sounds: the encoder scripts/make-sounds writes the sounds with.
for flag in "$@"; do
  case "$flag" in
    --test) PACKAGES+=(libgtest-dev libgmock-dev libbenchmark-dev python3 xvfb xauth clang libclang-rt-14-dev clickhouse-server) ;;
    --clickhouse) PACKAGES+=(clickhouse-server) ;;
    --collector-bench) PACKAGES+=(clickhouse-server wrk) ;;
    --balance) PACKAGES+=(python3 python3-matplotlib) ;;
    --sounds) PACKAGES+=(python3 vorbis-tools) ;;
    --web) PACKAGES+=(emscripten tcl dpkg-dev python3 fonttools) ;;
    --web-test)
      PACKAGES+=(emscripten tcl dpkg-dev python3 fonttools chromium)
      command -v npm > /dev/null || PACKAGES+=(npm)
      ;;
    *) echo "deps.sh: unknown flag $flag" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ "$(id -u)" -ne 0 ]]; then
  # Not "sudo ...": a minimal system often has no sudo.
  echo "Missing packages. Run as root:" >&2
  echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
