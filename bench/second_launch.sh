#!/usr/bin/env bash
# Times a whole second launch of korvo that forwards a link to a running owner, side by side with a
# trivial C++ program of the same (default, optimised) build, and prints both medians and their ratio.
# Target: the second launch's median within 3 times the trivial program's.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target SecondLaunchBench korvo korvo_trivial_program >/dev/null
build/default/bench/SecondLaunchBench --benchmark_counters_tabular=true "$@"
