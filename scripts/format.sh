#!/usr/bin/env bash
# Formats every C++ file of the repository with its .clang-format (clang-format 14, which
# `scripts/deps.sh test` installs). With --check it changes nothing: it names each file that differs and
# ends with 1 (scripts/test.sh runs it so). Usage: scripts/format.sh [--check]
set -euo pipefail
cd "$(dirname "$0")/.."
check=0
case ${1:-} in
  '') ;;
  --check) check=1 ;;
  -h | --help)
    sed -n '2,4p' "$0" | sed 's/^# \{0,1\}//'
    exit 0 ;;
  *) echo "scripts/format.sh: unknown argument $1 (usage: scripts/format.sh [--check])" >&2; exit 2 ;;
esac
(($# <= 1)) || { echo "scripts/format.sh: one argument at most (usage: scripts/format.sh [--check])" >&2; exit 2; }
# Another version formats some constructs differently, so the baseline names its own.
formatter=clang-format-14
command -v "$formatter" >/dev/null || { echo "scripts/format.sh: $formatter is missing; scripts/deps.sh test installs it" >&2; exit 1; }
if ((check == 0)); then
  git ls-files -z '*.cpp' '*.h' | xargs -0 -r -n 50 "$formatter" -i
  exit 0
fi
# --dry-run prints a warning for each place that differs; the file names are what a reader needs.
differing=$(git ls-files -z '*.cpp' '*.h' | xargs -0 -r -n 50 "$formatter" --dry-run 2>&1 |
  sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: warning: code should be clang-formatted.*/\1/p' | sort -u)
if [[ -n $differing ]]; then
  echo "scripts/format.sh: these files differ from .clang-format (scripts/format.sh formats them):" >&2
  printf '  %s\n' $differing >&2
  exit 1
fi
