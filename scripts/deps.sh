#!/usr/bin/env bash
# Installs the Debian packages that one command of this repository needs, only those that are missing:
#   scripts/deps.sh run     building and running korvo (scripts/run.sh)
#   scripts/deps.sh test    building and running every test, and the fuzz targets (scripts/test.sh)
#   scripts/deps.sh fuzz    the fuzz targets alone (scripts/fuzz.sh)
#   scripts/deps.sh bench   the benchmarks (bench/launch.sh and bench/second_launch.sh)
# A package counts as installed when what the build takes from it is there (a program or a header), so
# the answer needs no package database. Without root and without sudo, it names what is missing and the
# command that installs it in one line, and fails.
set -euo pipefail
if [[ ${1:-} == -h || ${1:-} == --help ]]; then
  sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'
  exit 0
fi
if [[ $# -ne 1 ]]; then
  echo "scripts/deps.sh: name one command: run, test, fuzz or bench (--help says more)" >&2
  exit 2
fi

# package=what proves it is there: a command, or a file pattern (from /).
build=(cmake=cmake ninja-build=ninja g++=g++ libfmt-dev=/usr/include/fmt/format.h
       nlohmann-json3-dev=/usr/include/nlohmann/json.hpp libcli11-dev=/usr/include/CLI/CLI.hpp
       liburiparser-dev=/usr/include/uriparser/Uri.h lld=ld.lld)
fuzz=(clang=clang++ "libclang-rt-dev=/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-$(uname -m).a")
tests=(libgtest-dev=/usr/include/gtest/gtest.h libgmock-dev=/usr/include/gmock/gmock.h clang-format-14=clang-format-14)
bench=(libbenchmark-dev=/usr/include/benchmark/benchmark.h tmux=tmux)  # tmux: the second launch's yardstick
case $1 in
  run) wanted=("${build[@]}") ;;
  test | fuzz) wanted=("${build[@]}" "${tests[@]}" "${fuzz[@]}") ;;  # the fuzz targets share the asan tree
  bench) wanted=("${build[@]}" "${bench[@]}") ;;
  *) echo "scripts/deps.sh: unknown command $1 (run, test, fuzz or bench)" >&2; exit 2 ;;
esac

present() {
  if [[ $1 == /* ]]; then compgen -G "$1" >/dev/null; else command -v "$1" >/dev/null; fi
}
missing=()
for entry in "${wanted[@]}"; do
  present "${entry#*=}" || missing+=("${entry%%=*}")
done
((${#missing[@]} == 0)) && exit 0

install=(apt-get install -y --no-install-recommends "${missing[@]}")
if [[ $(id -u) -eq 0 ]]; then
  as_root=()
elif command -v sudo >/dev/null; then
  as_root=(sudo)
else
  echo "scripts/deps.sh: missing ${missing[*]}; install them as root with: ${install[*]}" >&2
  exit 1
fi
if ! command -v apt-get >/dev/null; then
  echo "scripts/deps.sh: missing ${missing[*]} (Debian package names), and there is no apt-get to install them" >&2
  exit 1
fi
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" "${install[@]}" || { "${as_root[@]}" apt-get update && "${as_root[@]}" "${install[@]}"; }
