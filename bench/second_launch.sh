#!/usr/bin/env bash
# Times a whole second launch of korvo that forwards a link to a running owner, interleaved with a
# trivial C++ program of the same (default, optimised) build and with tmux forwarding a command to its
# server (a tmux server on a private socket, started for the run and killed at its end). Prints the
# medians and both ratios, and ends with a verdict for each target: the second launch's median at most
# 1.5 times the trivial program's, and below tmux's. Pin it to one core for steady figures, e.g.
# `taskset -c 7 bench/second_launch.sh`. Extra arguments go to the benchmark program (e.g.
# --benchmark_filter=AgainstTrivial). Ends with 1 when a target is missed.
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ ${1:-} == -h || ${1:-} == --help ]]; then
  sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'
  exit 0
fi
scripts/deps.sh bench
cmake --preset default -DKORVO_BUILD_BENCH=ON >/dev/null
cmake --build --preset default --target SecondLaunchBench korvo korvo_trivial_program >/dev/null
echo "Note: Debian builds its benchmark library without NDEBUG, so the library warns that it was \"built as"
echo "DEBUG\". That concerns only the library's own bookkeeping around each run; the programs timed here are"
echo "this build's optimised korvo and trivial program and the installed tmux client, each a whole process"
echo "start to exit."
results=$(mktemp)
trap 'rm -f "$results"' EXIT
build/default/bench/SecondLaunchBench --benchmark_counters_tabular=true --benchmark_out="$results" \
  --benchmark_out_format=json "$@"
# counter NAME: a counter of the interleaved benchmark in the results.
counter() { sed -n "s/^ *\"$1\": \([0-9.eE+-]*\),\{0,1\}$/\1/p" "$results" | head -n 1; }
trivial=$(counter ratio_trivial)
tmux=$(counter ratio_tmux)
if [[ -z $trivial || -z $tmux ]]; then
  echo "verdict: none (the interleaved benchmark BM_SecondLaunchAgainstTrivialAndTmux did not run)"
  exit 0
fi
missed=0
# verdict YARDSTICK RATIO LIMIT COMPARISON TARGET: one line, and missed=1 when the ratio misses.
verdict() {
  local ratio
  ratio=$(awk -v r="$2" 'BEGIN { printf "%.2f", r }')
  if awk -v r="$2" -v l="$3" -v c="$4" 'BEGIN { exit !(c == "le" ? r <= l : r < l) }'; then
    echo "verdict ($1): met: the second launch takes $ratio times $1 (target: $5)"
  else
    echo "verdict ($1): MISSED: the second launch takes $ratio times $1 (target: $5)"
    missed=1
  fi
}
verdict "the trivial program" "$trivial" 1.5 le "at most 1.5"
verdict "tmux" "$tmux" 1.0 lt "below 1.0"
exit "$missed"
