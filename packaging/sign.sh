#!/usr/bin/env bash
# Signs a Windows program or installer in place with Authenticode
# (osslsigncode), with a site's code-signing certificate and key.
#
#   sign.sh CERTIFICATE.p12 TIMESTAMP_URL FILE
#
# TIMESTAMP_URL: an RFC 3161 time-stamping server, or "" for none. The
# PKCS#12 file's password is the environment's CONDIVO_SIGNING_PASSWORD,
# handed to osslsigncode on its standard input: never on a command line,
# where other processes could read it.
set -euo pipefail
cert=$1 timestamp=$2 file=$3
# The time-stamping server is the one wait outside: bounded, 120 s unless
# CONDIVO_SIGNING_TIMEOUT_SECONDS says otherwise.
signing_timeout_seconds=${CONDIVO_SIGNING_TIMEOUT_SECONDS:-120}
[[ $signing_timeout_seconds =~ ^[1-9][0-9]*$ ]] ||
  { echo "sign: CONDIVO_SIGNING_TIMEOUT_SECONDS '$signing_timeout_seconds' is not a number of seconds" >&2; exit 1; }
[[ -v CONDIVO_SIGNING_PASSWORD ]] ||
  { echo "sign: CONDIVO_SIGNING_PASSWORD is not set (the password of $cert)" >&2; exit 1; }
# A certificate not valid now signs all the same, and the signature then
# fails every check: refused here, with its dates. openssl reads the
# password from the environment, never from its command line.
dates=$(openssl pkcs12 -in "$cert" -clcerts -nokeys -passin env:CONDIVO_SIGNING_PASSWORD 2>/dev/null |
        openssl x509 -noout -startdate -enddate 2>/dev/null) ||
  { echo "sign: cannot read the certificate of $cert (is CONDIVO_SIGNING_PASSWORD its password?)" >&2; exit 1; }
not_before=$(sed -n 's/^notBefore=//p' <<<"$dates") not_after=$(sed -n 's/^notAfter=//p' <<<"$dates")
now=$(date +%s)
if (($(date -d "$not_before" +%s) > now || $(date -d "$not_after" +%s) < now)); then
  echo "sign: the certificate of $cert is valid from $not_before until $not_after, not now ($(date -u -d "@$now")): renew it" >&2
  exit 1
fi
arguments=(sign -pkcs12 "$cert" -readpass - -h sha256 -n Condivo)
[[ -z $timestamp ]] || arguments+=(-ts "$timestamp")
# Dated like the rest of the package, so that the same key signs the same
# bytes the same way (the .zip's program is the MSI's); a time-stamping
# server's countersignature carries the real time.
[[ -z ${SOURCE_DATE_EPOCH-} ]] || arguments+=(-time "$SOURCE_DATE_EPOCH")
signed=$(mktemp -u "$file.signing-XXXXXX")
trap 'rm -f "$signed"' EXIT
status=0
# One line: osslsigncode reads up to its end, and reads no password at all
# from an empty input (an empty password is one).
printf '%s\n' "$CONDIVO_SIGNING_PASSWORD" |
  timeout "$signing_timeout_seconds" osslsigncode "${arguments[@]}" -in "$file" -out "$signed" >"$signed.log" 2>&1 ||
  status=$?
if ((status != 0)); then
  # timeout's own status: the bound ran out.
  if ((status == 124)) && [[ -n $timestamp ]]; then
    echo "sign: could not sign $file: the time-stamping server $timestamp did not answer within $signing_timeout_seconds s" >&2
  elif ((status == 124)); then
    echo "sign: could not sign $file: osslsigncode did not finish within $signing_timeout_seconds s" >&2
  else
    echo "sign: osslsigncode could not sign $file:" >&2
    cat "$signed.log" >&2
  fi
  rm -f "$signed.log"
  exit 1
fi
rm -f "$signed.log"
chmod --reference="$file" "$signed"
mv "$signed" "$file"
