#!/usr/bin/env bash
# Installs what is missing, builds Quilmara and starts it. Without a display it starts a private
# one (Xvfb with a tray-capable window manager and a compositor), runs the program there and
# writes a screenshot of that screen to the path it prints.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/install-deps.sh"
cmake --preset release -S "$root" >/dev/null
cmake --build "$root/build/release" --target quilmara -j"$(nproc)"
program=$root/build/release/app/quilmara

# Chromium refuses to run as root with its sandbox on.
[ "$(id -u)" -ne 0 ] || export QTWEBENGINE_DISABLE_SANDBOX=1
export QT_LOGGING_RULES=${QT_LOGGING_RULES:-qt.webenginecontext.info=false}

if [ -n "${DISPLAY:-}" ]; then
  exec "$program"
fi

"$root/scripts/private-display.sh" "$program"
