#!/usr/bin/env bash
# Installs what is missing, builds the default configuration and runs the shell on the default machine
# (or on the profile named by KORVO_MACHINE). Extra arguments go to the shell's command line.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target korvo heddle
exec build/default/src/korvo/korvo "$@"
