#!/usr/bin/env bash
# Runs a program on a private X display with a tray (icewm) and a compositor (xcompmgr), takes a
# screenshot once it has started, prints where, and keeps it running until Ctrl+C.
# Usage: scripts/private-display.sh PROGRAM [ARGS...]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
shot=${QUILMARA_SCREENSHOT:-$root/build/screenshot.png}
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

# Xvfb picks a free display and writes its number to the pipe.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
pids+=($!)
read -r -t 10 number <"$work/display" || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$number
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

icewm >/dev/null 2>&1 &
pids+=($!)
xcompmgr >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  xwininfo -root -tree 2>/dev/null | grep -q '"SystemTray"' && break
  sleep 0.1
done

"$@" >"$work/out" 2>"$work/err" &
app=$!
pids+=($app)
for _ in $(seq 300); do
  grep -q '^\[quilmara\] app started OK' "$work/out" 2>/dev/null && break
  kill -0 "$app" 2>/dev/null || { cat "$work/err" >&2; exit 1; }
  sleep 0.1
done
cat "$work/out"
# Let the pages finish their first paint before taking the picture.
for _ in $(seq 100); do
  grep -q 'control ready' "$work/err" 2>/dev/null && break
  sleep 0.1
done
sleep 1
mkdir -p "$(dirname "$shot")"
import -window root "$shot"
echo "Screenshot of the private display: $shot"
echo "Quilmara runs on display $DISPLAY; press Ctrl+C to quit."
wait "$app"
