#!/usr/bin/env bash
# Builds the fuzz targets in the asan tree (clang: AddressSanitizer + UndefinedBehaviorSanitizer +
# libFuzzer) and runs each for the given number of seconds (default 10) on a copy of its corpus, so the
# kept corpus only grows by what is copied back on purpose. Usage: scripts/fuzz.sh [-j N] [seconds] [target ...]
# (no target: all of them). The build runs N jobs: -j N, else CMAKE_BUILD_PARALLEL_LEVEL, else one per processor.
set -euo pipefail
cd "$(dirname "$0")/.."
usage="scripts/fuzz.sh [-j N] [seconds] [target ...]"
refuse() {
  echo "scripts/fuzz.sh: $1 (usage: $usage)" >&2
  exit 2
}
# Everything is checked before anything is installed or built.
source scripts/lib/jobs.sh
words=()
while (($# > 0)); do
  case $1 in
    -h | --help)
      sed -n '2,5p' "$0" | sed 's/^# \{0,1\}//'
      exit 0 ;;
    -j) take_jobs "${@:2:1}"; shift 2 ;;
    --) shift; words+=("$@"); break ;;
    -*) refuse "unknown option $1" ;;
    *) words+=("$1"); shift ;;
  esac
done
default_jobs
seconds=10
if ((${#words[@]} > 0)) && [[ ${words[0]} =~ ^[0-9]+$ ]]; then
  counts "${words[0]}" 86400 || refuse "${words[0]} is not a number of seconds (1 to 86400)"
  seconds=${words[0]}
  words=("${words[@]:1}")
fi
known=($(sed -n 's/^korvo_add_fuzzer(\([a-z_0-9]*\) .*/\1/p' fuzz/CMakeLists.txt))
for t in "${words[@]}"; do
  [[ ! $t =~ ^[0-9]+$ ]] || refuse "the seconds ($t) come before the targets"
  [[ " ${known[*]} " == *" $t "* ]] || refuse "no fuzz target \"$t\" (targets: ${known[*]})"
done
targets=("${words[@]}")
((${#targets[@]} > 0)) || targets=("${known[@]}")

scripts/deps.sh fuzz
cmake --preset asan >/dev/null
cmake --build --preset asan --target fuzzers -j "$jobs"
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
