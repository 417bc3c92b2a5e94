#!/usr/bin/env bash
# Runs the tests in the real web engine and the program's own tests again and again under load,
# with core dumps on, to catch a crash that comes once in a few hundred runs. Keeps the log of
# each failed run and prints the stack of every crash at the end. Needs a release build
# (scripts/test.sh makes one).
#   scripts/soak.sh [rounds] [busy loops] [selection...]
# A selection is a ctest label, or a regular expression of test names between slashes
# (/Renderer|SingleInstance/). Selections joined with '+' run side by side, each the other's
# load (engine+app). Defaults: 20 rounds, 3 busy loops beside the tests, the labels "engine" and
# "app", each run on its own. Each round says the load average of the last five minutes.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
rounds=${1:-20}
busy=${2:-3}
selections=("${@:3}")
[ ${#selections[@]} -gt 0 ] || selections=(engine app)
# shellcheck source=scripts/core-dumps.sh
source "$root/scripts/core-dumps.sh"

load=()
stop_load() {
  [ ${#load[@]} -eq 0 ] || kill "${load[@]}" 2>/dev/null || true
  core_dumps_off
}
trap stop_load EXIT
for _ in $(seq "$busy"); do
  (while :; do :; done) &
  load+=($!)
done

core_dumps_on "$root/build/cores"
rm -f "$root"/build/soak-*.log
cd "$root/build/release"
# The engine tests are listed when ctest first runs; two first runs side by side would write the
# same lists at once, and one of them would read a half-written list.
ctest -N >/dev/null
failed_file=$(mktemp)
trap 'stop_load; rm -f "$failed_file"' EXIT

# Runs one selection once; says how it went on one line, and marks the round failed.
run_selection() {
  local round=$1 selection=$2 chosen name start log
  if [[ $selection == /*/ ]]; then
    chosen=(-R "${selection:1:-1}")
    name=named
  else
    chosen=(-L "$selection")
    name=$selection
  fi
  start=$SECONDS
  log="$root/build/soak-$round-$name.log"
  if ctest "${chosen[@]}" --output-on-failure >"$log" 2>&1; then
    echo "round $round, $selection: $(grep -o '[0-9]*% tests passed.*' "$log") in $((SECONDS - start)) s"
    rm "$log"
  else
    echo 1 >"$failed_file"
    echo "round $round, $selection: FAILED after $((SECONDS - start)) s (log: $log)"
    sed -n '/tests FAILED:/,$p' "$log" | grep -v '^Errors while'
  fi
}

for round in $(seq "$rounds"); do
  for selection in "${selections[@]}"; do
    IFS=+ read -ra side_by_side <<<"$selection"
    running=()
    for one in "${side_by_side[@]}"; do
      run_selection "$round" "$one" &
      running+=($!)
    done
    wait "${running[@]}"
  done
  echo "round $round: load average $(cut -d' ' -f2 /proc/loadavg) over the last five minutes"
done
core_dumps_report
[ ! -s "$failed_file" ]
