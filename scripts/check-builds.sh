#!/usr/bin/env bash
# Builds each named configuration in a folder of its own, everything that the test command builds,
# with every compiler warning as an error, and runs no test: CI's proof that the configurations
# besides the test command's build without a warning. Prints each build's time.
# Usage: scripts/check-builds.sh <configuration>...
#   release   -DCMAKE_BUILD_TYPE=Release (-O3), in build-release/
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ $# -eq 0 ]; then
  echo "Usage: scripts/check-builds.sh <configuration>... (the configurations are listed at its top)" >&2
  exit 2
fi
for configuration in "$@"; do
  case "$configuration" in
    release)
      folder=build-release
      options=(-DCMAKE_BUILD_TYPE=Release)
      ;;
    *)
      echo "check-builds.sh: no configuration named '$configuration'" >&2
      exit 2
      ;;
  esac
  TIMEFORMAT="$configuration: built in %0R s, with %0U s of user and %0S s of system CPU time"
  time "$root/scripts/setup.sh" "$root/$folder" "${options[@]}"
done
