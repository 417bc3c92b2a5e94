#!/bin/sh
# What a software centre shows from the metainfo: the web site, every picture of the screenshots
# folder with a caption (the first one the main picture), and this version among the releases.
#   check_metainfo.sh <metainfo.xml> <homepage> <version> <screenshots folder>
set -u
metainfo=$1 homepage=$2 version=$3 pictures=$4
fail() { echo "$*"; cat "$metainfo"; exit 1; }
grep -qF "<url type=\"homepage\">$homepage</url>" "$metainfo" || fail "no homepage $homepage"
for picture in "$pictures"/*.png; do
  grep -qF "<image type=\"source\"" "$metainfo" &&
    grep -qF "${homepage}screenshots/$(basename "$picture")</image>" "$metainfo" ||
    fail "no screenshot $(basename "$picture")"
done
[ "$(grep -c '<caption>' "$metainfo")" -eq "$(ls "$pictures"/*.png | wc -l)" ] ||
  fail "not one caption for each screenshot"
[ "$(grep -c '<screenshot type="default">' "$metainfo")" -eq 1 ] || fail "not one main screenshot"
grep -q "<release version=\"$version\" date=\"[0-9]\{4\}-[0-9][0-9]-[0-9][0-9]\">" "$metainfo" ||
  fail "no release $version with its date"
grep -q '<content_rating type="oars-1.1"' "$metainfo" || fail "no content rating"
