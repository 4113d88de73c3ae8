#!/usr/bin/env bash
# Builds everything and runs every test. KALVOREN_SANITIZE=1 builds and tests under
# AddressSanitizer and UndefinedBehaviorSanitizer in a separate build folder. The build runs on
# CMAKE_BUILD_PARALLEL_LEVEL jobs and the tests on CTEST_PARALLEL_LEVEL (each all cores when unset).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ "${KALVOREN_SANITIZE:-0}" = "1" ]; then
  build="$root/build-sanitize"
  "$root/scripts/setup.sh" "$build" -DKALVOREN_SANITIZE=ON -DKALVOREN_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=Debug
else
  build="$root/build"
  "$root/scripts/setup.sh" "$build"
fi
cd "$build"
ctest --output-on-failure -j "${CTEST_PARALLEL_LEVEL:-$(nproc)}"
