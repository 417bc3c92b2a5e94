#!/usr/bin/env bash
# Cross-builds the updater's libraries for 64-bit Windows with mingw-w64, from Debian's own
# source packages: libcurl (Schannel, HTTP and HTTPS only, as the Windows build uses it),
# libsodium and libzip (over Debian's libz-mingw-w64-dev), all static.
#   scripts/build-mingw-libs.sh <folder>
# Installs them under <folder>/prefix. Built once: a later run finds <folder>/prefix/.built and
# does nothing, unless this script changed. The sources come through apt with a private list of
# deb-src entries made from the machine's own Debian entries; the system's apt set-up is not
# touched.
set -euo pipefail

folder=$(mkdir -p "$1" && cd "$1" && pwd)
prefix=$folder/prefix
stamp=$prefix/.built
recipe=$(sha256sum "${BASH_SOURCE[0]}" | cut -d' ' -f1)
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$recipe" ]; then
  exit 0
fi

host=x86_64-w64-mingw32
jobs=${QUILMARA_JOBS:-2}
rm -rf "$prefix" "$folder/src" "$folder/work" "$folder/build.log"
mkdir -p "$prefix" "$folder/src" "$folder/work"

# Runs a step with its output in build.log, shown only when it fails.
quietly() {
  "$@" >>"$folder/build.log" 2>&1 || {
    tail -n 40 "$folder/build.log" >&2
    echo "build-mingw-libs.sh: failed: $*" >&2
    exit 1
  }
}

# Source entries for the mirrors the machine installs from, in a private apt state.
apt=$folder/apt
mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/sources"
: >"$apt/sources/debian-src.list"
if [ -f /etc/apt/sources.list.d/debian.sources ]; then
  sed 's/^Types:.*$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
    >"$apt/sources/debian-src.sources"
fi
if [ -f /etc/apt/sources.list ]; then
  sed -n 's/^deb \(.*\)$/deb-src \1/p' /etc/apt/sources.list >"$apt/sources/debian-src.list"
fi
apt_options=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt/sources"
  -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o Debug::NoLocking=1
  -o APT::Sandbox::User=root)
quietly apt-get "${apt_options[@]}" update
(cd "$folder/src" && quietly apt-get "${apt_options[@]}" source curl libsodium libzip)
source_of() { find "$folder/src" -maxdepth 1 -type d -name "$1-*" | head -n1; }

toolchain=(-DCMAKE_SYSTEM_NAME=Windows -DCMAKE_SYSTEM_PROCESSOR=x86_64
  "-DCMAKE_C_COMPILER=$host-gcc-posix" "-DCMAKE_RC_COMPILER=$host-windres"
  "-DCMAKE_FIND_ROOT_PATH=$prefix;/usr/$host" -DCMAKE_FIND_ROOT_PATH_MODE_PROGRAM=NEVER
  -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY
  -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=ONLY -DCMAKE_BUILD_TYPE=Release
  "-DCMAKE_INSTALL_PREFIX=$prefix" -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF)
cmake_build() {
  local name=$1
  shift
  quietly cmake -S "$(source_of "$name")" -B "$folder/work/$name" "${toolchain[@]}" "$@"
  quietly cmake --build "$folder/work/$name" -j"$jobs"
  quietly cmake --install "$folder/work/$name"
}

echo "Building libsodium for $host"
# Debian's tarball is the repository's tree: its configure script is made here. The minimal
# build has all that signature checks use (Ed25519, BLAKE2b, base64).
sodium=$(source_of libsodium)
(cd "$sodium" && quietly autoreconf -fi &&
  quietly ./configure --host=$host CC=$host-gcc-posix --prefix="$prefix" --disable-shared \
    --enable-static --enable-minimal --disable-dependency-tracking &&
  quietly make -j"$jobs" && quietly make install)

echo "Building libcurl (Schannel) for $host"
cmake_build curl -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DHTTP_ONLY=ON \
  -DBUILD_CURL_EXE=OFF -DCURL_USE_LIBSSH2=OFF -DUSE_NGHTTP2=OFF -DCURL_ZLIB=OFF \
  -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DUSE_LIBIDN2=OFF -DENABLE_UNIX_SOCKETS=OFF \
  -DCURL_DISABLE_LDAP=ON -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none -DENABLE_MANUAL=OFF

echo "Building libzip for $host"
cmake_build libzip "-DZLIB_LIBRARY=/usr/$host/lib/libz.a" "-DZLIB_INCLUDE_DIR=/usr/$host/include" \
  -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_GNUTLS=OFF -DENABLE_OPENSSL=OFF \
  -DENABLE_MBEDTLS=OFF -DENABLE_COMMONCRYPTO=OFF -DENABLE_WINDOWS_CRYPTO=OFF -DBUILD_TOOLS=OFF \
  -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF

rm -rf "$folder/src" "$folder/work"
echo "$recipe" >"$stamp"
