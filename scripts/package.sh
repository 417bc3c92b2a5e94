#!/usr/bin/env bash
# Installs what is missing, builds the release tree and makes the Debian package of it with
# CPack, with its debug-symbols package beside it. Prints the path of the .deb as its last line.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/install-deps.sh"
cmake --preset release -S "$root" >/dev/null
cmake --build "$root/build/release" --target quilmara quilmara_linux_files -j"$(nproc)"
# A package of an earlier build must not be taken for this one.
rm -f "$root"/build/release/package/*.deb "$root"/build/release/package/*.ddeb
(cd "$root/build/release" && cpack -G DEB) >&2
ls "$root"/build/release/package/*.ddeb >&2
ls "$root"/build/release/package/*.deb
