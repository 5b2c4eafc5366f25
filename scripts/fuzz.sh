#!/usr/bin/env bash
# Builds the fuzz targets in the asan tree (clang: AddressSanitizer + UndefinedBehaviorSanitizer +
# libFuzzer) and runs each for the given number of seconds (default 10) on a copy of its corpus, so the
# kept corpus only grows by what is copied back on purpose. Usage: scripts/fuzz.sh [seconds] [target ...]
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ ${1:-} == -h || ${1:-} == --help ]]; then
  sed -n '2,4p' "$0" | sed 's/^# \{0,1\}//'
  exit 0
fi
scripts/deps.sh fuzz
seconds=${1:-10}
shift || true
cmake --preset asan >/dev/null
cmake --build --preset asan --target fuzzers -j "$(nproc)"
targets=("$@")
if ((${#targets[@]} == 0)); then
  for f in build/asan/fuzz/*_fuzzer; do targets+=("$(basename "$f" _fuzzer)"); done
fi
for t in "${targets[@]}"; do
  work=$(mktemp -d)
  cp -r fuzz/corpus/"$t"/. "$work"/ 2>/dev/null || true
  echo "== fuzz $t for ${seconds}s"
  # A crash input is written to build/asan/crashes/<target>/ and fails the run.
  mkdir -p build/asan/crashes/"$t"
  status=0
  build/asan/fuzz/"${t}"_fuzzer -max_len=1048576 -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix=build/asan/crashes/"$t"/ "$work" >build/asan/"$t".log 2>&1 || status=$?
  grep -E '^(stat::number_of_executed_units|SUMMARY|Done)' build/asan/"$t".log || true
  rm -rf "$work"
  ((status == 0)) || { tail -n 40 build/asan/"$t".log; echo "fuzz $t failed (exit $status); the input is in build/asan/crashes/$t/"; exit 1; }
done
