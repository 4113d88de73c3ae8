#!/usr/bin/env bash
# Builds everything and runs the main job: the console sample, headless, and the Python
# demonstration script.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"
"$root/scripts/setup.sh" "$build"
# the console sample in a folder of its own, its window's events from the demo script
run="$build/sample-run"
rm -rf "$run" && mkdir -p "$run" && cp "$root/samples/features/main.shader" "$run/"
(cd "$run" && KALVOREN_WINDOW_SCRIPT="$root/samples/features/demo.script" "$build/samples/features/sample")
echo "The sample's screenshot: $run/screenshot.png"
PYTHONPATH="$build/python" /usr/bin/python3 "$root/scripts/main.py"
