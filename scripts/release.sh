#!/usr/bin/env bash
# Publishes a release for the self-updater: copies each installer into the output folder, signs
# it with minisign (prehashed) and writes latest.json.
#
#   scripts/release.sh --version V --notes FILE --secret-key KEY --base-url URL --out DIR \
#                      TARGET=FILE...
#
# TARGET is a platform key such as windows-x86_64 or linux-x86_64. Each signature's trusted
# comment is "version:V<tab>file:NAME", which the updater checks against the manifest's version
# and the file name of the download URL. minisign asks for the key's password itself; a key made
# without one (minisign -G -W) signs unattended. On any failure DIR keeps no partial latest.json:
# a latest.json already there stays as it was.
# What would break updates is refused before anything is written: build metadata in V, numbers
# past 64 bits, a file named latest.json or named like another file's signature, and a URL that
# is not https or has a query or fragment.
set -euo pipefail

fail() {
  echo "release.sh: $*" >&2
  exit 1
}

usage_fail() {
  echo "release.sh: $*" >&2
  echo "usage: release.sh --version V --notes FILE --secret-key KEY --base-url URL --out DIR" \
    "TARGET=FILE..." >&2
  exit 2
}

version='' notes='' secret_key='' base_url='' out=''
targets=()
while (($#)); do
  case $1 in
    --version | --notes | --secret-key | --base-url | --out)
      (($# >= 2)) || usage_fail "$1 needs a value"
      case $1 in
        --version) version=$2 ;;
        --notes) notes=$2 ;;
        --secret-key) secret_key=$2 ;;
        --base-url) base_url=$2 ;;
        --out) out=$2 ;;
      esac
      shift 2
      ;;
    -*) usage_fail "unknown option $1" ;;
    *=*)
      targets+=("$1")
      shift
      ;;
    *) usage_fail "expected TARGET=FILE, got $1" ;;
  esac
done

for option in version notes secret-key base-url out; do
  variable=${option//-/_}
  [[ -n ${!variable} ]] || usage_fail "--$option is missing"
done
((${#targets[@]})) || usage_fail "no TARGET=FILE given"

# Build metadata is refused: the program's own version never carries it, so a release
# "1.2.0+5" would look newer than the installed 1.2.0 at every start and install itself again.
[[ $version != *+* ]] ||
  fail "version '$version' carries build metadata (+...), which the program's version cannot hold"
# Semantic Versioning 2.0.0, without a leading "v".
number='(0|[1-9][0-9]*)'
identifier='(0|[1-9][0-9]*|[0-9]*[A-Za-z-][0-9A-Za-z-]*)'
semver="^$number\\.$number\\.$number(-$identifier(\\.$identifier)*)?\$"
[[ $version =~ $semver ]] || fail "version '$version' is not a semantic version (like 1.2.3)"
# The updater holds major, minor and patch as unsigned 64-bit numbers; a larger one would make
# every check fail.
core=${version%%-*}
for part in ${core//./ }; do
  ((${#part} < 20)) || [[ ${#part} == 20 && ! $part > 18446744073709551615 ]] ||
    fail "version '$version' has a number larger than 18446744073709551615"
done
[[ -f $notes && -r $notes ]] || fail "notes file '$notes' not found"
[[ -f $secret_key && -r $secret_key ]] || fail "secret key '$secret_key' not found"
# The updater fetches over https only, and each file's URL is the base URL, "/" and its name: a
# query or a fragment in the base would end up before the name.
[[ $base_url =~ ^https://[^/?#[:space:]]+(/[^?#[:space:]]*)?$ ]] ||
  fail "base URL '$base_url' is not an https URL without a query or fragment"
command -v minisign >/dev/null || fail "minisign is not installed"

# One file may serve several targets (windows-x86_64-nsis and windows-x86_64); two different
# files may not share a name in DIR.
declare -A seen_target file_named
for pair in "${targets[@]}"; do
  target=${pair%%=*} file=${pair#*=}
  [[ $target =~ ^[a-z0-9_]+-[a-z0-9_]+(-[a-z0-9_]+)?$ ]] ||
    fail "'$target' is not a platform key (like windows-x86_64)"
  [[ -z ${seen_target[$target]:-} ]] || fail "target $target is given twice"
  [[ -f $file && -r $file ]] || fail "file '$file' for $target not found"
  name=$(basename -- "$file")
  [[ $name != *[[:cntrl:]]* ]] || fail "file name '$name' holds a control character"
  [[ $name != latest.json ]] || fail "file '$file' is named latest.json, the manifest's name"
  if [[ -n ${file_named[$name]:-} && ! ${file_named[$name]} -ef $file ]]; then
    fail "two different files are named $name"
  fi
  seen_target[$target]=1 file_named[$name]=$file
done
# Each file's signature is written beside it as NAME.minisig: no file may already bear that name.
for name in "${!file_named[@]}"; do
  [[ -z ${file_named[$name.minisig]:-} ]] ||
    fail "the signature of $name would replace the file $name.minisig"
done

mkdir -p -- "$out" || fail "cannot create $out"
# Everything is made in a staging folder inside DIR and moved into place only when all of it
# exists; latest.json comes last, by a rename, so DIR never holds a partial one.
staging=$(mktemp -d "$out/.release-XXXXXX") || fail "cannot write into $out"
trap 'rm -rf -- "$staging"' EXIT

for name in "${!file_named[@]}"; do
  file=${file_named[$name]}
  cp -- "$file" "$staging/$name" || fail "cannot copy $file"
  minisign -S -H -s "$secret_key" -m "$staging/$name" -x "$staging/$name.minisig" \
    -t "version:$version"$'\t'"file:$name" || fail "minisign could not sign $file"
done

entries=()
for pair in "${targets[@]}"; do
  entries+=("${pair%%=*}" "$(basename -- "${pair#*=}")")
done

python3 - "$staging/latest.json" "$version" "$notes" "$base_url" "$staging" "${entries[@]}" <<'EOF' ||
import base64, datetime, json, os, sys, urllib.parse

path, version, notes_file, base_url, folder, *pairs = sys.argv[1:]
with open(notes_file, encoding="utf-8") as notes:
    text = notes.read()
platforms = {}
for target, name in zip(pairs[0::2], pairs[1::2]):
    with open(os.path.join(folder, name + ".minisig"), "rb") as signature:
        platforms[target] = {
            "url": base_url.rstrip("/") + "/" + urllib.parse.quote(name),
            "signature": base64.b64encode(signature.read()).decode("ascii"),
        }
now = datetime.datetime.now(datetime.timezone.utc).replace(microsecond=0)
manifest = {
    "version": version,
    "notes": text,
    "pub_date": now.strftime("%Y-%m-%dT%H:%M:%SZ"),
    "platforms": platforms,
}
with open(path, "w", encoding="utf-8") as out:
    json.dump(manifest, out, indent=2, ensure_ascii=False)
    out.write("\n")
EOF
  fail "cannot write latest.json (is the notes file UTF-8 text?)"

for name in "${!file_named[@]}"; do
  mv -f -- "$staging/$name" "$staging/$name.minisig" "$out/" || fail "cannot move $name into $out"
done
mv -f -- "$staging/latest.json" "$out/latest.json" || fail "cannot move latest.json into $out"
echo "release $version written to $out/latest.json"
