#!/usr/bin/env bash
# Times korvo's three start-up figures and prints a verdict for each: a launch to its main window with
# the main page (median at most 20 ms, beside a trivial program of the same build), an idle owner (no CPU
# over a few seconds, resident memory at most 15 MiB) and a second launch forwarding a link (median at
# most 1.5 times the trivial program's and below tmux forwarding a command to its server,
# bench/second_launch.sh). Pin it to one core for steady figures, e.g. `taskset -c 4 bench/launch.sh`.
# Ends with 1 when a target is missed.
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ ${1:-} == -h || ${1:-} == --help ]]; then
  sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//'
  exit 0
fi
if [[ $# -gt 0 ]]; then
  echo "bench/launch.sh: takes no arguments, not $1 (--help says what it does)" >&2
  exit 2
fi
scripts/deps.sh bench
cmake --preset default -DKORVO_BUILD_BENCH=ON >/dev/null
cmake --build --preset default --target LaunchBench IdleOwnerBench SecondLaunchBench >/dev/null
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT

# counter FILE NAME: a counter of the first benchmark in a results file.
counter() { sed -n "s/^ *\"$2\": \([0-9.eE+-]*\),\{0,1\}$/\1/p" "$1" | head -n 1; }

missed=0
build/default/bench/LaunchBench --benchmark_filter=AgainstTrivial --benchmark_counters_tabular=true \
  --benchmark_out="$results/launch.json" --benchmark_out_format=json
launch=$(counter "$results/launch.json" launch_median_us)
trivial=$(counter "$results/launch.json" trivial_median_us)
if [[ -z $launch ]]; then
  echo "verdict (launch): none (the benchmark did not run)"; missed=1
else
  summary=$(awk -v l="$launch" -v t="$trivial" 'BEGIN { printf "median %.1f ms (trivial program %.1f ms)", l / 1000, t / 1000 }')
  if awk -v l="$launch" 'BEGIN { exit !(l <= 20000) }'; then
    echo "verdict (launch): met: $summary (target: at most 20 ms)"
  else
    echo "verdict (launch): MISSED: $summary (target: at most 20 ms)"; missed=1
  fi
fi

build/default/bench/IdleOwnerBench --benchmark_counters_tabular=true --benchmark_out="$results/idle.json" \
  --benchmark_out_format=json
ticks=$(counter "$results/idle.json" idle_cpu_ticks)
wakeups=$(counter "$results/idle.json" idle_wakeups)
rss=$(counter "$results/idle.json" rss_mib)
if [[ -z $ticks ]]; then
  echo "verdict (idle owner): none (the benchmark did not run)"; missed=1
else
  summary=$(awk -v c="$ticks" -v w="$wakeups" -v r="$rss" \
    'BEGIN { printf "%d clock ticks of CPU and %d wake-ups in 3 s, resident %.1f MiB", c, w, r }')
  if awk -v c="$ticks" -v w="$wakeups" -v r="$rss" 'BEGIN { exit !(c == 0 && w == 0 && r <= 15) }'; then
    echo "verdict (idle owner): met: $summary (target: no CPU, at most 15 MiB)"
  else
    echo "verdict (idle owner): MISSED: $summary (target: no CPU, at most 15 MiB)"; missed=1
  fi
fi

bench/second_launch.sh --benchmark_filter=AgainstTrivial || missed=1
exit "$missed"
