#!/usr/bin/env bash
# Times a whole second launch of korvo that forwards a link to a running owner, side by side with a
# trivial C++ program of the same (default, optimised) build, prints both medians and their ratio, and
# ends with the verdict against the target: the second launch's median within 1.8 times the trivial
# program's. Extra arguments go to the benchmark program (e.g. --benchmark_filter=AgainstTrivial).
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ ${1:-} == -h || ${1:-} == --help ]]; then
  sed -n '2,5p' "$0" | sed 's/^# \{0,1\}//'
  exit 0
fi
scripts/deps.sh bench
cmake --preset default -DKORVO_BUILD_BENCH=ON >/dev/null
cmake --build --preset default --target SecondLaunchBench korvo korvo_trivial_program >/dev/null
echo "Note: Debian builds its benchmark library without NDEBUG, so the library warns that it was \"built as"
echo "DEBUG\". That concerns only the library's own bookkeeping around each run; the programs timed here are"
echo "this build's optimised korvo and trivial program, each a whole process start to exit."
results=$(mktemp)
trap 'rm -f "$results"' EXIT
build/default/bench/SecondLaunchBench --benchmark_counters_tabular=true --benchmark_out="$results" \
  --benchmark_out_format=json "$@"
ratio=$(sed -n 's/^ *"ratio": \([0-9.eE+-]*\),\{0,1\}$/\1/p' "$results" | head -n 1)
[[ -z $ratio ]] || ratio=$(awk -v r="$ratio" 'BEGIN { printf "%.2f", r }')
if [[ -z $ratio ]]; then
  echo "verdict: none (the interleaved benchmark BM_SecondLaunchAgainstTrivial did not run)"
elif awk -v r="$ratio" 'BEGIN { exit !(r <= 1.8) }'; then
  echo "verdict: met: the second launch takes $ratio times the trivial program (target: at most 1.8)"
else
  echo "verdict: MISSED: the second launch takes $ratio times the trivial program (target: at most 1.8)"
  exit 1
fi
