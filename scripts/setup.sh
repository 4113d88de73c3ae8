#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, then configures and builds.
# Usage: scripts/setup.sh <build dir> [cmake options...]
set -euo pipefail

packages=(cmake ninja-build g++ python3 python3-dev python3-pytest python3-numpy
  libgtest-dev libgmock-dev libbenchmark-dev libglm-dev
  zlib1g-dev libpng-dev libjpeg-dev libssl-dev glslang-dev glslang-tools openssl)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -ne 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$1"
shift
cmake -S "$root" -B "$build" -G Ninja -DPython3_EXECUTABLE=/usr/bin/python3 "$@" >/dev/null
cmake --build "$build" -j "$(nproc)"
