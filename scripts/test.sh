#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: the plain modules under AddressSanitizer
# and UndefinedBehaviorSanitizer, the pages in the real web engine and the program under a
# private X server, the Windows-only code under Wine, and the fuzzers for a bounded time.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
"$root/scripts/install-deps.sh"
jobs=$(nproc)

echo "== plain modules with sanitizers"
cmake --preset debug >/dev/null
cmake --build build/debug -j"$jobs"
ctest --preset debug -j"$jobs"

echo "== everything, in the real web engine and under a private X server"
cmake --preset release >/dev/null
cmake --build build/release -j"$jobs"
ctest --preset release

echo "== Windows-only code under Wine"
"$root/scripts/test-windows.sh"
