#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing.
# As root it runs apt-get; otherwise it prints the one line to run and fails.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libepoxy-dev libgl-dev libegl-dev libgles-dev libgl1-mesa-dri libegl-mesa0
  libbullet-dev libsqlite3-dev libcurl4-openssl-dev nlohmann-json3-dev libglm-dev libstb-dev
  fonts-dejavu-core
)
if [[ "${1:-}" == "--test" ]]; then
  PACKAGES+=(libgtest-dev libgmock-dev libbenchmark-dev python3 xvfb xauth clang libclang-rt-14-dev)
fi
if [[ "${1:-}" == "--balance" ]]; then
  PACKAGES+=(python3 python3-matplotlib)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ "$(id -u)" -ne 0 ]]; then
  echo "Missing packages. Run:" >&2
  echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
