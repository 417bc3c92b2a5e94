#!/bin/sh
# Authenticode signing by make_installer.cmake, with a throwaway CA and code-signing certificate
# made here: with the certificate and a password-protected key, quilmara.exe, the uninstaller and
# the installer are signed and osslsigncode verifies each against that CA (the first two as the
# installer installs them under Wine); one changed byte in the installer fails its check; without
# a certificate nothing is signed and one line says so.
#   authenticode_test.sh <make_installer.cmake> <makensis> <stand-in quilmara.exe> <wine> <work>
set -eu
make_installer=$1 makensis=$2 standin=$3 wine=$4 work=$5
rm -rf "$work"
mkdir -p "$work/app"
cp "$standin" "$work/app/quilmara.exe"
echo 1.0.1 >"$work/app/version.txt"
cd "$work"
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

# The CA and a code-signing certificate it issued; the key is encrypted with a password kept in a
# file, as a release machine would keep it.
cat >openssl.cnf <<'CNF'
[req]
distinguished_name = dn
[dn]
[ca]
basicConstraints = critical, CA:TRUE
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
[signer]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = codeSigning
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
CNF
password="throwaway $(od -An -N8 -tx1 /dev/urandom | tr -d ' \n')"
printf '%s\n' "$password" >password.txt
for ca in ca other-ca; do
  openssl req -x509 -newkey rsa:2048 -nodes -keyout $ca.key -out $ca.pem -days 2 \
    -subj "/CN=Quilmara test $ca" -config openssl.cnf -extensions ca 2>/dev/null
done
openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -aes256 -pass file:password.txt \
  -out signer.key 2>/dev/null
openssl req -new -key signer.key -passin file:password.txt -subj "/CN=Quilmara test signer" \
  -config openssl.cnf -out signer.csr
openssl x509 -req -in signer.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 \
  -extfile openssl.cnf -extensions signer -out signer.pem 2>/dev/null

# make_installer.cmake into <folder>, its output in <folder>.log; the rest of the arguments are
# environment settings.
build() {
  folder=$1
  shift
  env -u QUILMARA_AUTHENTICODE_CERT -u QUILMARA_AUTHENTICODE_KEY \
    -u QUILMARA_AUTHENTICODE_PASSWORD_FILE -u QUILMARA_AUTHENTICODE_TIMESTAMP_URL "$@" \
    cmake -DAPP_DIR=app -DVERSION=1.0.1 -DHOMEPAGE=https://quilmara.invalid/ \
    -DMAKENSIS="$makensis" -DOUTPUT="$folder/Quilmara-1.0.1-setup.exe" -P "$make_installer" \
    >"$folder.log" 2>&1
}
# Installs <installer> silently into <folder>/installed under Wine, then removes its traces
# (Uninstall entry, shortcut) with the uninstaller run in place; the files stay to be looked at.
install_and_uninstall() {
  target=$(winepath -w "$2/installed")
  "$wine" "$1" /S "/D=$target" >/dev/null 2>&1 || fail "the installer $1 failed"
  cp "$2/installed/Uninstall.exe" "$2/Uninstall.exe" 2>/dev/null || fail "nothing installed from $1"
  cp "$2/installed/quilmara.exe" "$2/quilmara.exe" 2>/dev/null || true
  "$wine" "$2/installed/Uninstall.exe" /S "_?=$target" >/dev/null 2>&1 || true
  rm -rf "$2/installed"
}
# says <log> <pattern>: the log says so, however CMake wrapped its lines.
says() { tr -s '\n ' '  ' <"$1" | grep -q "$2"; }
# verify <file> <CA file>: osslsigncode's verdict, 0 for a signature that checks out.
verify() { osslsigncode verify -CAfile "$2" -in "$1" >"$1.verify" 2>&1; }

# Signed.
build signed QUILMARA_AUTHENTICODE_CERT="$PWD/signer.pem" QUILMARA_AUTHENTICODE_KEY="$PWD/signer.key" \
  QUILMARA_AUTHENTICODE_PASSWORD_FILE="$PWD/password.txt" || { cat signed.log; fail "the signed build failed"; }
grep -c "Authenticode" signed.log | grep -qx 1 || fail "not one line on signing: $(cat signed.log)"
grep -q "^-- Authenticode-signed (SHA-256)" signed.log || fail "no signing line: $(cat signed.log)"
if grep -rqF "$password" signed.log signed/*.nsh; then fail "the key's password was written out"; fi
install_and_uninstall signed/Quilmara-1.0.1-setup.exe signed
for file in signed/Quilmara-1.0.1-setup.exe signed/quilmara.exe signed/Uninstall.exe; do
  if verify "$file" ca.pem && grep -q "^Succeeded" "$file.verify"; then
    grep -q "Quilmara test signer" "$file.verify" || fail "$file: not signed by the test signer"
    grep -qi "sha256" "$file.verify" || fail "$file: not a SHA-256 signature: $(cat "$file.verify")"
  else
    fail "$file does not verify against the CA: $(cat "$file.verify")"
  fi
  if verify "$file" other-ca.pem; then fail "$file verifies against a CA that did not issue its certificate"; fi
done
cmp -s app/quilmara.exe "$standin" || fail "signing changed the folder it was given"

# One changed byte in the middle of the installer.
cp signed/Quilmara-1.0.1-setup.exe changed.exe
python3 -c "
import sys
data = bytearray(open(sys.argv[1], 'rb').read())
data[len(data) // 2] ^= 0xFF
open(sys.argv[1], 'wb').write(data)" changed.exe
if verify changed.exe ca.pem; then fail "a changed installer still verifies: $(cat changed.exe.verify)"; fi

# Unsigned.
mkdir unsigned
build unsigned || { cat unsigned.log; fail "the unsigned build failed"; }
[ "$(grep -c "Authenticode" unsigned.log)" -eq 1 ] &&
  grep -q "^-- Not Authenticode-signed: no QUILMARA_AUTHENTICODE_CERT and QUILMARA_AUTHENTICODE_KEY given$" unsigned.log ||
  fail "not one line saying the build is unsigned: $(cat unsigned.log)"
install_and_uninstall unsigned/Quilmara-1.0.1-setup.exe unsigned
for file in unsigned/Quilmara-1.0.1-setup.exe unsigned/quilmara.exe unsigned/Uninstall.exe; do
  if verify "$file" ca.pem || ! grep -q "No signature found" "$file.verify"; then
    fail "$file is signed or unreadable: $(cat "$file.verify")"
  fi
done

# A certificate without its key, and a key file that is not there, stop the build and say why.
mkdir halfway missing
if build halfway QUILMARA_AUTHENTICODE_CERT="$PWD/signer.pem"; then fail "a certificate without a key was accepted"; fi
says halfway.log "QUILMARA_AUTHENTICODE_KEY is not set" || fail "no reason given: $(cat halfway.log)"
if build missing QUILMARA_AUTHENTICODE_CERT="$PWD/signer.pem" QUILMARA_AUTHENTICODE_KEY="$PWD/nowhere.key"; then
  fail "a missing key file was accepted"
fi
says missing.log "nowhere.key\`, which does not exist" || fail "no reason given: $(cat missing.log)"
[ ! -e missing/Quilmara-1.0.1-setup.exe ] || fail "an installer was written although signing was impossible"

[ "$failures" -eq 0 ] && echo "all signing checks passed"
