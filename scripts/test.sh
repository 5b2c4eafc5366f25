#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: the default build (build/default, g++), the
# AddressSanitizer + UndefinedBehaviorSanitizer build with the fuzz targets (build/asan, clang), the
# concurrency tests under ThreadSanitizer (build/tsan, clang), and each fuzz target for a few seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ ${1:-} == -h || ${1:-} == --help ]]; then
  sed -n '2,4p' "$0" | sed 's/^# \{0,1\}//'
  exit 0
fi
if [[ $# -gt 0 ]]; then
  echo "scripts/test.sh: takes no arguments (--help says what it does)" >&2
  exit 2
fi
scripts/deps.sh test
jobs=$(nproc)
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

for preset in default asan; do
  echo "== $preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done

echo "== tsan build (concurrency tests)"
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs" --target concurrency_tests
ctest --preset tsan -j "$jobs"
echo "== fuzz targets, a few seconds each"
scripts/fuzz.sh 3
echo "== all tests passed"
