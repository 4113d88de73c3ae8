#!/usr/bin/env bash
# Builds each named configuration in a folder of its own, everything that the test command builds,
# with every compiler warning as an error, and runs the tests over it where its line below says so:
# CI's proof that the configurations besides the test command's build without a warning. Prints each
# build's time.
# Usage: scripts/check-builds.sh <configuration>...
#   release   -DCMAKE_BUILD_TYPE=Release (-O3), in build-release/; runs no test
#   clang     Clang 19 (Debian's clang-19, installed when missing), in build-clang/; runs every test
# The tests run CTEST_PARALLEL_LEVEL at once (the number of cores when unset).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ $# -eq 0 ]; then
  echo "Usage: scripts/check-builds.sh <configuration>... (the configurations are listed at its top)" >&2
  exit 2
fi
install_missing() { # <command> <Debian package>
  command -v "$1" >/dev/null && return
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "$2"
}
for configuration in "$@"; do
  tests=no
  case "$configuration" in
    release)
      folder=build-release
      options=(-DCMAKE_BUILD_TYPE=Release)
      ;;
    clang)
      install_missing clang++-19 clang-19
      folder=build-clang
      options=(-DCMAKE_C_COMPILER=clang-19 -DCMAKE_CXX_COMPILER=clang++-19)
      tests=yes
      ;;
    *)
      echo "check-builds.sh: no configuration named '$configuration'" >&2
      exit 2
      ;;
  esac
  TIMEFORMAT="$configuration: built in %0R s, with %0U s of user and %0S s of system CPU time"
  time "$root/scripts/setup.sh" "$root/$folder" "${options[@]}"
  if [ "$tests" = yes ]; then
    (cd "$root/$folder" && ctest --output-on-failure -j "${CTEST_PARALLEL_LEVEL:-$(nproc)}")
  fi
done
