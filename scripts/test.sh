#!/usr/bin/env bash
# Installs what is missing, checks that every C++ file is formatted (scripts/format.sh --check), then
# builds and runs every test: the default build (build/default, g++), the AddressSanitizer +
# UndefinedBehaviorSanitizer build with the fuzz targets (build/asan, clang), the concurrency tests under
# ThreadSanitizer (build/tsan, clang), and each fuzz target for a few seconds.
# Usage: scripts/test.sh [-j N]. The builds and the tests run N jobs at a time: -j N, else
# CMAKE_BUILD_PARALLEL_LEVEL, else one per processor.
set -euo pipefail
cd "$(dirname "$0")/.."
refuse() {
  echo "scripts/test.sh: $1 (usage: scripts/test.sh [-j N])" >&2
  exit 2
}
source scripts/lib/jobs.sh
while (($# > 0)); do
  case $1 in
    -h | --help)
      sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//'
      exit 0 ;;
    -j) take_jobs "${@:2:1}"; shift 2 ;;
    *) refuse "unknown argument $1" ;;
  esac
done
default_jobs
scripts/deps.sh test
echo "== formatting"
scripts/format.sh --check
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
scripts/fuzz.sh -j "$jobs" 3
echo "== all tests passed"
