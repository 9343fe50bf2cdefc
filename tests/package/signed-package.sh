#!/usr/bin/env bash
# A site's signed Windows packages: its MSI made unsigned first, then a
# code-signing certificate made here, a built tree configured again with
# it (nothing is compiled again: the setting changes only what installing
# does), its .zip and its MSI, each
# made twice; the two of each must be the same bytes. Then osslsigncode
# verifies condivo.exe out of the .zip and the MSI against that
# certificate, and the one the MSI installs is the .zip's.
#
#   signed-package.sh CMAKE CPACK BUILD_DIR OUT_DIR
#
# BUILD_DIR: a Windows build of the program (ZipPackage.BuildsTheSameTwice
# leaves one), which keeps the setting afterwards.
set -euo pipefail
cmake=$1 cpack=$2 build=$3 out=$4
rm -rf "$out"
mkdir -p "$out/certificate"
log=$out/build.log
fail() { echo "signed-package: $*" >&2; exit 1; }

# The password never reaches a command line: openssl reads it from the
# environment, the build hands it to osslsigncode on its standard input.
export CONDIVO_SIGNING_PASSWORD="site's p@ss \"word\""
cert=$out/certificate
"$(dirname "$0")/signing-certificate.sh" "$cert"

[[ -f $build/CMakeCache.txt ]] || fail "$build is not a configured build"
rm -f "$build"/*.msi
# First unsigned, by the msi target, with a publisher that CMake would
# split, were it not one argument all the way.
publisher="Müller; Søn & \"Co\" \$(var.Version)"
if ! ("$cmake" "$build" -DCONDIVO_PACKAGE_PUBLISHER="$publisher" &&
      "$cmake" --build "$build" -j2 --target condivo manpage msi &&
      mkdir "$out/unsigned" && mv "$build"/*.msi "$out/unsigned/") >>"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
if ! ("$cmake" "$build" -DCONDIVO_SIGNING_CERTIFICATE="$cert/site.p12" &&
      "$cmake" --build "$build" -j2 --target condivo manpage msi &&
      mkdir "$out/first" && mv "$build"/*.msi "$out/first/" &&
      cd "$build" && "$cpack" -G ZIP -B "$out/first") >>"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
# The same key signs the same bytes: every signature is dated.
sleep 1.1
if ! ("$cmake" --build "$build" -j2 --target msi && mkdir "$out/second" && mv "$build"/*.msi "$out/second/" &&
      cd "$build" && "$cpack" -G ZIP -B "$out/second") >>"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
zip=$(ls "$out"/first/*.zip)
msi=$(ls "$out"/first/*.msi)
for package in "$zip" "$msi"; do
  again=$out/second/$(basename "$package")
  cmp "$package" "$again" || fail "$(basename "$package") signed twice is not the same bytes"
  echo "signed-package: $(basename "$package") signed twice, the same bytes ($(sha256sum <"$package" | cut -c1-64))"
done
mkdir "$out/unzipped"
unzip -q "$zip" -d "$out/unzipped"
exe=$(ls "$out"/unzipped/*/condivo.exe)

for signed in "$exe" "$msi"; do
  report=$(osslsigncode verify -CAfile "$cert/cert.pem" -in "$signed" 2>&1) ||
    { echo "$report" >&2; fail "$(basename "$signed") does not verify"; }
  grep -q "Subject: /CN=Condivo test signing" <<<"$report" || { echo "$report" >&2; fail "$(basename "$signed"): not our signer"; }
  grep -q "^Signature verification: ok" <<<"$report" || { echo "$report" >&2; fail "$(basename "$signed"): not verified"; }
  echo "signed-package: $(basename "$signed") verified: $(grep -m1 'Message digest algorithm' <<<"$report")"
done

# The MSI installs the .zip's program, signature and all.
msiextract -C "$out/msi-files" "$msi" >/dev/null
installed=$(find "$out/msi-files" -name condivo.exe)
cmp "$exe" "$installed" || fail "the MSI's condivo.exe is not the .zip's"
cp "$installed" "$out/signed.exe"
cp "$msi" "$out/signed.msi"
unsigned=$(ls "$out"/unsigned/*.msi)
cp "$unsigned" "$out/unsigned.msi"
msiextract -C "$out/unsigned-files" "$unsigned" >/dev/null
cp "$(find "$out/unsigned-files" -name condivo.exe)" "$out/unsigned.exe"
cmp -s "$out/signed.exe" "$out/unsigned.exe" && fail "the signed MSI installs the unsigned program"

# Both with the publisher as given; two products, so that either replaces
# the other.
property() { msiinfo export "$1" Property | tr -d '\r' | sed -n "s/^$2\t//p"; }
for package in "$unsigned" "$msi"; do
  [[ $(property "$package" Manufacturer) == "$publisher" ]] ||
    fail "$(basename "$package"): the publisher is '$(property "$package" Manufacturer)', not '$publisher'"
done
[[ $(property "$unsigned" ProductCode) != "$(property "$msi" ProductCode)" ]] ||
  fail "the signed and the unsigned MSI share the product code $(property "$msi" ProductCode)"
echo "signed-package: unsigned $(property "$unsigned" ProductCode), signed $(property "$msi" ProductCode), by $publisher"
# And a signature is a signature: one changed byte of the program, and it no longer verifies.
cp "$exe" "$out/changed.exe"
printf 'X' | dd of="$out/changed.exe" bs=1 seek=1024 conv=notrunc status=none
if osslsigncode verify -CAfile "$cert/cert.pem" -in "$out/changed.exe" >"$out/changed.log" 2>&1; then
  fail "a changed condivo.exe still verifies"
fi
echo "signed-package: a changed condivo.exe fails verification"
