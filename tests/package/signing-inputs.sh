#!/usr/bin/env bash
# What a site hands the signing step, plain to hostile: a PKCS#12 with an
# empty password signs and verifies; a certificate that has expired, or is
# not valid yet, is refused with its dates and the program left as it was;
# and the password travels on osslsigncode's standard input, never on a
# command line (seen by a stand-in osslsigncode that records what it is
# handed, then by the real one).
#
#   signing-inputs.sh SIGN_SCRIPT PROGRAM OUT_DIR
set -euo pipefail
sign=$1 program=$2 out=$3
rm -rf "$out"
mkdir -p "$out"
fail() { echo "signing-inputs: $*" >&2; exit 1; }
certificates=$(dirname "$0")/signing-certificate.sh

# An empty password.
CONDIVO_SIGNING_PASSWORD= "$certificates" "$out/empty"
cp "$program" "$out/empty.exe"
CONDIVO_SIGNING_PASSWORD= "$sign" "$out/empty/site.p12" "" "$out/empty.exe" || fail "an empty password did not sign"
osslsigncode verify -CAfile "$out/empty/cert.pem" -in "$out/empty.exe" >"$out/empty.verify" 2>&1 ||
  { cat "$out/empty.verify" >&2; fail "signed with an empty password, it does not verify"; }
echo "signing-inputs: a PKCS#12 with an empty password signs, and verifies"

# Certificates dated outside now: made by openssl ca, which takes dates.
export CONDIVO_SIGNING_PASSWORD="dated"
dated() {  # name start end
  local ca=$out/$1
  mkdir -p "$ca"
  : >"$ca/index.txt"
  printf '[ca]\ndefault_ca = dated\n[dated]\ndatabase = %s/index.txt\nnew_certs_dir = %s\nserial = %s/serial\n' \
    "$ca" "$ca" "$ca" >"$ca/ca.cnf"
  printf 'default_md = sha256\npolicy = any\ncopy_extensions = copy\n[any]\ncommonName = supplied\n' >>"$ca/ca.cnf"
  echo 01 >"$ca/serial"
  { openssl req -new -newkey rsa:2048 -nodes -keyout "$ca/key.pem" -out "$ca/request.pem" -subj "/CN=Condivo $1" \
      -addext extendedKeyUsage=codeSigning &&
    openssl ca -batch -config "$ca/ca.cnf" -selfsign -keyfile "$ca/key.pem" -in "$ca/request.pem" -out "$ca/cert.pem" \
      -startdate "$2" -enddate "$3" &&
    openssl pkcs12 -export -inkey "$ca/key.pem" -in "$ca/cert.pem" -out "$ca/site.p12" \
      -passout env:CONDIVO_SIGNING_PASSWORD; } >"$ca/openssl.log" 2>&1 || { cat "$ca/openssl.log" >&2; fail "openssl: $1"; }
}
dated expired 20200101000000Z 20200102000000Z
dated not-yet-valid 21000101000000Z 21000102000000Z
for name in expired not-yet-valid; do
  cp "$program" "$out/$name.exe"
  if "$sign" "$out/$name/site.p12" "" "$out/$name.exe" 2>"$out/$name.err"; then
    fail "a certificate $name signed"
  fi
  grep -qE "^sign: the certificate of .* is valid from .*(2020|2100) GMT until .*(2020|2100) GMT, not now" "$out/$name.err" ||
    { cat "$out/$name.err" >&2; fail "a certificate $name refused without its dates"; }
  cmp -s "$program" "$out/$name.exe" || fail "refusing the certificate $name, the program changed"
  echo "signing-inputs: $(cat "$out/$name.err")"
done

# How the password travels: a stand-in osslsigncode first on PATH, which
# records its arguments and its input and writes the output unsigned.
password=$'a "hostile" p@ss $(word) \\ with blanks'
export CONDIVO_SIGNING_PASSWORD=$password
"$certificates" "$out/travel"
mkdir "$out/stand-in"
cat >"$out/stand-in/osslsigncode" <<'STANDIN'
#!/usr/bin/env bash
printf '%s\n' "$@" >"$(dirname "$0")/arguments"
cat >"$(dirname "$0")/input"
while (($#)); do [[ $1 == -out ]] && { cp "$program" "$2"; exit 0; }; shift; done
exit 1
STANDIN
chmod 0755 "$out/stand-in/osslsigncode"
cp "$program" "$out/travel.exe"
program=$program PATH="$out/stand-in:$PATH" "$sign" "$out/travel/site.p12" "" "$out/travel.exe" ||
  fail "sign.sh failed with the stand-in"
[[ -s $out/stand-in/arguments ]] || fail "the stand-in osslsigncode was not run"
if grep -qF -- "$password" "$out/stand-in/arguments"; then fail "the password is on osslsigncode's command line"; fi
grep -qx -- '-readpass' "$out/stand-in/arguments" || fail "osslsigncode is not told to read the password"
[[ $(cat "$out/stand-in/input") == "$password" && $(wc -l <"$out/stand-in/input") == 1 ]] ||
  fail "osslsigncode's input is not the password on one line"
echo "signing-inputs: the password travels on osslsigncode's standard input alone"
# And the real one takes it so.
cp "$program" "$out/travel.exe"
"$sign" "$out/travel/site.p12" "" "$out/travel.exe" || fail "the hostile password did not sign"
osslsigncode verify -CAfile "$out/travel/cert.pem" -in "$out/travel.exe" >"$out/travel.verify" 2>&1 ||
  { cat "$out/travel.verify" >&2; fail "signed with the hostile password, it does not verify"; }
echo "signing-inputs: the hostile password signs, and verifies"
