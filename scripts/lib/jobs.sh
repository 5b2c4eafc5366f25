# The number of jobs that a script gives its builds and test runs: -j N, else CMAKE_BUILD_PARALLEL_LEVEL,
# else one per processor. Sourced by scripts/test.sh and scripts/fuzz.sh once they have defined
# refuse MESSAGE (one line on standard error, exit code 2), so both read and refuse them alike.

# A whole number from 1 up to limit, written without sign or leading zero.
counts() { [[ $1 =~ ^[1-9][0-9]{0,8}$ ]] && (($1 <= $2)); }

# The variable is checked first, before anything is installed or built.
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-}
[[ -z $jobs ]] || counts "$jobs" 1024 || refuse "CMAKE_BUILD_PARALLEL_LEVEL=$jobs is not a number of jobs (1 to 1024)"

# take_jobs [N]: the word after -j, none when -j is the last one; the caller then shifts both words.
take_jobs() {
  (($# == 1)) || refuse "-j needs a number of jobs"
  counts "$1" 1024 || refuse "-j $1 is not a number of jobs (1 to 1024)"
  jobs=$1
}

# After the arguments: the jobs that nobody chose are one per processor.
default_jobs() { jobs=${jobs:-$(nproc)}; }
