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

# A test writes only into scratch folders of its own, never into the checkout: in a git checkout,
# every path that git sees as changed, new or ignored (each file with its contents' hash) is the
# same after the tests as before them.
checkout_state() {
  git -C "$root" status --porcelain -z --ignored=matching --untracked-files=all |
    while IFS= read -r -d '' entry; do
      case "$entry" in R* | C*) IFS= read -r -d '' _ ;; esac # a rename's or copy's origin follows
      path="${entry:3}"
      hash=""
      [ -f "$root/$path" ] && hash="$(git -C "$root" hash-object -- "$path")"
      printf '%s\t%s\t%s\n' "$path" "${entry:0:2}" "$hash"
    done | sort
}
checked=0
if command -v git >/dev/null && [ "$(git -C "$root" rev-parse --show-toplevel 2>/dev/null)" = "$(cd "$root" && pwd -P)" ]; then
  checked=1
  before="$(checkout_state)"
fi

cd "$build"
status=0
ctest --output-on-failure -j "${CTEST_PARALLEL_LEVEL:-$(nproc)}" || status=$?

if [ "$checked" = 1 ]; then
  changed="$(comm -3 <(echo "$before") <(checkout_state) | sed 's/^\t//' | cut -f1 | sed '/^$/d' | sort -u)"
  if [ -n "$changed" ]; then
    echo "The tests added, changed or removed these files in the checkout ($root):" >&2
    echo "$changed" >&2
    status=1
  fi
fi
exit "$status"
