#!/usr/bin/env bash
# Builds what the main job runs (the Python module and the console sample; not the tests) and runs
# it: the sample, headless, its window's events from the demo script, then the short Python tour of
# the module.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"
"$root/scripts/setup.sh" "$build" --target kalvorend --target sample
# the console sample in a folder of its own
run="$build/sample-run"
rm -rf "$run" && mkdir -p "$run" && cp "$root/samples/features/main.shader" "$run/"
(cd "$run" && KALVOREN_WINDOW_SCRIPT="$root/samples/features/demo.script" "$build/samples/features/sample")
echo "The sample's screenshot: $run/screenshot.png"
PYTHONPATH="$build/python" /usr/bin/python3 "$root/scripts/main.py"
