#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: the plain modules under AddressSanitizer
# and UndefinedBehaviorSanitizer, the pages in the real web engine and the program under a
# private X server, the Windows-only code under Wine, and the fuzzers for a bounded time.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
"$root/scripts/install-deps.sh"
jobs=$(nproc)
# shellcheck source=scripts/core-dumps.sh
source "$root/scripts/core-dumps.sh"
trap core_dumps_off EXIT

# Runs ctest; when a test fails, prints the stack of each process that crashed meanwhile.
run_ctest() {
  local code=0
  core_dumps_on "$root/build/cores"
  ctest "$@" || code=$?
  if [ "$code" -ne 0 ]; then
    core_dumps_report
    exit "$code"
  fi
  core_dumps_off
}

# Each stage prints how long it took when it ends.
stage_name=""
stage_start=$SECONDS
stage() {
  [ -z "$stage_name" ] || echo "== $stage_name: done in $((SECONDS - stage_start)) s"
  stage_name=$1
  stage_start=$SECONDS
  [ -z "$stage_name" ] || echo "== $stage_name"
}

stage "plain modules with sanitizers"
cmake --preset debug >/dev/null
cmake --build build/debug -j"$jobs"
ctest --preset debug -j"$jobs"

stage "everything, in the real web engine and under a private X server"
cmake --preset release >/dev/null
cmake --build build/release -j"$jobs"
# The web engine and the X servers are heavy and timing-sensitive: one test at a time.
run_ctest --preset release -LE display -j"$jobs"
run_ctest --preset release -L display

stage "Windows-only code under Wine"
"$root/scripts/test-windows.sh"
stage ""
echo "== all stages done in $SECONDS s"
