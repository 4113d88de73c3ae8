#!/usr/bin/env bash
# Builds what the main job runs (the Python module and, once it is there, the console sample;
# not the tests) and runs it: the sample, then the short Python tour of the module.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"
targets=(--target kalvorend)
if [ -f "$root/samples/features/CMakeLists.txt" ]; then
  targets+=(--target sample)
fi
"$root/scripts/setup.sh" "$build" "${targets[@]}"
if [ -x "$build/samples/features/sample" ]; then
  (cd "$build/samples/features" && ./sample)
fi
PYTHONPATH="$build/python" /usr/bin/python3 "$root/scripts/main.py"
