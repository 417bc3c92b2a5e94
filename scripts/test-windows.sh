#!/usr/bin/env bash
# Builds the Windows-only code and its tests with mingw-w64 (build/windows) and runs them under
# Wine through CTest. Safe to run again: the Wine prefix is booted once and kept in the build
# folder (QUILMARA_WINDOWS_BUILD names another). Extra arguments go to ctest (e.g. -R Registry).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${QUILMARA_WINDOWS_BUILD:-$root/build/windows}

export WINEPREFIX=$build/wineprefix
export WINEDEBUG=-all
# No Mono or Gecko prompts, and no host menu entries for the shortcuts the installer makes.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEARCH=win64
unset DISPLAY WAYLAND_DISPLAY

# The updater's libraries for Windows, built once into the build folder.
"$root/scripts/build-mingw-libs.sh" "$build/mingw-libs"
cmake -S "$root/tests/wine" -B "$build" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUILMARA_MINGW_LIBS="$build/mingw-libs/prefix"
cmake --build "$build" -j2

# A crashing test must not be handed to Wine's debugger, which may report it as a clean exit.
# Without a display, Wine creates windows only with its null graphics driver; the installer and
# the programs it asks to quit need windows.
if [ ! -f "$WINEPREFIX/.quilmara-ready-2" ]; then
  rm -rf "$WINEPREFIX"
  wineboot -i >/dev/null 2>&1
  wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
    /v Debugger /t REG_SZ /d '' /f >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /t REG_SZ /d null /f >/dev/null 2>&1
  wineserver -w
  touch "$WINEPREFIX/.quilmara-ready-2"
fi

# One server for the whole run keeps each test process start cheap. Start Wine's background
# services before ctest does: they would inherit ctest's output pipe and keep it waiting.
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
wine cmd /c exit 0 </dev/null >/dev/null 2>&1

ctest --test-dir "$build" --output-on-failure "$@"
for installer in "$build"/tests/installer/Quilmara-*-setup.exe; do
  echo "Installer around the stand-in program: $(basename "$installer"), $(stat -c %s "$installer") bytes"
done
