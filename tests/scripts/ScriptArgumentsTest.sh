#!/usr/bin/env bash
# The repository's scripts read their arguments before they install or build anything: a bad argument is
# one line on standard error and exit code 2, and the number of jobs they give the build and the tests
# comes from -j N, else CMAKE_BUILD_PARALLEL_LEVEL. The scripts run in a copy of the tree's layout where
# cmake, ctest, the package check and the fuzzers are stand-ins that write down how they were called.
# Usage: ScriptArgumentsTest.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

mkdir -p "$work/tree/scripts/lib" "$work/tree/bench" "$work/tree/fuzz" "$work/tree/build/asan/fuzz" "$work/bin"
cp "$source_dir/scripts/test.sh" "$source_dir/scripts/fuzz.sh" "$work/tree/scripts/"
cp "$source_dir/scripts/lib/jobs.sh" "$work/tree/scripts/lib/"
cp "$source_dir/bench/launch.sh" "$work/tree/bench/"
cp "$source_dir/fuzz/CMakeLists.txt" "$work/tree/fuzz/"
calls=$work/calls
stand_ins=(bin/cmake bin/ctest tree/scripts/deps.sh tree/scripts/format.sh)
for target in $(sed -n 's/^korvo_add_fuzzer(\([a-z_0-9]*\) .*/\1/p' "$source_dir/fuzz/CMakeLists.txt"); do
  stand_ins+=("tree/build/asan/fuzz/${target}_fuzzer")
done
for stand_in in "${stand_ins[@]}"; do
  printf '#!/bin/sh\necho "%s $*" >>"%s"\n' "$(basename "$stand_in")" "$calls" >"$work/$stand_in"
  chmod +x "$work/$stand_in"
done
export PATH="$work/bin:$PATH"

# expect_refusal TEXT COMMAND...: exit code 2, TEXT in the one line on standard error, nothing called.
expect_refusal() {
  local text=$1
  shift
  rm -f "$calls"
  local err code
  err=$("$@" 2>&1 >/dev/null)
  code=$?
  [[ $code == 2 ]] || fail "$* ended with $code, not 2"
  [[ $err == *"$text"* ]] || fail "$*: \"$err\" does not say \"$text\""
  [[ $(printf '%s\n' "$err" | wc -l) == 1 ]] || fail "$*: more than one line: $err"
  [[ ! -e $calls ]] || fail "$* ran something before refusing: $(cat "$calls")"
}

cd "$work/tree"
expect_refusal 'no fuzz target "nosuch"' scripts/fuzz.sh 5 nosuch
expect_refusal 'no fuzz target "setings"' scripts/fuzz.sh setings
expect_refusal '0 is not a number of seconds' scripts/fuzz.sh 0 settings
expect_refusal 'the seconds (600) come before the targets' scripts/fuzz.sh settings 600
expect_refusal 'unknown option --seconds' scripts/fuzz.sh --seconds 5
expect_refusal '-j needs a number of jobs' scripts/fuzz.sh -j
expect_refusal '-j two is not a number of jobs' scripts/fuzz.sh -j two 5
expect_refusal 'CMAKE_BUILD_PARALLEL_LEVEL=0 is not a number of jobs' env CMAKE_BUILD_PARALLEL_LEVEL=0 scripts/fuzz.sh 5
expect_refusal 'unknown argument --fast' scripts/test.sh --fast
expect_refusal '-j 0 is not a number of jobs' scripts/test.sh -j 0
expect_refusal 'takes no arguments, not --bogus' bench/launch.sh --bogus

# A target named without the seconds runs for the default time, never without a bound.
rm -f "$calls"
CMAKE_BUILD_PARALLEL_LEVEL=2 scripts/fuzz.sh settings >/dev/null 2>&1 || fail "fuzz.sh settings failed"
grep -q -- '^settings_fuzzer .*-max_total_time=10 ' "$calls" || fail "fuzz.sh settings: not 10 seconds: $(cat "$calls")"
grep -q -- '^cmake --build --preset asan --target fuzzers -j 2$' "$calls" || fail "fuzz.sh: not 2 jobs: $(cat "$calls")"
[[ $(grep -c _fuzzer "$calls") == 1 ]] || fail "fuzz.sh settings ran another target: $(cat "$calls")"

# test.sh passes its jobs to every build, every test run and the fuzz run; -j wins over the variable.
for way in "env CMAKE_BUILD_PARALLEL_LEVEL=3 scripts/test.sh" "env CMAKE_BUILD_PARALLEL_LEVEL=5 scripts/test.sh -j 3"; do
  rm -f "$calls"
  $way >/dev/null 2>&1 || fail "$way failed"
  builds=$(grep -c -- '^cmake --build ' "$calls")
  tests=$(grep -c -- '^ctest ' "$calls")
  [[ $builds == 4 && $tests == 3 ]] || fail "$way: $builds builds and $tests test runs: $(cat "$calls")"
  [[ $(grep -E -- '^(cmake --build|ctest) ' "$calls" | grep -vc -- '-j 3\b') == 0 ]] ||
    fail "$way: a build or test run without -j 3: $(cat "$calls")"
  grep -q -- '^cmake --build --preset asan --target fuzzers -j 3$' "$calls" || fail "$way: the fuzz build without -j 3"
  grep -q -- '^settings_fuzzer .*-max_total_time=3 ' "$calls" || fail "$way: the fuzzers do not run 3 seconds each"
  [[ $(grep -m 1 -E -- '^(format.sh|cmake) ' "$calls") == "format.sh --check" ]] ||
    fail "$way: the formatting is not checked before the first build: $(cat "$calls")"
done

((failures == 0)) || exit 1
echo "all script argument checks passed"
