#!/bin/sh
# Takes the screenshots of the control page (messages view, settings view, confirmation dialog)
# under a private X server and writes them to docs/screenshots.
# Usage: scripts/control_screenshots.sh [build folder, default build/release]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build/release"}
cmake --build "$build" --target control_test -j2
QUILMARA_SCREENSHOT_DIR="$root/docs/screenshots" QTWEBENGINE_DISABLE_SANDBOX=1 \
  xvfb-run -a -s "-screen 0 1280x1024x24" \
  "$build/tests/engine/control_test" --gtest_filter='ControlScreenshotTest.*'
