#!/usr/bin/env bash
# Installs what is missing, builds korvo in the default configuration (build/default) and runs it on the
# default machine, or on the profile named by KORVO_MACHINE. Every argument goes to korvo's own command
# line. Usage: scripts/run.sh [argument ...]
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ ${1:-} == -h || ${1:-} == --help ]]; then
  sed -n '2,4p' "$0" | sed 's/^# \{0,1\}//'
  exit 0
fi
scripts/deps.sh run
cmake --preset default >/dev/null
cmake --build --preset default --target korvo korvo-activate korvo-settings heddle
exec build/default/bin/korvo "$@"
