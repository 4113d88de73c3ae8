#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, then configures and builds.
# Usage: scripts/setup.sh <build dir> [--target <name>]... [cmake options...]
# Builds the named targets, or everything without one, on CMAKE_BUILD_PARALLEL_LEVEL jobs (all
# cores when it is not set), with every compiler warning as an error (the option
# -DCMAKE_COMPILE_WARNING_AS_ERROR=OFF turns that off).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# one package list per area in scripts/packages/: names separated by blanks, # starts a comment
mapfile -t packages < <(cat "$root"/scripts/packages/*.txt | sed 's/#.*//' | tr -s ' \t' '\n' | sed '/^$/d' | sort -u)

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
# Another package run (a second build started beside this one, the system's own updates) holds
# the package manager's locks for a while: apt-get waits for them up to its timeout, and a run that
# still finds one held (apt-get update takes the lists' lock without waiting) is tried again, for
# ten minutes in all.
apt() {
  local deadline=$((SECONDS + 600)) output status
  while :; do
    status=0
    output="$($sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=120 "$@" 2>&1)" || status=$?
    printf '%s\n' "$output"
    [ "$status" -eq 0 ] && return 0
    if ! grep -qE 'Could not get lock|Unable to lock|is another process using it' <<<"$output" || [ "$SECONDS" -ge "$deadline" ]; then
      return "$status"
    fi
    echo "apt-get: the package manager is busy; trying again" >&2
    sleep 5
  done
}
if [ ${#missing[@]} -ne 0 ]; then
  apt update -q
  apt install -y -q --no-install-recommends "${missing[@]}"
fi

# The number tests switch to a locale whose decimal separator is a comma.
if ! locale -a 2>/dev/null | grep -qx 'de_DE\.utf8'; then
  $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi

build="$1"
shift
targets=()
options=()
while [ $# -gt 0 ]; do
  if [ "$1" = "--target" ] && [ $# -ge 2 ]; then
    targets+=(--target "$2")
    shift 2
  else
    options+=("$1")
    shift
  fi
done
cmake -S "$root" -B "$build" -G Ninja -DPython3_EXECUTABLE=/usr/bin/python3 -DCMAKE_COMPILE_WARNING_AS_ERROR=ON "${options[@]}" >/dev/null
cmake --build "$build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" "${targets[@]}"
