#!/usr/bin/env bash
# Installs everything Quilmara needs to build, run and test on Debian 12, then the page fonts.
# Safe to run again: it installs only what is missing.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

packages=(
  # build
  cmake g++ pkg-config clang-format ccache
  # window shell and pages
  qt6-base-dev qt6-webengine-dev qt6-webchannel-dev libqt6webenginecore6-bin libxcb1-dev
  # Qt's own texts (file dialogs, boxes) in French, switched with the program's language
  qt6-translations-l10n
  libbrotli-dev nlohmann-json3-dev
  # the user's session: the X screen saver extension (idle time, screen saver) and GSettings
  libxcb-screensaver0-dev libglib2.0-dev
  # self-update
  libcurl4-openssl-dev libsodium-dev libzip-dev minisign openssl ca-certificates
  # tests: unit and fuzzing
  libgtest-dev libgmock-dev clang libclang-rt-14-dev python3
  # the stack of a process that crashed during a test
  gdb
  # the desktop entry launcher (gio) that starts the start-at-login entry in its test
  libglib2.0-bin
  # a private display with a tray, a compositor and the X tools the tests drive it with
  xvfb xauth icewm xcompmgr x11-utils xdotool imagemagick fonts-dejavu-core
  # an X server whose monitors change at run time (dummy video driver) and xrandr to change them
  xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils
  # a window of another program made full screen through the window manager, for the pause test
  wmctrl
  # a private session bus with dconf behind GSettings and GNOME's notification settings
  dbus dconf-service dconf-gsettings-backend gsettings-desktop-schemas
  # a headless Wayland session with XWayland and a tray for X icons
  weston xwayland qt6-wayland trayer
  # the small X session manager that ends a session in the app tests
  libsm-dev
  # the icon drawn from its artwork; the Debian package and the checks of what it installs
  librsvg2-bin lintian desktop-file-utils appstream
  # the manual pages rendered, in English and French, in their checks
  man-db
  # Windows-only code, cross-compiled and run under Wine
  g++-mingw-w64-x86-64-posix wine wine64
  # the updater's libraries cross-built for it from Debian's sources (scripts/build-mingw-libs.sh)
  libz-mingw-w64-dev dpkg-dev autoconf automake libtool
  # the Windows installer, built and tried under Wine
  nsis
  # Authenticode signatures on the Windows program, uninstaller and installer, and their checks
  osslsigncode
)

missing=()
# The page fonts and the bundler of the page scripts come from npm (package.json); a machine may
# already have Node.js with its own npm.
command -v npm >/dev/null || packages+=(nodejs npm)
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

cd "$root"
if [ ! -f node_modules/@fontsource/fraunces/LICENSE ] || [ ! -f node_modules/esbuild/package.json ]; then
  npm ci --no-audit --no-fund
fi
