#!/usr/bin/env bash
# Builds everything and runs the main job: the Python demonstration script (and the console
# sample, once it is built).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"
"$root/scripts/setup.sh" "$build"
if [ -x "$build/samples/features/sample" ]; then
  (cd "$build/samples/features" && ./sample)
fi
PYTHONPATH="$build/python" /usr/bin/python3 "$root/scripts/main.py"
