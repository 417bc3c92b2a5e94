#!/bin/sh
# The debug-symbols package beside the package: it exists, depends on exactly this version of the
# program, and holds the symbols under the program's build id; the program itself is stripped of
# its symbols and of the compiler's note.
#   check_debug_symbols.sh <folder with the .deb and the -dbgsym .ddeb>
set -eu
dir=$1
deb=$(ls "$dir"/quilmara_*.deb)
ddeb=$(ls "$dir"/quilmara-dbgsym_*.ddeb) || { echo "no -dbgsym package in $dir"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "$*"; exit 1; }

version=$(dpkg-deb -f "$deb" Version)
[ "$(dpkg-deb -f "$ddeb" Package)" = quilmara-dbgsym ] || fail "the debug package is not named quilmara-dbgsym"
[ "$(dpkg-deb -f "$ddeb" Depends)" = "quilmara (= $version)" ] ||
  fail "the debug package depends on '$(dpkg-deb -f "$ddeb" Depends)', not on quilmara (= $version)"

dpkg-deb -x "$deb" "$work/program"
dpkg-deb -x "$ddeb" "$work/symbols"
program=$work/program/usr/bin/quilmara
build_id() { LC_ALL=C readelf -n "$1" | sed -n 's/^ *Build ID: *\([0-9a-f]*\)$/\1/p'; }
id=$(build_id "$program")
[ -n "$id" ] || fail "the program has no build id"
prefix=$(echo "$id" | cut -c1-2)
rest=$(echo "$id" | cut -c3-)
symbols=$work/symbols/usr/lib/debug/.build-id/$prefix/$rest.debug
[ -f "$symbols" ] || fail "no symbols for build id $id; the debug package holds: $(cd "$work/symbols" && find . -type f)"
[ "$(build_id "$symbols")" = "$id" ] || fail "the symbols' build id $(build_id "$symbols") is not the program's $id"

sections() { LC_ALL=C readelf -S -W "$1" | sed -n 's/^ *\[ *[0-9]*\] \([^ ]*\) .*/\1/p'; }
sections "$symbols" | grep -qx .debug_info || fail "the symbols file has no .debug_info"
for section in .debug_info .symtab .comment; do
  if sections "$program" | grep -qx "$section"; then fail "the packaged program still has $section"; fi
done
echo "build id $id: program stripped, symbols in $(basename "$ddeb")"
