#!/usr/bin/env bash
# A throwaway code-signing certificate and key for the tests: OUT_DIR/cert.pem
# and OUT_DIR/site.p12, whose password is CONDIVO_SIGNING_PASSWORD, read by
# openssl from the environment, never from a command line.
#
#   signing-certificate.sh OUT_DIR
set -euo pipefail
cert=$1
mkdir -p "$cert"
[[ -v CONDIVO_SIGNING_PASSWORD ]] || { echo "signing-certificate: CONDIVO_SIGNING_PASSWORD is not set" >&2; exit 1; }
log=$cert/openssl.log
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$cert/key.pem" -out "$cert/cert.pem" -days 2 \
  -subj "/CN=Condivo test signing" -addext "extendedKeyUsage=codeSigning" >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
openssl pkcs12 -export -inkey "$cert/key.pem" -in "$cert/cert.pem" -out "$cert/site.p12" \
  -passout env:CONDIVO_SIGNING_PASSWORD >>"$log" 2>&1 || { cat "$log" >&2; exit 1; }
